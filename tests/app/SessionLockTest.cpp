/*
 * Tests the session's lock and password flow through a SessionRecorder that records what the
 * window would show. Page 1 is the password page and page 0 the list. btnPLockClick and
 * btnOkAClick read and empty the recorder's password box. A tool, or the opening of another file,
 * asked for while the list is shown waits as the pending action until the password is given.
 */
#include "SessionRecorder.h"
#include "app/Session.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class SessionLockTest : public ::testing::Test
{
protected:
    // An open file under the password, its list locked, and nothing recorded yet.
    SessionLockTest() : view(session)
    {
        session.CreateFile(home.file("data.qvkx"), QStringLiteral("Secret1"));
        session.SetLocked(true);
        // The counters are reset after CreateFile and SetLocked, so each test counts only its own
        // events.
        view.page = 0;
        view.reloads = 0;
        view.focused = 0;
        view.indicator.clear();
        view.commandsEnabled = true;
    }

    // The lock command and the password page's buttons, with what the password box holds.
    void btnPLockClick() { session.btnPLockClick(view.password); }
    void btnOkAClick() { session.btnOkAClick(view.password); }

    TempHome home;
    Session session;
    SessionRecorder view;
};

} // namespace

TEST_F(SessionLockTest, LockingTwiceOnlyReshowsThePasswordPage)
{
    session.SetLocked(false);
    // Locking an unlocked list shows the password page and disables the commands; a second lock
    // changes nothing more.
    btnPLockClick();
    EXPECT_TRUE(session.Locked());
    EXPECT_EQ(view.page, 1);
    EXPECT_EQ(view.indicator, "Locked");
    EXPECT_FALSE(view.commandsEnabled);
    btnPLockClick();
    EXPECT_TRUE(session.Locked());
    EXPECT_EQ(view.page, 1);
}

TEST_F(SessionLockTest, RightPasswordUnlocksAndWrongOneIsRefusedCaseSensitively)
{
    btnPLockClick();
    // Differs from the real password only in letter case.
    view.password = QStringLiteral("secret1");
    btnOkAClick();
    EXPECT_TRUE(session.Locked());
    EXPECT_EQ(view.info, "Password is invalid. Please try again");
    EXPECT_EQ(view.password, "") << "every attempt empties the box";

    view.password = QStringLiteral("Secret1");
    btnOkAClick();
    EXPECT_FALSE(session.Locked());
    EXPECT_EQ(view.page, 0);
    EXPECT_EQ(view.indicator, "Unlocked");
    EXPECT_TRUE(view.commandsEnabled);
    EXPECT_EQ(view.password, "");
    // An unlock reloads the list exactly once.
    EXPECT_EQ(view.reloads, 1);
}

TEST_F(SessionLockTest, PendingToolRunsAfterThePasswordAndCancelReturnsToTheList)
{
    session.SetLocked(false);
    // Asking for a tool while unlocked still shows the password page first.
    session.AskForTool(paReport);
    EXPECT_EQ(view.page, 1);
    view.password = QStringLiteral("Secret1");
    btnOkAClick();
    EXPECT_EQ(view.tools, QList<int>{paReport});
    EXPECT_FALSE(session.Locked());
    EXPECT_EQ(view.page, 0);
    EXPECT_EQ(session.PendingAction(), paNone);

    session.AskForTool(paExport);
    session.btnCancelAClick();
    EXPECT_EQ(view.page, 0);
    EXPECT_EQ(session.PendingAction(), paNone);
    // Cancel with a pending tool only drops it; the window stays shown.
    EXPECT_EQ(view.hidden, 0);
    btnPLockClick();
    view.password = QStringLiteral("Secret1");
    btnOkAClick();
    EXPECT_EQ(view.tools, QList<int>{paReport}) << "a cancelled tool never runs later";
}

