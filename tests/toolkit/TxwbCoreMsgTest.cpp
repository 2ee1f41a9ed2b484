/*
 * Tests the message dialog: each mode's pictures, captions and buttons, the result code of every
 * way out, the 59-tick countdown, Copy, and the program-wide yes/no question. Most tests go
 * through runDialog. It queues the test's action with a zero-delay timer so that the action runs
 * inside exec()'s modal loop, then returns the dialog's result code once the action has ended it.
 * Each test calls TestApplication first so an application exists before any widget is built.
 */
#include "toolkit/TxwbCoreMsg.h"

#include "support/TestApplication.h"
#include "toolkit/DialogService.h"
#include "toolkit/TvaButton.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using testsupport::TestApplication;

namespace {

// Runs the dialog modally and acts on it from inside its modal loop.
int runDialog(int mode, const std::function<void(TxwbCoreMsg&)>& act, TxwbCoreMsg** seen = nullptr)
{
    // The dialog lives on this stack frame, so a pointer handed out through seen is valid only
    // until runDialog returns.
    TxwbCoreMsg dialog;
    dialog.InitMsg("", "Line <b>one</b>", "two", mode);
    if (seen)
        *seen = &dialog;
    // A zero timer fires only once exec() below has started its event loop; called directly here,
    // act would run before the dialog is shown and exec() would then wait with nothing to close
    // it. The action must end the dialog, or this call never returns.
    QTimer::singleShot(0, &dialog, [&] { act(dialog); });
    dialog.exec();
    // Read after exec() returns, so it reflects whichever way out the action took.
    return dialog.ResultCode();
}

} // namespace

TEST(TxwbCoreMsg, ModesSetPicturesCaptionsAndButtons)
{
    TestApplication();
    // With an empty title passed to InitMsg, the window title is expected to be this display name,
    // trailing space included.
    QApplication::setApplicationDisplayName("Quillaby ");
    TxwbCoreMsg notice;
    notice.InitMsg("", "first", "second", TxwbCoreMsg::Notice);
    EXPECT_EQ(notice.windowTitle(), "Quillaby ");
    EXPECT_TRUE(notice.btnOK1->isHidden());
    EXPECT_EQ(notice.btnOK->text(), "&OK");
    EXPECT_FALSE(notice.imInfo->isHidden());
    EXPECT_TRUE(notice.imQuest->isHidden());
    EXPECT_EQ(notice.msg1a->text(), "first");
    EXPECT_EQ(notice.size(), QSize(594, 244));

    TxwbCoreMsg question;
    question.InitMsg("Title", "q", "", TxwbCoreMsg::Question);
    EXPECT_EQ(question.windowTitle(), "Title");
    EXPECT_FALSE(question.btnOK1->isHidden());
    EXPECT_EQ(question.btnOK1->text(), "&Yes");
    EXPECT_EQ(question.btnOK->text(), "&No");
    EXPECT_FALSE(question.imQuest->isHidden());
    // A Question starts its countdown at 59; CountdownClosesAfter59Ticks checks that it really
    // ends after that many ticks.
    EXPECT_EQ(question.Countdown(), 59);
}

TEST(TxwbCoreMsg, ResultCodesOfEveryWayOut)
{
    TestApplication();
    // Yes gives 1; No, closing the window, Escape and Ctrl+W all give 2, the same as No.
    EXPECT_EQ(runDialog(TxwbCoreMsg::Question, [](TxwbCoreMsg& d) { d.btnOK1->Click(); }), 1);
    EXPECT_EQ(runDialog(TxwbCoreMsg::Question, [](TxwbCoreMsg& d) { d.btnOK->Click(); }), 2);
    EXPECT_EQ(runDialog(TxwbCoreMsg::Question, [](TxwbCoreMsg& d) { d.close(); }), 2);
    EXPECT_EQ(runDialog(TxwbCoreMsg::Question,
                        [](TxwbCoreMsg& d) {
                            // The key goes to the focused widget when there is one, since that is
                            // where a real key press would land.
                            QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
                        }),
              2);
    EXPECT_EQ(runDialog(TxwbCoreMsg::Question,
                        [](TxwbCoreMsg& d) {
                            QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_W,
                                            Qt::ControlModifier);
                        }),
              2);
}

TEST(TxwbCoreMsg, CountdownClosesAfter59Ticks)
{
    TestApplication();
    int ticksBeforeClose = 0;
    const int result = runDialog(TxwbCoreMsg::Question, [&](TxwbCoreMsg& d) {
        d.time->stop(); // the test drives the ticks itself
        // The cap of 100 stops an endless loop if the countdown never closes the dialog; counting
        // while the dialog is still visible yields exactly how many ticks it took.
        while (d.isVisible() && ticksBeforeClose < 100) {
            d.timeTimer();
            ++ticksBeforeClose;
        }
    });
    EXPECT_EQ(ticksBeforeClose, 59);
    // A question that runs out of time answers 2, as No does.
    EXPECT_EQ(result, 2);
}

TEST(TxwbCoreMsg, CopyKeepsTheDialogOpenAndCopiesBothLines)
{
    TestApplication();
    bool stillOpen = false;
    runDialog(TxwbCoreMsg::Notice, [&](TxwbCoreMsg& d) {
        d.btnCopy->Click();
        // Read straight after Copy to prove Copy does not end the modal loop; OK then closes the
        // dialog so runDialog can return.
        stillOpen = d.isVisible();
        d.btnOK->Click();
    });
    EXPECT_TRUE(stillOpen);
    // Both lines are joined by CR LF, and the markup in the first line is copied as it stands.
    EXPECT_EQ(QApplication::clipboard()->text(), "Line <b>one</b>\r\ntwo");
}

TEST(TxwbCoreMsg, ProgramServiceAnswersFromTheDialog)
{
    TestApplication();
    // With no service set, AskYesNo is expected to show the real dialog modally, which the queued
    // click below finds and answers.
    DialogService::SetInstance(nullptr);
    QTimer::singleShot(0, [] {
        // The timer fires inside AskYesNo's modal loop, when the dialog is the active modal
        // widget.
        auto* dialog = qobject_cast<TxwbCoreMsg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->btnOK1->Click();
    });
    EXPECT_EQ(AskYesNo("", "Sure?", ""), 1);
}
