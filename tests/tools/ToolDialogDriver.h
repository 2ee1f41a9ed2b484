// Driving a tool dialog the way the user does: typing into a box, clicking buttons, tabs and grid
// cells, and answering the modal windows a dialog opens (a question, or the dialog itself when a
// launcher runs it modally) as soon as they show.
#pragma once

#include "support/FakeDialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The first line of every notice and question the dialogs showed, in order.
inline QStringList ShownLines(const FakeDialogService& dialogs)
{
    QStringList lines;
    for (const FakeDialogService::Message& message : dialogs.messages)
        lines << message.line1;
    return lines;
}

// A line of the message dialog as the user reads it: the dialog shows its lines as rich text.
inline QString AsShown(const QString& line)
{
    QTextDocument document;
    document.setHtml(line);
    return document.toPlainText();
}

// Replaces the text of a box: focus, select all, type.
inline void TypeInto(QWidget* box, const QString& text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        QTest::keyClicks(box, text);
}

inline void Click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

inline void ClickTab(QTabWidget* pages, int index)
{
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(index).center());
}

inline void ClickCell(QTableWidget* grid, int row, int column)
{
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

inline QStringList GridColumn(const QTableWidget* grid, int column)
{
    QStringList cells;
    for (int row = 0; row < grid->rowCount(); ++row)
        cells << (grid->item(row, column) ? grid->item(row, column)->text() : QString());
    return cells;
}

// Esc pressed and released on the focused control of the window, as the user closes a tool.
inline void PressEsc(QWidget* window)
{
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyPress(target, Qt::Key_Escape);
    QTest::keyRelease(target, Qt::Key_Escape);
}

// Acts on every modal window of type W as it shows, while it lives: the test's event loop (a
// modal exec) runs the checks.
template <class W>
class ModalAnswerer
{
public:
    explicit ModalAnswerer(std::function<void(W*)> act) : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!window || !window->isVisible() || m_busy)
                return;
            m_busy = true;
            ++seen;
            m_act(window);
            m_busy = false;
        });
        m_timer.start(5);
    }

    int seen = 0;

private:
    std::function<void(W*)> m_act;
    QTimer m_timer;
    bool m_busy = false;
};

// Runs step once a modal window shows, inside its event loop, once; the step is dropped with the
// timer returned.
inline std::unique_ptr<QTimer> WhenModal(const std::function<void(QWidget*)>& step)
{
    auto timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [timer = timer.get(), step] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            step(modal);
        }
    });
    timer->start(5);
    return timer;
}

// Answers each question box with the next of answers (No when none is left) by clicking its
// button, and keeps what each asked.
class QuestionAnswerer
{
public:
    explicit QuestionAnswerer(QList<QMessageBox::StandardButton> answers)
        : m_answers(std::move(answers)), m_answerer([this](QMessageBox* box) {
              asked << box->text();
              const QMessageBox::StandardButton answer =
                  m_answers.isEmpty() ? QMessageBox::No : m_answers.takeFirst();
              QTest::mouseClick(box->button(answer), Qt::LeftButton);
          })
    {
    }

    QStringList asked;

private:
    QList<QMessageBox::StandardButton> m_answers;
    ModalAnswerer<QMessageBox> m_answerer;
};

} // namespace testsupport
