#include "app/Session.h"

#include "app/CommandTable.h"

#include <QFileInfo>
#include <QScopeGuard>

Session::BusyScope::BusyScope(Session& session) : m_session(session)
{
    if (m_session.m_busy++ == 0)
        emit m_session.BusyChanged(true);
}

Session::BusyScope::~BusyScope()
{
    if (--m_session.m_busy == 0)
        emit m_session.BusyChanged(false);
}

Session::Session(QObject* parent)
    : QObject(parent), m_store(this), m_lists(m_store), m_logon(m_store, m_settings)
{
    m_logon.LateNotice = [this](const Notice& notice) { emit NoticeRaised(notice); };
}

Session::~Session() = default;

void Session::SetReadOnlyPanel(const QString& text)
{
    m_readOnlyNotice = text;
    emit ReadOnlyNoticeChanged(text);
}

// ---- The data file ------------------------------------------------------------------------------

void Session::UpdateCaption()
{
    // The window system adds the program's name to a title that does not end with it already.
    emit CaptionChanged(QStringLiteral("Quillaby"));
}

void Session::UpdateFileState()
{
    UpdateCaption();
    if (m_store.FileOpen) {
        ShowPage(pgList);
    } else {
        m_pendingAction = paNone;
        ShowPasswordPage();
    }
    emit ListsCleared();
    emit FileStateChanged(m_store.FileOpen);
    emit CommandsEnabled(CommandTable::FileCommandButtons(), m_store.FileOpen);
    emit CommandsEnabled(CommandTable::LockedCommandButtons(), m_locked);
}

void Session::ShowPasswordPage()
{
    ShowPage(pgPassword);
    emit InfoChanged(QString());
    emit PasswordFocusRequested(false);
}

void Session::CreateFile(const QString& path, const QString& password)
{
    m_store.FileOpen = true;
    m_store.MasterPassword = password;
    m_store.AdminM2.clear();
    m_store.AdminM3.clear();
    m_store.AdminM4.clear();
    m_locked = false;
    m_store.SetDataFile(path);
    m_lists.ReadXMLList(false);
    UpdateFileState();
    // The new file is open and unlocked: every command is there, as after any unlock, and not
    // only once the user has locked and unlocked it.
    SetLockedCommandsEnabled(true);
    LoadLists();
    UpdateCaption();
}

void Session::StartFileWithPassword(const QString& path, const QString& password)
{
    m_locked = true;
    btnPLockClick(QString());
    m_store.FileOpen = true;
    m_store.MasterPassword = password;
    m_store.SetDataFile(path);
    m_lists.ReadXMLList(false);
    UpdateFileState();
    LoadLists();
    m_locked = true;
    btnPLockClick(QString());
}

bool Session::CanOpen(const QString& path)
{
    if (m_store.CanRead(path))
        return true;
    emit NoticeRaised({QString(),
                       QStringLiteral("The file could not be read as a Quillaby data file. It was left "
                                      "untouched, and the open file stays open."),
                       HtmlText(path)});
    return false;
}

bool Session::OpenFile(const QString& path)
{
    // A file that cannot be read is no file to ask a password for, nor to write into: the open
    // file stays as it is.
    if (!CanOpen(path))
        return false;
    // The file is asked for its own password; a refusal puts the previous file back whole.
    m_previous.path = m_store.DataFile();
    m_previous.masterPassword = m_store.MasterPassword;
    m_previous.admin[0] = m_store.AdminM2;
    m_previous.admin[1] = m_store.AdminM3;
    m_previous.admin[2] = m_store.AdminM4;
    m_previous.readOnlyNotice = m_readOnlyNotice;
    // The lists stay empty (UpdateFileState clears them): the entries are loaded once the
    // password is accepted.
    m_store.FileOpen = true;
    m_locked = true;
    UpdateFileState();
    m_store.SetDataFile(path);
    m_store.ReadXMLAdmin();
    btnPLockClick(QString());
    emit LockIndicatorChanged(true);
    m_pendingAction = paOpenFile;
    ShowPasswordPage();
    return true;
}

