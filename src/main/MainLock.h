// The lock of the entry list behind the data file's master password, and the password page's
// OK and Cancel with the work that waits for an accepted password. Plain code: what it does to the
// window goes through LockView.
#pragma once

#include <QString>

class EntryStore;

enum PendingActionCode
{
    paNone = 0,
    paOpenFile = 2,
    paReport = 3,
    paExport = 4,
    paImport = 5,
};

class LockView
{
public:
    virtual ~LockView() = default;
    // Page 0 the entry list, 1 the master-password page, 2 the first-password page.
    virtual void ShowPage(int page) = 0;
    virtual int CurrentPage() const = 0;
    // The 28 commands that need an unlocked list.
    virtual void SetLockedCommandsEnabled(bool enabled) = 0;
    virtual void SetLockIndicator(bool locked) = 0;
    virtual void ShowTrayOpenAndLock() = 0;
    virtual QString PasswordText() const = 0;
    virtual void ClearPassword() = 0;
    virtual void SetInfo(const QString& text) = 0;
    virtual void FocusPassword() = 0;
    virtual bool WindowVisible() const = 0;
    virtual void HideToTray() = 0;
    // Reloads the entry list and the keywords from the data file.
    virtual void ReloadLists() = 0;
    // Runs the report, export or import tool after its password was accepted.
    virtual void RunPendingTool(int action) = 0;
    // Puts the previous data file back after its replacement's password was refused.
    virtual void RestorePreviousFile() = 0;
    // The lock command has left the list locked: whatever the unlocked list offered is put away.
    virtual void OnLocked() {}
};

class MainLock
{
public:
    MainLock(EntryStore& store, LockView& view) : m_store(store), m_view(view) {}

    bool Locked = true;
    int PendingAction = paNone;
    bool StartMinimized = false;
    bool FirstShow = true;

    // The user's lock command: a tool's pending password request gives way to it.
    void btnPLockClick();
    void btnOkAClick();
    void btnCancelAClick();
    // Report, export and import ask for the password first.
    void AskForTool(int action);

private:
    void LockCommand();

    EntryStore& m_store;
    LockView& m_view;
};
