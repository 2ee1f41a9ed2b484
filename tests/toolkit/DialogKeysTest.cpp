/*
 * Tests how Enter and Esc reach a form's default and cancel buttons once the form is the active
 * window. FormWithDefault holds one control of each kind next to a default TvaButton and counts
 * that button's clicks. Each test gives a control the focus, sends keys to it or to the window,
 * and compares the count before and after. The tests cover Enter, a held Enter, Esc, and Enter
 * inside a page that has its own DialogKeyScope.
 */
#include "toolkit/DialogKeys.h"

#include "support/TestApplication.h"
#include "toolkit/TForm.h"
#include "toolkit/TvaButton.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using testsupport::TestApplication;

namespace {

// Shows the window as the active one, so that the focus and keys reach it.
void showActive(QWidget& window)
{
    // The window is shown first and then made active. If it never becomes active, the ASSERT ends
    // only this helper, not the calling test.
    window.show();
    QApplication::setActiveWindow(&window);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// A form with a default button and the kinds of control that use Enter themselves, or do not.
class FormWithDefault : public TForm
{
public:
    FormWithDefault()
    {
        // The layout is parented to the form. It is filled only after every control exists, in the
        // order that add recorded them.
        auto* layout = new QVBoxLayout(this);
        // Each add both stores the typed pointer and appends the control to controls, so the loop
        // below lays the controls out in creation order.
        line = add(new QLineEdit(this));
        memo = add(new QPlainTextEdit(this));
        shownText = add(new QPlainTextEdit(QStringLiteral("read only"), this));
        // A read-only box takes no typing, so the test expects Enter to pass through it to the
        // default button.
        shownText->setReadOnly(true);
        // A 2 x 2 grid with a single item at (0, 0), so that the last part of the first test can
        // open an editor on that cell.
        grid = add(new QTableWidget(2, 2, this));
        grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("cell")));
        combo = add(new QComboBox(this));
        combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
        push = add(new QPushButton(QStringLiteral("Push"), this));
        ok = add(TvaButton::Make(this, QStringLiteral("ok"), QStringLiteral("OK")));
        // Marks ok as the default button, the target of every Enter that the focused control does
        // not use itself.
        ok->SetDefault(true);
        for (QWidget* control : controls)
            layout->addWidget(control);
        // ok is the context object, so the counter stops with the button. clicks only grows; the
        // tests compare differences.
        QObject::connect(ok, &QAbstractButton::clicked, ok, [this] { ++clicks; });
    }

    // add returns its argument with its own type, so a field can be assigned and listed in one
    // step.
    template <typename Control>
    Control* add(Control* control)
    {
        controls << control;
        return control;
    }

    QList<QWidget*> controls;
    QLineEdit* line;
    QPlainTextEdit* memo;
    QPlainTextEdit* shownText;
    QTableWidget* grid;
    QComboBox* combo;
    QPushButton* push;
    TvaButton* ok;
    int clicks = 0;
};

} // namespace

TEST(DialogKeys, TheDefaultButtonTakesEnterUnlessTheFocusedControlUsesItItself)
{
    TestApplication();
    FormWithDefault form;
    showActive(form);

    // Focuses the control and sends Return to whatever Qt reports as the focus widget. It returns
    // how many default-button clicks that one key caused: 1 if the form took the key, 0 if the
    // control used it.
    const auto enterIn = [&](QWidget* control) {
        control->setFocus();
        EXPECT_TRUE(control->hasFocus()) << control->metaObject()->className();
        const int before = form.clicks;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return form.clicks - before;
    };

    EXPECT_EQ(enterIn(form.line), 1);
    EXPECT_EQ(enterIn(form.shownText), 1) << "a box that takes no typing has no use for Enter";
    EXPECT_EQ(enterIn(form.combo), 1) << "a closed list";
    EXPECT_EQ(enterIn(form.grid), 1) << "no cell is being edited";

    // With the cursor after "a", Enter in the memo inserts a line break, giving "a\n". That proves
    // the memo kept the key.
    form.memo->setPlainText("a");
    form.memo->moveCursor(QTextCursor::End);
    EXPECT_EQ(enterIn(form.memo), 0);
    EXPECT_EQ(form.memo->toPlainText(), "a\n");

    int pushes = 0;
    // The focused push button takes Enter itself: its own counter rises to 1 while ok is not
    // clicked.
    QObject::connect(form.push, &QAbstractButton::clicked, [&] { ++pushes; });
    EXPECT_EQ(enterIn(form.push), 0);
    EXPECT_EQ(pushes, 1) << "a standard push button clicks itself";

    // Enter in a cell being edited ends the cell, which keeps what was typed.
    form.grid->setFocus();
    form.grid->setCurrentCell(0, 0);
    // editItem opens an in-place QLineEdit inside the grid and moves the focus to it. The next two
    // asserts check that.
    form.grid->editItem(form.grid->item(0, 0));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(form.grid->isAncestorOf(editor));
    // Selecting all first makes the typing replace "cell" rather than add to it.
    editor->selectAll();
    QTest::keyClicks(editor, "typed");
    EXPECT_EQ(enterIn(editor), 0);
    // The cell takes the text once the editor is done with the key.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.grid->item(0, 0)->text() == "typed"; }))
        << form.grid->item(0, 0)->text().toStdString();
    // Enter in the cell editor must not have closed the form.
    EXPECT_TRUE(form.isVisible());
}