bool Session::PreviousFileIsThere() const
{
    // What is kept of the previous file is only good while that is another file than the one
    // opened, and still there. The open file opened again under any of its names (a restore put
    // other contents in its place, Open or a later start chose the file that is open) leaves
    // nothing to go back to: the values kept are those of contents that are gone, and a save would
    // write them over the file's own. Nor does a file opened while none was open, or one removed
    // meanwhile. The page then goes on asking for the opened file's own password.
    const QFileInfo previous(m_previous.path);
    return previous.exists() &&
           previous.canonicalFilePath() != QFileInfo(m_store.DataFile()).canonicalFilePath();
}

void Session::RestorePreviousFile()
{
    m_store.SetDataFile(m_previous.path);
    m_store.MasterPassword = m_previous.masterPassword;
    m_store.AdminM2 = m_previous.admin[0];
    m_store.AdminM3 = m_previous.admin[1];
    m_store.AdminM4 = m_previous.admin[2];
    SetReadOnlyPanel(m_previous.readOnlyNotice);
    emit ListsCleared();
    emit PreviousFileRestored();
}

void Session::UseFile(const QString& path)
{
    m_store.SetDataFile(path);
    LoadLists();
    if (!m_store.MasterPassword.isEmpty()) {
        m_locked = true;
        btnPLockClick(QString());
    } else {
        UnlockWithoutPassword();
    }
}

void Session::SaveAs(const QString& path)
{
    m_store.SaveAs(path);
    UpdateCaption();
}

void Session::CloseFile()
{
    m_store.SetDataFile(QString());
    m_store.FileOpen = false;
    UpdateFileState();
    UpdateCaption();
}

// ---- The lock -----------------------------------------------------------------------------------

void Session::ShowPage(int page)
{
    m_page = page;
    emit PageChanged(page);
}

void Session::SetLockedCommandsEnabled(bool enabled)
{
    emit CommandsEnabled(CommandTable::UnlockedCommandButtons(), enabled);
}

void Session::UnlockWithoutPassword()
{
    m_locked = false;
    emit LockIndicatorChanged(false);
    SetLockedCommandsEnabled(true);
}

void Session::btnPLockClick(QString typed)
{
    // Only an accepted password may take the list from the locked state to a tool.
    if (m_pendingAction > paOpenFile)
        m_pendingAction = paNone;
    LockCommand(typed);
}

void Session::LockCommand(QString typed)
{
    const auto lockedStep = qScopeGuard([this] {
        if (m_locked && m_store.FileOpen)
            emit LockedDown();
    });
    // What was typed counts once: the box is emptied whatever comes of it, so that no later
    // Enter or lock command finds a password waiting there.
    emit PasswordCleared();
    SetLockedCommandsEnabled(!m_locked);
    emit TrayOpenAndLockShown();
    if (!m_store.FileOpen)
        return;
    if (m_locked) {
        if (m_page == pgPassword && typed == m_store.MasterPassword) {
            ShowPage(pgList);
            m_locked = false;
        } else {
            ShowPasswordPage();
            return;
        }
    } else {
        m_locked = true;
        emit LockIndicatorChanged(true);
        ShowPage(pgPassword);
        emit InfoChanged(QString());
        emit PasswordFocusRequested(true);
    }
    if (m_pendingAction > paOpenFile) {
        ShowPage(pgList);
        m_locked = false;
    }
    SetLockedCommandsEnabled(!m_locked);
}

void Session::btnOkAClick(QString typed)
{
    if (typed != m_store.MasterPassword) {
        if (m_pendingAction == paOpenFile) {
            // The lock command runs while the refused file's password is still the one it
            // compares with, so it keeps the page; only then the previous file comes back, when
            // there is one to go back to.
            btnPLockClick(typed);
            if (PreviousFileIsThere())
                RestorePreviousFile();
        }
        emit PasswordCleared();
        emit InfoChanged(QStringLiteral("Password is invalid. Please try again"));
        emit PasswordFocusRequested(false);
        m_pendingAction = paNone;
        return;
    }
    emit InfoChanged(QString());
    LoadLists();
    LockCommand(typed);
    emit PasswordCleared();
    if (m_pendingAction >= paReport && m_pendingAction <= paImport) {
        const int action = m_pendingAction;
        m_pendingAction = paNone;
        emit PendingToolAccepted(action);
    }
    if (m_startMinimized && m_firstShow) {
        m_firstShow = false;
        emit HideToTrayRequested();
    }
    emit LockIndicatorChanged(false);
    m_pendingAction = paNone;
}