TEST_F(SessionLockTest, LockRequestedWhileAToolAsksForThePasswordEndsLocked)
{
    for (bool lockedBefore : {false, true}) {
        session.SetLocked(lockedBefore);
        session.ShowPage(0);
        session.AskForTool(paExport);
        btnPLockClick();
        EXPECT_TRUE(session.Locked()) << lockedBefore;
        EXPECT_EQ(view.page, 1) << lockedBefore;
        EXPECT_FALSE(view.commandsEnabled) << lockedBefore;
        // The lock drops the pending tool, whether or not the list was locked before.
        EXPECT_EQ(session.PendingAction(), paNone) << lockedBefore << ": the tool gave way to the lock";

        // Only the password unlocks it again, and the tool does not run then.
        view.password = QStringLiteral("Secret1");
        btnOkAClick();
        EXPECT_FALSE(session.Locked()) << lockedBefore;
        EXPECT_EQ(view.page, 0) << lockedBefore;
        EXPECT_TRUE(view.tools.isEmpty()) << lockedBefore;
    }
}

TEST_F(SessionLockTest, RefusedPasswordOfAnOpenedFilePutsThePreviousFileBack)
{
    const QString previous = session.DataFile();
    const QString opened = home.file("opened.qvkx");
    {
        // The inner scope ends this session before the file is opened by the other one.
        Session writer;
        writer.CreateFile(opened, QStringLiteral("Opened1"));
    }
    btnPLockClick();
    ASSERT_TRUE(session.OpenFile(opened));
    ASSERT_EQ(session.PendingAction(), paOpenFile);
    // A wrong password for the newly opened file puts the previous file back and leaves the list
    // locked.
    view.password = QStringLiteral("guess");
    btnOkAClick();
    EXPECT_EQ(view.restored, 1);
    EXPECT_EQ(session.DataFile(), previous);
    EXPECT_TRUE(session.Locked());
    EXPECT_EQ(session.PendingAction(), paNone);
}

TEST_F(SessionLockTest, ThePreviousFilesPasswordTypedForAnOpenedFileKeepsTheListLocked)
{
    // The previous file comes back with its own password.
    const QString opened = session.DataFile();
    // This makes before.qvkx the current file, so opening the first file makes before.qvkx the
    // previous one.
    session.CreateFile(home.file("before.qvkx"), QStringLiteral("Before1"));
    ASSERT_TRUE(session.OpenFile(opened));
    view.password = QStringLiteral("Before1");
    btnOkAClick();
    EXPECT_EQ(view.restored, 1);
    EXPECT_TRUE(session.Locked());
    EXPECT_EQ(view.page, 1);
    EXPECT_FALSE(view.commandsEnabled);
    EXPECT_EQ(view.password, "");

    view.password = QStringLiteral("Before1");
    // The previous file is current again, so its own password now unlocks it.
    btnOkAClick();
    EXPECT_FALSE(session.Locked());
    EXPECT_EQ(view.page, 0);
}

TEST_F(SessionLockTest, APasswordLeftInTheBoxNeverUndoesTheNextLock)
{
    // The lock command itself takes a typed password and unlocks, emptying the box.
    btnPLockClick();
    view.password = QStringLiteral("Secret1");
    // With a password in the box, the lock command unlocks instead of locking.
    btnPLockClick();
    ASSERT_FALSE(session.Locked());
    EXPECT_EQ(view.password, "");
    btnPLockClick();
    ASSERT_TRUE(session.Locked());
    // The box was emptied by the unlock, so pressing OK after the next lock leaves it locked.
    btnOkAClick();
    EXPECT_TRUE(session.Locked());
    EXPECT_EQ(view.page, 1);
}

TEST_F(SessionLockTest, CancelWhileLockedHidesTheWindowAndWithoutAFileOnlyButtonsChange)
{
    btnPLockClick();
    view.password = QStringLiteral("x");
    // Cancel while locked hides the window and empties the box.
    session.btnCancelAClick();
    EXPECT_EQ(view.hidden, 1);
    EXPECT_TRUE(session.Locked());
    EXPECT_EQ(view.password, "");

    session.Store().FileOpen = false;
    session.ShowPage(0);
    // Without an open file the lock keeps the list page and only disables the commands.
    btnPLockClick();
    EXPECT_EQ(view.page, 0);
    EXPECT_FALSE(view.commandsEnabled);
}
