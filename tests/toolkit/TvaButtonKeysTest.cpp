/*
 * Drives TvaButton on a TForm with the keyboard and the mouse: Space press and release, Enter and
 * Ctrl+Enter, the default and cancel buttons, Alt accelerators, loss of focus, modal results,
 * where a press counts as inside, and the hover look. The fixture shows the form, waits until it
 * is active, and puts focus on OK. Every click appends the button's caption to one list, so each
 * test compares the order of clicks. The form also records each key release its preview sees.
 */
#include "support/TestApplication.h"
#include "toolkit/TForm.h"
#include "toolkit/TvaButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::TestApplication;

namespace {

// A dialog with three buttons and an edit box that records the keys its preview sees.
class ButtonForm : public TForm
{
public:
    ButtonForm()
    {
        KeyPreview = true;
        resize(400, 120);
        // Buttons keep their 90 by 27 default size, so placing them at x 10, 110 and 210 keeps
        // them apart on the 400-pixel form.
        ok = AddButton("&OK", 10);
        cancel = AddButton("Cancel", 110);
        // Esc should click this button.
        cancel->SetCancel(true);
        other = AddButton("&Retry", 210);
        edit = new QLineEdit(this);
        edit->move(10, 60);
    }

    TvaButton* AddButton(const QString& caption, int left)
    {
        auto* button = new TvaButton(this);
        button->setText(caption);
        button->move(left, 10);
        // The button is the connection's context, so the recording stops when the button is
        // destroyed. Captions are recorded with their ampersands, as in "&OK".
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [this, button] { clicks << button->text(); });
        return button;
    }

    TvaButton* ok;
    TvaButton* cancel;
    TvaButton* other;
    QLineEdit* edit;
    QStringList clicks;
    QList<int> released;

protected:
    bool FormKeyUp(QKeyEvent* event) override
    {
        // Shift and Control are skipped so that expectations list only the keys themselves.
        if (event->key() != Qt::Key_Control && event->key() != Qt::Key_Shift)
            released << event->key();
        return false;
    }
};

class TvaButtonKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        form = std::make_unique<ButtonForm>();
        form->show();
        form->activateWindow();
        // Focus and key events need an active window; a failure here skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->ok->setFocus();
        ASSERT_TRUE(form->ok->hasFocus());
    }

    std::unique_ptr<ButtonForm> form;
};

} // namespace

TEST_F(TvaButtonKeys, SpaceDownPressesAndSpaceUpClicks)
{
    // Pressing Space only shows the pressed look. The click comes on release, and the look then
    // returns to normal.
    QTest::keyPress(form->ok, Qt::Key_Space);
    EXPECT_EQ(form->ok->StatePressed(), bsDown);
    EXPECT_TRUE(form->clicks.isEmpty());
    QTest::keyRelease(form->ok, Qt::Key_Space);
    EXPECT_EQ(form->clicks, QStringList{"&OK"});
    EXPECT_EQ(form->ok->StatePressed(), bsNormal);
}

TEST_F(TvaButtonKeys, FocusLossReleasesThePressedLook)
{
    QTest::keyPress(form->ok, Qt::Key_Space);
    // Focus leaves mid-press, so the look resets. The release that follows reaches the edit and
    // does not click.
    form->edit->setFocus();
    EXPECT_EQ(form->ok->StatePressed(), bsNormal);
    QTest::keyRelease(form->edit, Qt::Key_Space);
    EXPECT_TRUE(form->clicks.isEmpty());
}

