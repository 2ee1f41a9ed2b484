/*
 * Carries out the entry commands against the session's store and the list view. Most handlers
 * first refuse a locked list, a closed file or a running edit guard, then read the entry by id
 * through ReadEntry or ReadSelectedEntry, run a dialog through one of three replaceable function
 * members, and write the block back with ReadWriteXMLBlock. The Read, New and Deleted flags set
 * just before that write choose between a read, an update, a new entry or a deletion. Afterwards
 * the list is reloaded or one row is updated in place. Bind must run before the named commands
 * reach any handler.
 */
#include "main/EntryCommands.h"

#include "app/Session.h"
#include "main/CommandActions.h"
#include "main/EntryListView.h"
#include "main/TcsNewMasterPass.h"
#include "main/TcsRename.h"
#include "main/editor/TcsEditDetail.h"
#include "platform/WindowHelpers.h"
#include "store/Settings.h"
#include "toolkit/DialogService.h"
#include "tools/mail/TcsToolsSendMail.h"
#include "tools/screenshot/TcsToolsScreenShot.h"

// The default dialogs capture this and the dialog owner. The starter captures `programs` by
// reference, so that object must outlive these commands.
EntryCommands::EntryCommands(Session& session, EntryListView& list, QWidget* dialogOwner,
                             DesktopPrograms& programs, QObject* parent)
    : QObject(parent), m_session(session), m_list(list), m_dialogOwner(dialogOwner)
{
    m_editEntryDialog = [this](caBlock& entry, const QStringList& keywords, bool mode) {
        return EditEntry(m_session.Store(), entry, keywords, mode, m_dialogOwner);
    };
    m_renameDialog = [this](QString& name, QString& keywords, const QStringList& keywordList) {
        return ShowRenameDialog(name, keywords, m_dialogOwner, keywordList);
    };
    m_startProgram = [&programs](DesktopPrograms::Program program, const ShellRequest& request) {
        programs.Start(program, LaunchCommandFor(request));
    };
}

void EntryCommands::Bind(CommandActions& commands)
{
    // Wraps a no-argument member function in a lambda under its command name; the three commands
    // with a fixed argument are bound separately below.
    const auto bind = [&](const char* name, void (EntryCommands::*handler)()) {
        commands.Bind(QLatin1String(name), [this, handler] { (this->*handler)(); });
    };
    bind("btnPEdit", &EntryCommands::btnPEditClick);
    bind("btnPDel", &EntryCommands::btnPDelClick);
    bind("btnCopy", &EntryCommands::btnCopyClick);
    bind("mnuPmRename", &EntryCommands::mnuPmRenameClick);
    bind("btnEExp", &EntryCommands::btnEExpClick);
    bind("btnECmd", &EntryCommands::btnECmdClick);
    bind("btnScreenshot", &EntryCommands::btnScreenshotClick);
    bind("btnMail", &EntryCommands::btnMailClick);
    bind("btnOptionPass", &EntryCommands::btnOptionPassClick);
    // Logon and Logon-and-Submit share one handler, told apart only by the submit flag.
    commands.Bind(QStringLiteral("btnPAddA"), [this] { btnPAddAClick(false); });
    commands.Bind(QStringLiteral("btnPLogon"), [this] { btnPLogonClick(false); });
    commands.Bind(QStringLiteral("btnPLogonSubmit"), [this] { btnPLogonClick(true); });
}

// Each setter replaces the default the constructor built; later commands call the new function.
void EntryCommands::SetEditEntryDialog(std::function<bool(caBlock&, const QStringList&, bool)> dialog)
{
    m_editEntryDialog = std::move(dialog);
}

void EntryCommands::SetRenameDialog(std::function<bool(QString&, QString&, const QStringList&)> dialog)
{
    m_renameDialog = std::move(dialog);
}

void EntryCommands::SetStartProgram(std::function<void(DesktopPrograms::Program, const ShellRequest&)> start)
{
    m_startProgram = std::move(start);
}

// Read = 1 with NodeIndex asks the store for the block with that id. On failure the list is
// reloaded, so the vanished row disappears from the grid.
bool EntryCommands::ReadEntry(int id, caBlock& entry)
{
    entry.Read = 1;
    entry.NodeIndex = id;
    if (m_session.Store().ReadWriteXMLBlock(entry))
        return true;
    ShowInfo(QString(), QStringLiteral("The selected entry no longer exists; nothing was changed."),
             QString());
    m_list.LoadLists();
    return false;
}

