// The session the windows stand on: the open data file with its entry store and lists, the lock
// behind the master password with the work that waits for an accepted password, the settings and
// the log-on road. It offers typed operations and tells what changed through signals; it shows
// nothing itself.
#pragma once

#include "logon/LogonRoad.h"
#include "store/DataFile.h"
#include "store/EntryLists.h"
#include "store/EntryStore.h"
#include "store/Notice.h"
#include "store/Settings.h"

#include <QObject>
#include <QStringList>

enum PendingActionCode
{
    paNone = 0,
    paOpenFile = 2,
    paReport = 3,
    paExport = 4,
    paImport = 5,
};

// The pages of the main window's stack.
enum SessionPage
{
    pgList = 0,
    pgPassword = 1,
    pgFirstPassword = 2,
};

class Session : public QObject, private DataFileStatus
{
    Q_OBJECT

public:
    explicit Session(QObject* parent = nullptr);
    ~Session() override;

    // For the tools that read many entries at once and for the dialogs that show the settings.
    EntryStore& Store() { return m_store; }
    const EntryStore& Store() const { return m_store; }
    EntryLists& Lists() { return m_lists; }
    const EntryLists& Lists() const { return m_lists; }
    MainSettings& Settings() { return m_settings; }
    LogonRoad& Logon() { return m_logon; }

    // ---- The data file ----
    bool FileOpen() const { return m_store.FileOpen; }
    QString DataFile() const { return m_store.DataFile(); }
    // The read-only notice of the status bar, as the file routines left it.
    const QString& ReadOnlyNotice() const { return m_readOnlyNotice; }
    // A new, empty file under the path with the master password; the list is open.
    void CreateFile(const QString& path, const QString& password);
    // A file the first-password page has just given its first password: written, then locked.
    void StartFileWithPassword(const QString& path, const QString& password);
    // An existing file, asked for its own password; a refused password puts the open file back
    // whole when that is another file, still there, else the page goes on asking for this file's
    // own password. False (with the notice raised) when the file cannot be read as a data file.
    bool OpenFile(const QString& path);
    // Whether the file can be read as a data file; when not, the notice is raised.
    bool CanOpen(const QString& path);
    // A file taken as it is: the lists are read and, when it has a master password, locked.
    void UseFile(const QString& path);
    // Raises StoreError when the file cannot be written; the session then stays on its file.
    void SaveAs(const QString& path);
    void CloseFile();
    // The file state's effect on the window: caption, page, lists and command states.
    void UpdateFileState();
    void UpdateCaption();

    // ---- The lock ----
    bool Locked() const { return m_locked; }
    void SetLocked(bool locked) { m_locked = locked; }
    int PendingAction() const { return m_pendingAction; }
    void SetPendingAction(int action) { m_pendingAction = action; }
    bool StartMinimized() const { return m_startMinimized; }
    void SetStartMinimized(bool on) { m_startMinimized = on; }
    bool FirstShow() const { return m_firstShow; }
    void SetFirstShow(bool first) { m_firstShow = first; }
    // The window's page, which the lock reads and sets.
    int Page() const { return m_page; }
    void ShowPage(int page);
    // The user's lock command, with what the password box holds (a copy: the box is emptied while
    // the command runs); a tool's pending password request gives way to it.
    void btnPLockClick(QString typed);
    // The password page's OK and Cancel, with what the password box holds.
    void btnOkAClick(QString typed);
    void btnCancelAClick();
    // Report, export and import ask for the password first.
    void AskForTool(int action);
    // A file without a master password has nothing to lock behind: its list is open.
    void UnlockWithoutPassword();

