/*
 * Exercises TForm: splitting a hint into tooltip and status text, key preview through the
 * FormKeyDown and FormKeyUp hooks, ending a modal loop through SetModalResult and the close query,
 * and routing Enter and Esc to DialogKeyTarget widgets. Small local subclasses record what each
 * hook receives, so the tests can compare the order of keys and calls.
 */
#include "toolkit/TForm.h"

#include "support/TestApplication.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::TestApplication;

namespace {

// A control that keeps every key to itself, as an owner-drawn button does.
class GreedyControl : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    // Accepting every key stops it from reaching the parent. The preview test therefore shows that
    // the form sees keys before the focused control does.
    void keyPressEvent(QKeyEvent* event) override { event->accept(); }
    void keyReleaseEvent(QKeyEvent* event) override { event->accept(); }
};

class RecordingForm : public TForm
{
public:
    RecordingForm()
    {
        // The preview tests rely on the hooks receiving keys while this is set.
        KeyPreview = true;
        control = new GreedyControl(this);
        other = new QLineEdit(this);
        // Moved down so that the two edit boxes do not overlap.
        other->move(0, 40);
    }

    QList<int> released;
    QList<int> pressed;
    bool allowClose = true;
    GreedyControl* control;
    QLineEdit* other;

protected:
    // Modifier keys arrive as keys of their own; the tests look at the others.
    bool FormKeyDown(QKeyEvent* event) override
    {
        if (event->key() != Qt::Key_Control)
            pressed << event->key();
        // Returning true marks F2 as handled on press, and the test shows that a handled key never
        // reaches the focused edit.
        return event->key() == Qt::Key_F2;
    }
    bool FormKeyUp(QKeyEvent* event) override
    {
        if (event->key() != Qt::Key_Control)
            released << event->key();
        // Key-up is only recorded and never handled.
        return false;
    }
    // SetModalResult only closes the form when this returns true.
    bool FormCloseQuery() override { return allowClose; }
};

class DialogKeyButton : public QWidget, public DialogKeyTarget
{
public:
    using QWidget::QWidget;
    // Records each call as "enter" or "esc" with the focused flag printed as 1 or 0. Returning
    // false lets TForm offer the key to the next target.
    bool DialogKey(QKeyEvent* event, bool focused) override
    {
        calls << QString("%1:%2").arg(event->key() == Qt::Key_Escape ? "esc" : "enter").arg(focused);
        return handles;
    }
    QStringList calls;
    bool handles = true;
};

} // namespace

TEST(TForm, HintsSplitIntoShortAndLongParts)
{
    TestApplication();
    QWidget widget;
    // The text before the bar becomes the tooltip; the text after it becomes both the status tip
    // and What's This. Without a bar, the whole text is used for each.
    TForm::SetHint(&widget, "Save|Saves the file to disk");
    EXPECT_EQ(widget.toolTip(), "Save");
    EXPECT_EQ(widget.statusTip(), "Saves the file to disk");
    EXPECT_EQ(widget.whatsThis(), "Saves the file to disk");
    TForm::SetHint(&widget, "Plain");
    EXPECT_EQ(widget.toolTip(), "Plain");
    EXPECT_EQ(widget.statusTip(), "Plain");
}

TEST(TForm, PreviewSeesKeysEvenWhenTheFocusedControlKeepsThem)
{
    TestApplication();
    RecordingForm form;
    form.show();
    form.control->setFocus();
    // The Ctrl press and release arrive as Key_Control events, which the recorder skips, so only W
    // is listed.
    QTest::keyClick(form.control, Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(form.control, Qt::Key_Escape);
    EXPECT_EQ(form.released, (QList<int>{Qt::Key_W, Qt::Key_Escape}));
    EXPECT_EQ(form.pressed, (QList<int>{Qt::Key_W, Qt::Key_Escape}));

    // A key the form handles on press never reaches the control; each key is seen once.
    form.other->setFocus();
    form.pressed.clear();
    // F2 is handled on press, so the edit never types it. A is not handled, so it reaches the edit
    // and gives "a".
    QTest::keyClick(form.other, Qt::Key_F2);
    QTest::keyClick(form.other, Qt::Key_A);
    EXPECT_EQ(form.pressed, (QList<int>{Qt::Key_F2, Qt::Key_A}));
    EXPECT_EQ(form.other->text(), "a");
}

TEST(TForm, ModalResultEndsTheModalLoopUnlessCloseQueryRefuses)
{
    TestApplication();
    RecordingForm form;
    // A zero-delay timer fires only once ShowModal's event loop is running.
    QTimer::singleShot(0, &form, [&form] { form.SetModalResult(mrOk); });
    EXPECT_EQ(form.ShowModal(), mrOk);

    form.allowClose = false;
    // Refused by the close query, the result falls back to mrNone and the form stays shown. A
    // plain close() afterwards ends the loop with mrCancel.
    QTimer::singleShot(0, &form, [&form] {
        form.SetModalResult(mrYes);
        EXPECT_TRUE(form.isVisible()) << "a refused close keeps the form open";
        EXPECT_EQ(form.ModalResult(), mrNone);
        form.allowClose = true;
        form.close();
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
}

TEST(TForm, EnterAndEscGoToTheFocusedDialogKeyControlFirst)
{
    TestApplication();
    TForm form;
    auto* first = new DialogKeyButton(&form);
    auto* second = new DialogKeyButton(&form);
    first->setFocusPolicy(Qt::StrongFocus);
    form.show();
    second->setFocusPolicy(Qt::StrongFocus);
    // Only the second button has focus, so it is asked first with focused set to 1.
    second->setFocus();
    QTest::keyClick(second, Qt::Key_Return);
    EXPECT_EQ(second->calls, QStringList{"enter:1"});
    EXPECT_TRUE(first->calls.isEmpty());

    second->handles = false;
    // Once the focused button declines, Esc goes on to the other target, which is told that it has
    // no focus.
    QTest::keyClick(second, Qt::Key_Escape);
    EXPECT_EQ(second->calls, (QStringList{"enter:1", "esc:1"}));
    EXPECT_EQ(first->calls, QStringList{"esc:0"});
}
