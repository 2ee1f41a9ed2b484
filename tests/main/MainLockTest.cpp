/*
 * Tests MainLock on its own by calling its button handlers directly against a FakeLockView and a
 * real EntryStore holding the master password. The fake records every call the lock makes on its
 * view (page, command buttons, indicator, password box, hiding, reloads, tools and file restore),
 * so each test reads the outcome from its fields. Page 1 is the password page and page 0 the list.
 * Tests often set Locked or PendingAction by hand to start from a given state, then check that a
 * locked list is left only through the right password.
 */
#include "main/MainLock.h"

#include "store/EntryStore.h"
#include "support/TempHome.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// WindowVisible is always true here, so Cancel's hiding is counted in hidden rather than skipped.
// onRestore lets a test act as the window that puts the previous file's password back.
class FakeLockView : public LockView
{
public:
    void ShowPage(int p) override { page = p; }
    int CurrentPage() const override { return page; }
    void SetLockedCommandsEnabled(bool enabled) override { commandsEnabled = enabled; }
    void SetLockIndicator(bool locked) override { indicator = locked ? "Locked" : "Unlocked"; }
    void ShowTrayOpenAndLock() override {}
    QString PasswordText() const override { return password; }
    void ClearPassword() override { password.clear(); }
    void SetInfo(const QString& text) override { info = text; }
    void FocusPassword() override { ++focused; }
    bool WindowVisible() const override { return true; }
    void HideToTray() override { ++hidden; }
    void ReloadLists() override { ++reloads; }
    void RunPendingTool(int action) override { tools << action; }
    void RestorePreviousFile() override
    {
        ++restored;
        if (onRestore)
            onRestore();
    }

    int page = 0;
    // Starts true so a test can see the lock turn the commands off.
    bool commandsEnabled = true;
    QString indicator;
    QString password;
    QString info;
    int focused = 0;
    int hidden = 0;
    int reloads = 0;
    int restored = 0;
    QList<int> tools;
    std::function<void()> onRestore;
};

class MainLockTest : public ::testing::Test
{
protected:
    // store and view are declared before lock, so both are built before the lock's constructor
    // receives them. The open file and master password are set before any test calls the lock.
    MainLockTest() : lock(store, view)
    {
        store.FileOpen = true;
        store.MasterPassword = QStringLiteral("Secret1");
    }
    EntryStore store;
    FakeLockView view;
    MainLock lock;
};

} // namespace

TEST_F(MainLockTest, LockingTwiceOnlyReshowsThePasswordPage)
{
    lock.Locked = false;
    lock.btnPLockClick();
    EXPECT_TRUE(lock.Locked);
    EXPECT_EQ(view.page, 1);
    EXPECT_EQ(view.indicator, "Locked");
    EXPECT_FALSE(view.commandsEnabled);
    // A second lock with an empty password box leaves the list locked on the password page; it
    // does not toggle it back.
    lock.btnPLockClick();
    EXPECT_TRUE(lock.Locked);
    EXPECT_EQ(view.page, 1);
}

TEST_F(MainLockTest, RightPasswordUnlocksAndWrongOneIsRefusedCaseSensitively)
{
    lock.btnPLockClick();
    // Differs from the stored "Secret1" only in case, so it must be refused.
    view.password = QStringLiteral("secret1");
    lock.btnOkAClick();
    EXPECT_TRUE(lock.Locked);
    EXPECT_EQ(view.info, "Password is invalid. Please try again");
    EXPECT_EQ(view.password, "") << "every attempt empties the box";

    view.password = QStringLiteral("Secret1");
    lock.btnOkAClick();
    EXPECT_FALSE(lock.Locked);
    EXPECT_EQ(view.page, 0);
    EXPECT_EQ(view.indicator, "Unlocked");
    EXPECT_TRUE(view.commandsEnabled);
    EXPECT_EQ(view.password, "");
    // One reload after unlocking, so the list is refreshed once per unlock.
    EXPECT_EQ(view.reloads, 1);
}