TEST_F(TvaButtonKeys, EnterClicksTheFocusedButtonOnce)
{
    QTest::keyClick(form->ok, Qt::Key_Return);
    // Return and keypad Enter each click exactly once, not on both press and release.
    QTest::keyClick(form->ok, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(form->clicks, (QStringList{"&OK", "&OK"}));
}

TEST_F(TvaButtonKeys, CtrlEnterClicksTheFocusedButtonUnlessAnotherIsDefault)
{
    // With no default button, Ctrl+Return clicks the focused button. Once Retry is the default, it
    // takes the key instead.
    QTest::keyClick(form->ok, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(form->clicks, QStringList{"&OK"});

    form->other->SetDefault(true);
    QTest::keyClick(form->ok, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(form->clicks, (QStringList{"&OK", "&Retry"}));
}

TEST_F(TvaButtonKeys, DefaultButtonTakesEnterFromOtherControls)
{
    form->other->SetDefault(true);
    form->edit->setFocus();
    QTest::keyClick(form->edit, Qt::Key_Return);
    EXPECT_EQ(form->clicks, QStringList{"&Retry"});

    // A disabled default button no longer takes Enter, so the list keeps its single entry.
    form->other->setEnabled(false);
    QTest::keyClick(form->edit, Qt::Key_Return);
    EXPECT_EQ(form->clicks, QStringList{"&Retry"});
}

TEST_F(TvaButtonKeys, EscClicksTheCancelButtonOnlyWithoutModifiers)
{
    // Esc with Shift held is ignored. Plain Esc clicks the cancel button, and nothing is clicked
    // once no button has SetCancel(true).
    QTest::keyClick(form->ok, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(form->clicks.isEmpty());
    QTest::keyClick(form->ok, Qt::Key_Escape);
    EXPECT_EQ(form->clicks, QStringList{"Cancel"});

    form->cancel->SetCancel(false);
    QTest::keyClick(form->ok, Qt::Key_Escape);
    EXPECT_EQ(form->clicks, QStringList{"Cancel"});
}

TEST_F(TvaButtonKeys, AltAndTheAcceleratorClicksButTheBareLetterDoesNot)
{
    form->edit->setFocus();
    // A bare letter is typed into the edit. Alt with the letter after the ampersand clicks that
    // button.
    QTest::keyClick(form->edit, Qt::Key_O);
    EXPECT_TRUE(form->clicks.isEmpty());
    EXPECT_EQ(form->edit->text(), "o");

    QTest::keyClick(form->edit, Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(form->clicks, QStringList{"&OK"});

    form->ok->setFocus();
    // Even with a button focused, a bare R does not click Retry.
    QTest::keyClick(form->ok, Qt::Key_R);
    EXPECT_EQ(form->clicks, QStringList{"&OK"});
    QTest::keyClick(form->ok, Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(form->clicks, (QStringList{"&OK", "&Retry"}));

    // A disabled button ignores its accelerator.
    form->other->setEnabled(false);
    QTest::keyClick(form->ok, Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(form->clicks, (QStringList{"&OK", "&Retry"}));
}

TEST_F(TvaButtonKeys, FormSeesEveryKeyWhileTheButtonHasTheFocus)
{
    // While the button keeps the focus, the preview still sees the release of each key, including
    // F1, Ctrl+W and Esc.
    QTest::keyClick(form->ok, Qt::Key_F1);
    QTest::keyClick(form->ok, Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(form->ok, Qt::Key_A);
    QTest::keyClick(form->ok, Qt::Key_Escape);
    EXPECT_EQ(form->released, (QList<int>{Qt::Key_F1, Qt::Key_W, Qt::Key_A, Qt::Key_Escape}));
    EXPECT_TRUE(form->ok->hasFocus());
}

TEST_F(TvaButtonKeys, ClickSetsTheFormsModalResultOnlyWhenItHasOne)
{
    // Cancel has no modal result of its own, so clicking it leaves the form's result at mrNone.
    form->cancel->Click();
    EXPECT_TRUE(form->isVisible()) << "a button without a modal result leaves the form open";
    EXPECT_EQ(form->ModalResult(), mrNone);

    int resultSeenByHandler = -1;
    QObject::connect(form->ok, &QAbstractButton::clicked, form.get(),
                     [&] { resultSeenByHandler = form->ModalResult(); });
    form->ok->SetModalResult(mrOk);
    QTest::keyClick(form->ok, Qt::Key_Return);
    EXPECT_EQ(form->ModalResult(), mrOk);
    EXPECT_EQ(resultSeenByHandler, mrOk) << "the result is set before the click handler runs";
    EXPECT_FALSE(form->isVisible());
}

TEST_F(TvaButtonKeys, LeftPressStrictlyInsidePressesAndReleaseClicks)
{
    TvaButton* button = form->other;
    // (45, 13) is well inside the 90 by 27 button.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(45, 13));
    EXPECT_EQ(button->StatePressed(), bsDown);
    EXPECT_TRUE(button->hasFocus());
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(45, 13));
    EXPECT_EQ(form->clicks, QStringList{"&Retry"});
    EXPECT_EQ(button->StatePressed(), bsNormal) << "a click shows the normal look";

    // The far edges are still inside; only the first row and column are not.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(89, 26));
    EXPECT_EQ(button->StatePressed(), bsDown);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(89, 26));
}

TEST_F(TvaButtonKeys, PressOnTheOutermostRowOrColumnOrWithTheRightButtonDoesNotPress)
{
    TvaButton* button = form->other;
    // Row 0 and column 0 are the only positions tested as outside. A press there neither presses
    // the button nor takes the focus.
    for (const QPoint point : {QPoint(45, 0), QPoint(0, 13)}) {
        QTest::mousePress(button, Qt::LeftButton, {}, point);
        EXPECT_EQ(button->StatePressed(), bsNormal) << point.x() << "," << point.y();
        EXPECT_FALSE(button->hasFocus());
        QTest::mouseRelease(button, Qt::LeftButton, {}, point);
    }
    const qsizetype clicksBefore = form->clicks.size();
    // The right button never presses or clicks.
    QTest::mousePress(button, Qt::RightButton, {}, QPoint(45, 13));
    EXPECT_EQ(button->StatePressed(), bsNormal);
    QTest::mouseRelease(button, Qt::RightButton, {}, QPoint(45, 13));
    EXPECT_EQ(form->clicks.size(), clicksBefore);
}

TEST_F(TvaButtonKeys, ReleaseOutsideDoesNotClickAndKeepsThePressedLook)
{
    TvaButton* button = form->other;
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(45, 13));
    // Coming back with the button held shows the pressed look again.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(button->StatePressed(), bsNormal);
    QEnterEvent enter(QPointF(45, 13), QPointF(45, 13), QPointF(45, 13));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(button->StatePressed(), bsDown);

    // y = 60 lies below the 27-pixel height, so the release is outside. It does not click, and the
    // pressed look stays.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(45, 60));
    EXPECT_TRUE(form->clicks.isEmpty());
    EXPECT_EQ(button->StatePressed(), bsDown);
}

// With HotTrack on, entering shows bsOver and leaving shows bsNormal. With it off, entering
// changes nothing, but leaving still resets a look that was set by hand.
TEST(TvaButtonMouse, HotTrackFollowsEnterAndLeave)
{
    TestApplication();
    TvaButton button;
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QEvent leave(QEvent::Leave);

    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.StatePressed(), bsOver);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.StatePressed(), bsNormal);

    button.SetHotTrack(false);
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.StatePressed(), bsNormal);
    button.SetStatePressed(bsOver);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.StatePressed(), bsNormal) << "leaving resets the look whatever HotTrack says";
}