    // ---- Entries by id ----
    // False when no entry has the id (the record is left as it was). Raise StoreError when the
    // file is damaged; nothing is saved then.
    bool ReadEntry(int id, caBlock& entry);
    // The new entry's id, 0 when the file is read-only.
    int AppendEntry(caBlock entry);
    bool UpdateEntry(caBlock entry);
    bool DeleteEntry(int id);
    // One date attribute (such as "dtPing") of many entries, each found by its id, in one save;
    // nothing else of an entry changes. A check that ran while the file changed stamps only the
    // entries still there. False when the file is read-only; raises StoreError when it is damaged.
    bool WriteEntryDates(const char* attribute, const QVector<EntryDate>& dates);

    // ---- The lists ----
    // Reads the entry rows and the keyword rows anew.
    void LoadLists();
    // The filters and the direction of the entry list; each keeps its value for later loads.
    void SetSearchText(const QString& text);
    // A key in the search box: the entry rows for the text.
    void Search(const QString& text);
    void SetKeywordFilter(const QString& keyword);
    void SetShowDeleted(bool show);
    void SortEntries(bool ascending);
    // The entry list's header caption for a keyword filter and the number of rows it leaves.
    static QString ShowFilterCaption(const QString& keyword, int count);
    // The captions of the entry list and the keyword list as the last reads left them.
    QString FilterCaption() const;
    QString KeywordsCaption() const;
    // Writes the admin block and saves the file.
    void SaveLists();

    // ---- Busy ----
    // True while a command that runs a nested event loop (a log-on) is under way: other commands
    // must wait for it.
    bool Busy() const { return m_busy > 0; }
    // Marks the session busy for its life: a command that runs a nested event loop is under way.
    class BusyScope
    {
    public:
        explicit BusyScope(Session& session);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        Session& m_session;
    };

    // ---- Log-on ----
    // Runs the log-on of the entry; its notices are raised in the order they happened.
    LogonOutcome LogonEntry(int id, bool submit, LogonRoad::Waits waits = LogonRoad::RibbonWaits);

signals:
    void CaptionChanged(const QString& caption);
    void ReadOnlyNoticeChanged(const QString& text);
    // Whether a data file is open; the window's lists are empty after it.
    void FileStateChanged(bool open);
    void PageChanged(int page);
    // The locked state changed: the indicator shows it.
    void LockIndicatorChanged(bool locked);
    // The commands by their object names are enabled or not by the file and lock rules.
    void CommandsEnabled(const QStringList& names, bool enabled);
    void TrayOpenAndLockShown();
    void PasswordCleared();
    void InfoChanged(const QString& text);
    // The password box is to take the focus; onlyWhenShown: not while the window is hidden.
    void PasswordFocusRequested(bool onlyWhenShown);
    void HideToTrayRequested();
    // The lock command has left the list locked: whatever the unlocked list offered is put away.
    void LockedDown();
    // The report, export or import tool may run: its password was accepted.
    void PendingToolAccepted(int action);
    // A refused password of an opened file put the previous file back.
    void PreviousFileRestored();
    void RowsChanged();
    void KeywordRowsChanged();
    void ListsCleared();
    void NoticeRaised(const Notice& notice);
    void BusyChanged(bool busy);

private:
    void SetReadOnlyPanel(const QString& text) override;
    void LockCommand(QString typed);
    void ShowPasswordPage();
    // Whether a refused password of an opened file has a previous file to go back to.
    bool PreviousFileIsThere() const;
    void RestorePreviousFile();
    void SetLockedCommandsEnabled(bool enabled);

    EntryStore m_store;
    EntryLists m_lists;
    MainSettings m_settings;
    LogonRoad m_logon;
    bool m_locked = true;
    int m_pendingAction = paNone;
    bool m_startMinimized = false;
    bool m_firstShow = true;
    int m_page = pgList;
    QString m_readOnlyNotice;
    int m_busy = 0;

    // The open file before Open, put back when the opened file's password is refused and it is
    // still there to go back to.
    struct PreviousFile
    {
        QString path;
        QString masterPassword;
        QString admin[3];
        QString readOnlyNotice;
    } m_previous;
};