void Session::btnCancelAClick()
{
    emit PasswordCleared();
    if (m_pendingAction >= paReport && m_pendingAction <= paImport) {
        ShowPage(pgList);
        m_pendingAction = paNone;
        return;
    }
    emit HideToTrayRequested();
}

void Session::AskForTool(int action)
{
    ShowPage(pgPassword);
    emit PasswordFocusRequested(false);
    m_pendingAction = action;
}

// ---- Entries by id ------------------------------------------------------------------------------

bool Session::ReadEntry(int id, caBlock& entry)
{
    entry.Read = 1;
    entry.NodeIndex = id;
    return m_store.ReadWriteXMLBlock(entry);
}

int Session::AppendEntry(caBlock entry)
{
    entry.Read = 0;
    entry.New = true;
    entry.Deleted = false;
    return m_store.ReadWriteXMLBlock(entry) ? entry.id : 0;
}

bool Session::UpdateEntry(caBlock entry)
{
    entry.Read = 0;
    entry.New = false;
    entry.Deleted = false;
    return m_store.ReadWriteXMLBlock(entry);
}

bool Session::DeleteEntry(int id)
{
    caBlock entry;
    entry.Deleted = true;
    entry.NodeIndex = id;
    return m_store.ReadWriteXMLBlock(entry);
}

bool Session::WriteEntryDates(const char* attribute, const QVector<EntryDate>& dates)
{
    return m_store.WriteXMLDates(attribute, dates);
}

// ---- The lists ----------------------------------------------------------------------------------

void Session::LoadLists()
{
    m_lists.ReadXMLList(true);
    emit RowsChanged();
    m_lists.ReadKeywordsOfLastRead();
    emit KeywordRowsChanged();
}

void Session::SetSearchText(const QString& text)
{
    m_lists.SetSearchText(text);
}

void Session::Search(const QString& text)
{
    m_lists.SetSearchText(text);
    m_lists.ReadXMLList(true);
    emit RowsChanged();
}

void Session::SetKeywordFilter(const QString& keyword)
{
    m_lists.SetKeywordFilter(keyword);
}

void Session::SetShowDeleted(bool show)
{
    m_lists.SetShowDeleted(show);
}

void Session::SortEntries(bool ascending)
{
    m_lists.SetEntriesAscending(ascending);
    m_lists.SortRows();
    emit RowsChanged();
}

QString Session::ShowFilterCaption(const QString& keyword, int count)
{
    if (!keyword.trimmed().isEmpty() && keyword != EntryLists::AllSites())
        return QStringLiteral("Shortcuts Filtered by Keyword: %1 (%2 items) ").arg(keyword).arg(count);
    return QStringLiteral("No Filter is in effect ");
}

QString Session::FilterCaption() const
{
    return ShowFilterCaption(m_lists.KeywordFilter(), static_cast<int>(m_lists.Rows().size()));
}

QString Session::KeywordsCaption() const
{
    return QStringLiteral("Keywords (%1)").arg(m_lists.KeywordCount());
}

void Session::SaveLists()
{
    m_lists.ReadXMLList(false);
}

// ---- Log-on -------------------------------------------------------------------------------------

LogonOutcome Session::LogonEntry(int id, bool submit, LogonRoad::Waits waits)
{
    // The browser is waited for in a nested event loop: nothing else may run meanwhile.
    const BusyScope busy(*this);
    // The window goes to the tray only once the user was told what came of the log-on.
    bool hide = false;
    m_logon.HideToTray = [&hide] { hide = true; };
    const auto forget = qScopeGuard([this] { m_logon.HideToTray = nullptr; });
    const LogonResult result = m_logon.Logon(id, submit, waits);
    for (const Notice& notice : result.notices)
        emit NoticeRaised(notice);
    if (hide)
        emit HideToTrayRequested();
    return result.outcome;
}