TEST(DialogKeys, AHeldEnterClicksTheDefaultButtonOnce)
{
    TestApplication();
    FormWithDefault form;
    showActive(form);
    form.line->setFocus();
    // Builds a Return event with the given type and timestamp, with marked as its autorepeat flag.
    // It sends the event to the QWindow, not to the widget, so the key takes the same path as one
    // coming from the window system.
    const auto deliver = [&](QEvent::Type type, quint64 time, bool marked = false) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), marked);
        key.setTimestamp(time);
        // Through the window, as the window system's keys come.
        QApplication::sendEvent(QApplication::focusWidget()->window()->windowHandle(), &key);
    };
    // The only unmarked press with no release at its time: it begins the stroke.
    deliver(QEvent::KeyPress, 1000);
    // Repeats as Qt marks them, then as a busy program reads them: a release and a press at one
    // time, neither marked.
    deliver(QEvent::KeyPress, 1500, true);
    deliver(QEvent::KeyPress, 1540, true);
    // Each pair repeats the key as a release and a press at one time, both unmarked. The release
    // at 1650 ends the stroke, and all of this must still add up to a single click.
    for (const quint64 time : {1580u, 1620u}) {
        deliver(QEvent::KeyRelease, time);
        deliver(QEvent::KeyPress, time);
    }
    deliver(QEvent::KeyRelease, 1650);
    EXPECT_EQ(form.clicks, 1);

    // The next stroke of the user's own clicks again.
    deliver(QEvent::KeyPress, 3000);
    deliver(QEvent::KeyRelease, 3090);
    EXPECT_EQ(form.clicks, 2);
}

TEST(DialogKeys, EscStillClicksTheCancelButtonWhereverTheFocusIs)
{
    TestApplication();
    FormWithDefault form;
    // The cancel button is created on the form after construction and is not added to its layout.
    auto* cancel = TvaButton::Make(&form, QStringLiteral("cancel"), QStringLiteral("Cancel"));
    cancel->SetCancel(true);
    int cancels = 0;
    QObject::connect(cancel, &QAbstractButton::clicked, [&] { ++cancels; });
    showActive(form);
    // The memo is included because it keeps Enter for itself; Esc must still reach the cancel
    // button from there.
    for (QWidget* control : {static_cast<QWidget*>(form.line), static_cast<QWidget*>(form.memo)}) {
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Escape);
    }
    EXPECT_EQ(cancels, 2);
    // Esc never clicks the default button.
    EXPECT_EQ(form.clicks, 0);
}

TEST(DialogKeys, APageOfAnotherWindowTakesEnterForItsOwnDefaultButtonOnly)
{
    TestApplication();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* outside = new QLineEdit(&window);
    auto* page = new QWidget(&window);
    auto* inside = new QLineEdit(page);
    auto* start = TvaButton::Make(page, QStringLiteral("start"), QStringLiteral("Start"));
    start->SetDefault(true);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(inside);
    pageLayout->addWidget(start);
    layout->addWidget(outside);
    layout->addWidget(page);
    // A DialogKeyScope on page limits its default button to Enter pressed within the page.
    new DialogKeyScope(page);
    int clicks = 0;
    QObject::connect(start, &QAbstractButton::clicked, [&] { ++clicks; });
    showActive(window);

    outside->setFocus();
    // The focus is outside the page, so start is not clicked.
    QTest::keyClick(outside, Qt::Key_Return);
    EXPECT_EQ(clicks, 0);
    inside->setFocus();
    QTest::keyClick(inside, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);

    // Once the page is hidden, a keypad Enter from outside still leaves start unclicked.
    page->hide();
    outside->setFocus();
    QTest::keyClick(outside, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicks, 1);
}
