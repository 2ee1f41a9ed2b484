// A held Enter on the entry list and in the entry editor, delivered as the window system delivers
// it: the press, the repeats (pairs of a release and a press at one time, marked as Qt marks them,
// or unmarked as a busy program reads them), then the release; each key to the widget that has the
// keyboard when the key comes, while the editor runs its own event loop.
#include "DemoDataFile.h"
#include "MainWindowControls.h"
#include "MainWindowGrid.h"
#include "main/TQuillabyMain.h"
#include "main/TcsMainStyle.h"
#include "main/editor/TcsEditDetail.h"
#include "store/Settings.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "support/WorkingFolder.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

// Where a step expects the keyboard.
enum class At
{
    List,
    Editor,
};

TcsEditDetail* shownEditor()
{
    auto* editor = qobject_cast<TcsEditDetail*>(QApplication::activeModalWidget());
    return editor && editor->isActiveWindow() && editor->isAncestorOf(QApplication::focusWidget()) ? editor
                                                                                                   : nullptr;
}

// Key strokes of Enter, each delivered to the focused window once the keyboard is where its step
// expects it, or checks run at that point. The steps run from the event loop that runs at the
// time: a key that opens the editor is still being delivered while the steps that follow it run in
// the editor's loop. The window system gives the window the keyboard back once no dialog is over
// it. A script that stalls ends after the limit, closing the editor it stalled in, so that the
// test fails rather than waits.
class KeyScript : public QObject
{
public:
    KeyScript(TQuillabyMain& window, QTableView& list) : m_window(window), m_list(list) {}

    void Press(At at, quint64 time, bool marked = false) { Add(at, QEvent::KeyPress, time, marked); }
    void Release(At at, quint64 time, bool marked = false) { Add(at, QEvent::KeyRelease, time, marked); }
    // A release and a press at one time: a repeat of the held key.
    void Repeat(At at, quint64 time, bool marked)
    {
        Release(at, time, marked);
        Press(at, time, marked);
    }
    // Esc typed: the editor's Cancel.
    void Escape(quint64 time)
    {
        Add(At::Editor, QEvent::KeyPress, time, false, Qt::Key_Escape);
        Add(At::Editor, QEvent::KeyRelease, time + 50, false, Qt::Key_Escape);
    }
    void Check(At at, std::function<void()> check)
    {
        m_steps.push_back({at, QEvent::None, 0, false, Qt::Key_Return, std::move(check)});
    }

    // Runs the steps; true once all ran, false when the script stalled.
    bool Run()
    {
        m_deadline = QDeadlineTimer(30000);
        QTimer::singleShot(0, this, &KeyScript::Tick);
        return QTest::qWaitFor([this] { return m_next == m_steps.size() && m_delivering == 0; }, 60000);
    }
    // The step the script stalled at.
    int Reached() const { return int(m_next); }

private:
    struct Step
    {
        At at;
        QEvent::Type type;
        quint64 time;
        bool marked;
        Qt::Key key;
        std::function<void()> check;
    };

    void Add(At at, QEvent::Type type, quint64 time, bool marked, Qt::Key key = Qt::Key_Return)
    {
        m_steps.push_back({at, type, time, marked, key, {}});
    }

    bool KeyboardAt(At at) const
    {
        if (at == At::Editor)
            return shownEditor() != nullptr;
        return QApplication::activeModalWidget() == nullptr && QApplication::focusWidget() == &m_list;
    }

    void Tick()
    {
        if (m_deadline.hasExpired()) {
            if (QWidget* modal = QApplication::activeModalWidget())
                qobject_cast<QDialog*>(modal)->reject();
            return;
        }
        if (m_next == m_steps.size())
            return;
        // The next step comes from whichever loop runs then, also while this one's key is still
        // being delivered.
        QTimer::singleShot(5, this, &KeyScript::Tick);
        if (QApplication::activeModalWidget() == nullptr && !m_window.isActiveWindow())
            m_window.activateWindow();
        if (!KeyboardAt(m_steps[m_next].at))
            return;
        const Step step = m_steps[m_next++];
        if (step.check) {
            step.check();
            return;
        }
        const QString text = step.key == Qt::Key_Return ? QStringLiteral("\r") : QStringLiteral("\x1b");
        QKeyEvent key(step.type, step.key, Qt::NoModifier, text, step.marked);
        key.setTimestamp(step.time);
        // Through the window, as the window system's keys come: the window hands the key to its
        // focused widget.
        ++m_delivering;
        QApplication::sendEvent(QApplication::focusWidget()->window()->windowHandle(), &key);
        --m_delivering;
    }

    TQuillabyMain& m_window;
    QTableView& m_list;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    int m_delivering = 0;
    QDeadlineTimer m_deadline;
};

class HeldEnterTest : public ::testing::Test
{
protected:
    HeldEnterTest() { TestApplication(); }

