// Steps a test takes inside a modal dialog: the dialog runs its own event loop, so the steps run
// from a timer there, once the dialog is up, active and has the keyboard.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

// Runs the steps once the modal dialog of the type is up. Their last key must close the dialog;
// one that stays open is closed, so that the test fails rather than waits.
template <typename Dialog>
class InDialog
{
public:
    explicit InDialog(std::function<void(Dialog*)> steps) : m_steps(std::move(steps))
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isActiveWindow() || QApplication::focusWidget() == nullptr)
                return;
            m_timer.stop();
            QPointer<Dialog> open(dialog);
            m_steps(dialog);
            ran = true;
            EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull() || !open->isVisible(); }, 30000))
                << "the dialog stayed open";
            if (open && open->isVisible())
                open->reject();
        });
        m_timer.start(10);
    }

    bool ran = false;

private:
    QTimer m_timer;
    std::function<void(Dialog*)> m_steps;
};

} // namespace testsupport