bool EntryCommands::ReadSelectedEntry(caBlock& entry)
{
    // The view gives 0 when no row is current and selected, which is why id 0 never names an
    // entry.
    const int id = m_list.SelectedId();
    if (id == 0) {
        m_list.ShowSelectItemHint();
        return false;
    }
    return ReadEntry(id, entry);
}

void EntryCommands::btnPAddAClick(bool fromHotKey)
{
    if (!m_session.FileOpen() || m_session.Locked())
        return;
    const QStringList keywordList = m_list.KeywordRows();
    caBlock entry;
    InitBlock(entry);
    // A fresh record starts with Count 0 and New set, so the editor shows an empty entry.
    entry.Count = 0;
    entry.New = true;
    entry.Deleted = false;
    // A lock that came while the editor was open keeps its result out of the file.
    if (m_editEntryDialog(entry, keywordList, fromHotKey) && !m_session.Locked()) {
        // The flags are set again after the dialog, which received the entry by reference; Read =
        // 0 with New set writes it as a new block.
        entry.Read = 0;
        entry.New = true;
        entry.Deleted = false;
        m_session.Store().ReadWriteXMLBlock(entry);
        m_list.LoadLists();
    }
    m_list.ShowEntryRows();
    for (int i = 0; i < 3; ++i)
        FlushKeyMessages();
}

void EntryCommands::btnPEditClick()
{
    if (m_editGuard || !m_session.FileOpen() || m_session.Locked())
        return;
    // The row is taken before the dialog so the edited entry can replace that row in place.
    // CurrentRow gives -1 without a current index, which the row >= 0 check skips.
    const int row = m_list.CurrentRow();
    caBlock entry;
    InitBlock(entry);
    // Only an entry found by its id is edited; a row whose entry has gone says so.
    if (!ReadSelectedEntry(entry))
        return;
    entry.New = false;
    entry.Deleted = false;
    if (m_editEntryDialog(entry, m_list.KeywordRows(), true) && !m_session.Locked()) {
        entry.Read = 0;
        entry.New = false;
        entry.Deleted = false;
        if (m_session.Store().ReadWriteXMLBlock(entry) && row >= 0) {
            m_session.Lists().UpdateRow(row, entry);
            m_list.ShowEntryRow(row);
        }
    }
    // While EditButtonReleased is handled, the guard makes any edit, copy, rename, folder or
    // prompt command reached from it return at once.
    m_editGuard = true;
    emit EditButtonReleased();
    m_editGuard = false;
    // The edit may have changed the entry's keywords, so the keyword list is read again.
    m_session.Lists().ReadXMLKeywords(true);
    m_list.ShowKeywordRows();
}

void EntryCommands::btnPDelClick()
{
    if (!m_session.FileOpen() || m_session.Locked())
        return;
    // The ids are ordered from the last selected row to the first, e.g. rows 1 and 4 give the id
    // of row 4 first.
    const QList<int> ids = m_list.SelectedIdsFromLast();
    if (ids.isEmpty()) {
        m_list.ShowSelectItemHint();
        return;
    }
    // Only an answer of 1 deletes; the lists are reloaded whatever the answer.
    if (AskYesNo(QString(), QStringLiteral("Do you want to Remove link(s)?"), QString()) == 1) {
        for (int id : ids) {
            if (id < 0)
                continue;
            caBlock entry;
            // A delete needs only Deleted and NodeIndex set on an otherwise default block.
            entry.Deleted = true;
            entry.NodeIndex = id;
            m_session.Store().ReadWriteXMLBlock(entry);
        }
    }
    m_list.LoadLists();
}

void EntryCommands::btnCopyClick()
{
    if (m_editGuard || m_session.Locked())
        return;
    caBlock entry;
    if (!ReadSelectedEntry(entry))
        return;
    // The copy keeps every field but gains a suffix, e.g. "Mail" becomes "Mail_copy", and New
    // makes it a separate entry.
    entry.name += QStringLiteral("_copy");
    entry.Read = 0;
    entry.New = true;
    entry.Deleted = false;
    m_session.Store().ReadWriteXMLBlock(entry);
    m_list.LoadLists();
}