TEST_F(MainLockTest, PendingToolRunsAfterThePasswordAndCancelReturnsToTheList)
{
    lock.Locked = false;
    // Asking for a tool shows the password page without setting Locked. The right password then
    // runs the tool once and clears PendingAction.
    lock.AskForTool(paReport);
    EXPECT_EQ(view.page, 1);
    view.password = QStringLiteral("Secret1");
    lock.btnOkAClick();
    EXPECT_EQ(view.tools, QList<int>{paReport});
    EXPECT_FALSE(lock.Locked);
    EXPECT_EQ(view.page, 0);
    EXPECT_EQ(lock.PendingAction, paNone);

    lock.AskForTool(paExport);
    // Cancel on a tool's request returns to the list and does not hide the window, because the
    // list was not locked.
    lock.btnCancelAClick();
    EXPECT_EQ(view.page, 0);
    EXPECT_EQ(lock.PendingAction, paNone);
    EXPECT_EQ(view.hidden, 0);
    lock.btnPLockClick();
    view.password = QStringLiteral("Secret1");
    lock.btnOkAClick();
    EXPECT_EQ(view.tools, QList<int>{paReport}) << "a cancelled tool never runs later";
}

TEST_F(MainLockTest, LockRequestedWhileAToolAsksForThePasswordEndsLocked)
{
    for (bool lockedBefore : {false, true}) {
        lock.Locked = lockedBefore;
        view.page = 0;
        lock.AskForTool(paExport);
        // A lock request overrides the waiting tool whether or not the list was locked before.
        lock.btnPLockClick();
        EXPECT_TRUE(lock.Locked) << lockedBefore;
        EXPECT_EQ(view.page, 1) << lockedBefore;
        EXPECT_FALSE(view.commandsEnabled) << lockedBefore;
        EXPECT_EQ(lock.PendingAction, paNone) << lockedBefore << ": the tool gave way to the lock";

        // Only the password unlocks it again, and the tool does not run then.
        view.password = QStringLiteral("Secret1");
        lock.btnOkAClick();
        EXPECT_FALSE(lock.Locked) << lockedBefore;
        EXPECT_EQ(view.page, 0) << lockedBefore;
        EXPECT_TRUE(view.tools.isEmpty()) << lockedBefore;
    }
}

TEST_F(MainLockTest, RefusedPasswordOfAnOpenedFilePutsThePreviousFileBack)
{
    lock.btnPLockClick();
    // Marks the attempt as opening another file; a refused password must bring back the previous
    // file once and clear the pending action.
    lock.PendingAction = paOpenFile;
    view.password = QStringLiteral("guess");
    lock.btnOkAClick();
    EXPECT_EQ(view.restored, 1);
    EXPECT_TRUE(lock.Locked);
    EXPECT_EQ(lock.PendingAction, paNone);
}

TEST_F(MainLockTest, ThePreviousFilesPasswordTypedForAnOpenedFileKeepsTheListLocked)
{
    // The window puts the previous file's password back along with the file.
    view.onRestore = [&] { store.MasterPassword = QStringLiteral("Before1"); };
    lock.btnPLockClick();
    lock.PendingAction = paOpenFile;
    view.password = QStringLiteral("Before1");
    lock.btnOkAClick();
    EXPECT_EQ(view.restored, 1);
    EXPECT_TRUE(lock.Locked);
    EXPECT_EQ(view.page, 1);
    EXPECT_FALSE(view.commandsEnabled);
    EXPECT_EQ(view.password, "");

    view.password = QStringLiteral("Before1");
    lock.btnOkAClick();
    EXPECT_FALSE(lock.Locked);
    EXPECT_EQ(view.page, 0);
}

TEST_F(MainLockTest, APasswordLeftInTheBoxNeverUndoesTheNextLock)
{
    // The lock command itself takes a typed password and unlocks, emptying the box.
    lock.btnPLockClick();
    view.password = QStringLiteral("Secret1");
    lock.btnPLockClick();
    ASSERT_FALSE(lock.Locked);
    EXPECT_EQ(view.password, "");
    lock.btnPLockClick();
    ASSERT_TRUE(lock.Locked);
    // The box was emptied by the unlock, so this OK checks an empty password and stays locked.
    lock.btnOkAClick();
    EXPECT_TRUE(lock.Locked);
    EXPECT_EQ(view.page, 1);
}

TEST_F(MainLockTest, CancelWhileLockedHidesTheWindowAndWithoutAFileOnlyButtonsChange)
{
    lock.btnPLockClick();
    view.password = QStringLiteral("x");
    // Cancel while locked hides the window to the tray once, keeps the lock and empties the box.
    lock.btnCancelAClick();
    EXPECT_EQ(view.hidden, 1);
    EXPECT_TRUE(lock.Locked);
    EXPECT_EQ(view.password, "");

    store.FileOpen = false;
    view.page = 0;
    // With no file open, locking stays on page 0 and only disables the commands.
    lock.btnPLockClick();
    EXPECT_EQ(view.page, 0);
    EXPECT_FALSE(view.commandsEnabled);
}
