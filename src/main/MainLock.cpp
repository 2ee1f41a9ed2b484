#include "main/MainLock.h"

#include "store/EntryStore.h"

#include <QScopeGuard>

void MainLock::btnPLockClick()
{
    // Only an accepted password may take the list from the locked state to a tool.
    if (PendingAction > paOpenFile)
        PendingAction = paNone;
    LockCommand();
}

void MainLock::LockCommand()
{
    const auto lockedStep = qScopeGuard([this] {
        if (Locked && m_store.FileOpen)
            m_view.OnLocked();
    });
    // What was typed counts once: the box is emptied whatever comes of it, so that no later
    // Enter or lock command finds a password waiting there.
    const QString typed = m_view.PasswordText();
    m_view.ClearPassword();
    m_view.SetLockedCommandsEnabled(!Locked);
    m_view.ShowTrayOpenAndLock();
    if (!m_store.FileOpen)
        return;
    if (Locked) {
        if (m_view.CurrentPage() == 1 && typed == m_store.MasterPassword) {
            m_view.ShowPage(0);
            Locked = false;
        } else {
            m_view.ShowPage(1);
            m_view.SetInfo(QString());
            m_view.FocusPassword();
            return;
        }
    } else {
        Locked = true;
        m_view.SetLockIndicator(true);
        m_view.ShowPage(1);
        m_view.SetInfo(QString());
        if (m_view.WindowVisible())
            m_view.FocusPassword();
    }
    if (PendingAction > paOpenFile) {
        m_view.ShowPage(0);
        Locked = false;
    }
    m_view.SetLockedCommandsEnabled(!Locked);
}

void MainLock::btnOkAClick()
{
    if (m_view.PasswordText() != m_store.MasterPassword) {
        if (PendingAction == paOpenFile) {
            // The lock command runs while the refused file's password is still the one it
            // compares with, so it keeps the page; only then the previous file comes back.
            btnPLockClick();
            m_view.RestorePreviousFile();
        }
        m_view.ClearPassword();
        m_view.SetInfo(QStringLiteral("Password is invalid. Please try again"));
        m_view.FocusPassword();
        PendingAction = paNone;
        return;
    }
    m_view.SetInfo(QString());
    m_view.ReloadLists();
    LockCommand();
    m_view.ClearPassword();
    if (PendingAction >= paReport && PendingAction <= paImport) {
        const int action = PendingAction;
        PendingAction = paNone;
        m_view.RunPendingTool(action);
    }
    if (StartMinimized && FirstShow) {
        FirstShow = false;
        m_view.HideToTray();
    }
    m_view.SetLockIndicator(false);
    PendingAction = paNone;
}

void MainLock::btnCancelAClick()
{
    m_view.ClearPassword();
    if (PendingAction >= paReport && PendingAction <= paImport) {
        m_view.ShowPage(0);
        PendingAction = paNone;
        return;
    }
    m_view.HideToTray();
}

void MainLock::AskForTool(int action)
{
    m_view.ShowPage(1);
    m_view.FocusPassword();
    PendingAction = action;
}