void EntryCommands::mnuPmRenameClick()
{
    if (m_editGuard || m_session.Locked() || !m_session.FileOpen())
        return;
    caBlock entry;
    if (!ReadSelectedEntry(entry))
        return;
    // The dialog edits the name and keywords in place; the block is written back only when it
    // returns true.
    if (m_renameDialog(entry.name, entry.keywords, m_list.KeywordRows())) {
        entry.Read = 0;
        entry.New = false;
        entry.Deleted = false;
        m_session.Store().ReadWriteXMLBlock(entry);
    }
    m_list.LoadLists();
}

void EntryCommands::btnEExpClick()
{
    if (m_editGuard || m_session.Locked())
        return;
    const MainSettings& settings = m_session.Settings();
    const int id = m_list.SelectedId();
    ShellRequest request;
    if (id == 0) {
        // Without a selection the explorer still opens, on the configured program or the documents
        // folder, and the hint is shown as well.
        request.file = settings.UseExternalExplorer ? settings.ExplorerExe : GetMyDocumentsPath();
        m_startProgram(DesktopPrograms::FileManager, request);
        m_list.ShowSelectItemHint();
        return;
    }
    caBlock entry;
    if (!ReadEntry(id, entry))
        return;
    const QString folder = EntryFolder(entry);
    request.workingFolder = folder;
    if (settings.UseExternalExplorer) {
        // An external explorer is given the folder through its configured parameters; otherwise
        // the folder itself is the file to open.
        request.file = settings.ExplorerExe;
        request.arguments = ExplorerArguments(settings.ExplorerParams, folder);
    } else {
        // The folder itself goes to the desktop's file manager.
        request.file = folder;
    }
    m_startProgram(DesktopPrograms::FileManager, request);
}

void EntryCommands::btnECmdClick()
{
    if (m_editGuard || m_session.Locked())
        return;
    const int id = m_list.SelectedId();
    ShellRequest request;
    // The prompt starts in the documents folder unless a row is selected; a vanished entry stops
    // the launch.
    request.file = QStringLiteral("x-terminal-emulator");
    request.workingFolder = GetMyDocumentsPath();
    if (id != 0) {
        caBlock entry;
        if (!ReadEntry(id, entry))
            return;
        request.workingFolder = EntryFolder(entry);
    }
    m_startProgram(DesktopPrograms::CommandPrompt, request);
}

void EntryCommands::btnPLogonClick(bool submit)
{
    // The log-on fills the entry's password into a page: not while the list is locked.
    if (m_session.Locked())
        return;
    const int id = m_list.SelectedId();
    if (id == 0) {
        m_list.ShowSelectItemHint();
        return;
    }
    m_session.LogonEntry(id, submit);
}

void EntryCommands::btnScreenshotClick()
{
    // The selected entry's address; a locked list gives none, and the dialog opens empty.
    QString url;
    // A locked list gives id 0, so no entry is read and the screenshot dialog gets an empty
    // address.
    if (const int id = m_session.Locked() ? 0 : m_list.SelectedId(); id != 0) {
        caBlock entry;
        if (!ReadEntry(id, entry))
            return;
        url = entry.website;
    }
    ShowScreenShot(url, GetOptionsIniPath());
}

void EntryCommands::btnMailClick()
{
    if (!m_session.FileOpen())
        return;
    caBlock entry;
    if (!ReadSelectedEntry(entry))
        return;
    ShowSendMail(entry.website);
}

void EntryCommands::btnOptionPassClick()
{
    // The master password is changed only from an unlocked list.
    if (m_session.Locked())
        return;
    FlushKeyMessages();
    FlushKeyMessages();
    EntryStore& store = m_session.Store();
    // The counts come from the session's current lists, and SaveLists runs after the dialog call.
    ShowPropertiesDialog(store.MasterPassword, store.AdminM2, store.AdminM3, store.AdminM4,
                         m_session.Lists().EntryCount(), m_session.Lists().DeletedCount(),
                         m_session.Lists().KeywordCount(), store.DataFile());
    m_session.SaveLists();
}