    // The window on a file of one entry that the editor opens on the page, its row selected in the
    // focused list; the editor counts its openings and its OKs.
    void Open(int page)
    {
        caBlock entry = newEntry("Alpha Bank", "https://alpha.example.com/");
        entry.page = page;
        ASSERT_NO_FATAL_FAILURE(openOnSelectedEntry(entry, window));
        list = Control<QTableView>(*window, "passgrid");
        window->Entries().SetEditEntryDialog([this](caBlock& edited, const QStringList& keywords, bool mode) {
            ++opened;
            const bool ok = EditEntry(window->Store(), edited, keywords, mode, window.get());
            accepted += ok;
            return ok;
        });
    }

    // Runs the script to its end; where it stalled, and what the editor did until then, when not.
    ::testing::AssertionResult ran(KeyScript& keys) const
    {
        if (keys.Run())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "stalled at step " << keys.Reached() << " with the editor opened " << opened
               << " times and accepted " << accepted << " times";
    }

    TempHome home;
    WorkingFolder workingFolder{home.file("cwd")};
    FakeDialogService dialogs;
    TcsMainStyle style;
    std::unique_ptr<TQuillabyMain> window;
    QTableView* list = nullptr;
    int opened = 0;
    int accepted = 0;
};

// The page the entry editor opens on, and the field that then has the keyboard.
struct EditorPage
{
    int page;
    const char* field;
};

void PrintTo(const EditorPage& page, std::ostream* out)
{
    *out << page.field;
}

class HeldEnterOnTheListTest : public HeldEnterTest, public ::testing::WithParamInterface<EditorPage>
{
protected:
    // What the field that has the keyboard in the shown editor holds.
    static QString focusedText()
    {
        QWidget* field = QApplication::focusWidget();
        if (auto* line = qobject_cast<QLineEdit*>(field))
            return line->text();
        return qobject_cast<QTextEdit*>(field)->toPlainText();
    }
};

} // namespace

// The press opens the editor; the repeats and the release that follow reach neither the editor's
// OK nor its fields, and the editor waits for the user.
TEST_P(HeldEnterOnTheListTest, OpensTheEditorOnceAndItsRepeatsReachNothingThere)
{
    ASSERT_NO_FATAL_FAILURE(Open(GetParam().page));
    KeyScript keys(*window, *list);
    QString before;
    keys.Press(At::List, 1000);
    keys.Check(At::Editor, [&] {
        EXPECT_EQ(QApplication::focusWidget()->objectName(), GetParam().field);
        before = focusedText();
    });
    keys.Press(At::Editor, 1660, true);
    keys.Repeat(At::Editor, 1700, true);
    keys.Repeat(At::Editor, 1740, false);
    keys.Repeat(At::Editor, 1780, true);
    keys.Release(At::Editor, 1800);
    keys.Check(At::Editor, [&] {
        EXPECT_EQ(focusedText(), before);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(accepted, 0);
    });
    keys.Escape(9000);
    ASSERT_TRUE(ran(keys));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(accepted, 0);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// A stroke that begins in the editor closes it once: at its release, or where a busy program reads
// a repeat's release unmarked, at that release; the repeats that then reach the list open nothing.
TEST_F(HeldEnterTest, InTheEditorClosesItOnceAndItsRepeatsDoNotOpenItAgain)
{
    ASSERT_NO_FATAL_FAILURE(Open(0));
    KeyScript keys(*window, *list);
    // A tapped Enter on the list opens the editor; its release there is no OK.
    keys.Press(At::List, 1000);
    keys.Release(At::Editor, 1090);
    keys.Press(At::Editor, 2000);
    keys.Press(At::Editor, 2660, true);
    keys.Repeat(At::Editor, 2700, true);
    keys.Check(At::Editor, [&] { EXPECT_EQ(accepted, 0) << "a repeat clicked OK"; });
    // Busy: the release of a pair comes unmarked and ends the stroke; the rest reach the list.
    keys.Release(At::Editor, 2740);
    keys.Press(At::List, 2740);
    keys.Repeat(At::List, 2780, false);
    keys.Repeat(At::List, 2820, true);
    keys.Release(At::List, 2900);
    ASSERT_TRUE(ran(keys));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(accepted, 1);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // Held with every repeat marked: the editor closes at the key's own release.
    KeyScript marked(*window, *list);
    marked.Press(At::List, 5000);
    marked.Release(At::Editor, 5090);
    marked.Press(At::Editor, 6000);
    marked.Press(At::Editor, 6660, true);
    marked.Repeat(At::Editor, 6700, true);
    marked.Repeat(At::Editor, 6740, true);
    marked.Check(At::Editor, [&] { EXPECT_EQ(accepted, 1) << "a repeat clicked OK"; });
    marked.Release(At::Editor, 6800);
    ASSERT_TRUE(ran(marked));
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(accepted, 2);
}

INSTANTIATE_TEST_SUITE_P(FirstField, HeldEnterOnTheListTest,
                         ::testing::Values(EditorPage{0, "edtName"}, EditorPage{1, "memSum1"}),
                         [](const ::testing::TestParamInfo<EditorPage>& info) {
                             return QString::fromLatin1(info.param.field).toStdString();
                         });
