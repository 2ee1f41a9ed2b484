/*
 * Connects the main window's tool and help command names to the code that runs them. Bind
 * registers a handler per name with CommandActions, and most handlers open a dialog directly.
 * Report, export and import take a detour: AskForTool asks the Session for the master password,
 * and the Session's PendingToolAccepted signal, connected in the constructor, brings the action
 * code to RunPendingTool, which opens the matching tool. The entry checks need an open, unlocked
 * data file and read the lists again afterwards.
 */
#include "main/ToolCommands.h"

#include "app/Session.h"
#include "logon/BrowserAccess.h"
#include "main/CommandActions.h"
#include "main/DesktopPrograms.h"
#include "main/EntryListView.h"
#include "main/TcsPasswordGenerate.h"
#include "main/tray/TrayAndHotKeys.h"
#include "platform/WindowHelpers.h"
#include "store/Settings.h"
#include "toolkit/AboutBox.h"
#include "toolkit/HelpLauncher.h"
#include "toolkit/TxwbCoreHelpUpdate.h"
#include "tools/backup/TcsToolsBackup.h"
#include "tools/deadlinks/TcsToolsDead.h"
#include "tools/duplicates/TcsToolsDuplicates.h"
#include "tools/export/TcsToolsExport.h"
#include "tools/options/TcsToolsOptions.h"
#include "tools/ping/TcsToolsPing.h"
#include "tools/privacy/TcsPrivacy.h"
#include "tools/reports/TcsToolsReport.h"
#include "tools/restore/TcsToolsRestore.h"
#include "tools/screenshot/TcsToolsFlash.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

// Base address of the maker's site; the help links bound below append their own paths to it.
const QString kMakerSite = QStringLiteral("https://www.morvenne.com");

void btnHHelpClick()
{
    for (int i = 0; i < 4; ++i)
        FlushKeyMessages();
    ShowHelpTopic(QStringLiteral("quick-start"));
}

void btnOGenerateClick()
{
    ShowPasswordGenerator();
    FlushKeyMessages();
    FlushKeyMessages();
}

} // namespace

ToolCommands::ToolCommands(Session& session, MainView& view, TrayAndHotKeys& hotKeys,
                           DesktopPrograms& programs, QObject* parent)
    : QObject(parent), m_session(session), m_view(view), m_hotKeys(hotKeys), m_programs(programs)
{
    // Report, export and import open only through this connection, once the session has accepted
    // the password asked for by AskForTool.
    connect(&m_session, &Session::PendingToolAccepted, this, &ToolCommands::RunPendingTool);
}

void ToolCommands::Bind(CommandActions& commands)
{
    // Binds a name to opening a fixed address with the desktop's default handler; the address is
    // captured by value, so the bound action keeps no reference to this call's locals.
    const auto open = [&commands](const char* name, const QString& address) {
        commands.Bind(QLatin1String(name), [address] { QDesktopServices::openUrl(QUrl(address)); });
    };
    commands.Bind(QStringLiteral("btnGeneral"), [this] { btnGeneralClick(); });
    commands.Bind(QStringLiteral("btnReport"), [this] { AskForTool(paReport); });
    commands.Bind(QStringLiteral("btnDExport"), [this] { AskForTool(paExport); });
    commands.Bind(QStringLiteral("btnDImport"), [this] { AskForTool(paImport); });
    commands.Bind(QStringLiteral("btnDBackup"), [this] { btnDBackupClick(); });
    commands.Bind(QStringLiteral("btnDRestore"), [this] { btnDRestoreClick(); });
    commands.Bind(QStringLiteral("btnPing"), [this] { RunEntryCheck(ShowPing); });
    commands.Bind(QStringLiteral("btnCheck"), [this] { RunEntryCheck(ShowDeadLinkCheck); });
    commands.Bind(QStringLiteral("btnCheckDuplicates"), [this] { RunEntryCheck(ShowDuplicateCheck); });
    commands.Bind(QStringLiteral("btnPrivacy"), [this] { btnPrivacyClick(); });
    commands.Bind(QStringLiteral("btnHHelp"), btnHHelpClick);
    // The desktop's launcher starts whichever screensaver the desktop has, and says by its exit
    // code when there is none.
    commands.Bind(QStringLiteral("btnHSaver"), [this] {
        m_programs.Start(DesktopPrograms::Screensaver,
                         {QStringLiteral("xdg-screensaver"), {QStringLiteral("activate")}, {}, true});
    });
    commands.Bind(QStringLiteral("btnOGenerate"), btnOGenerateClick);
    commands.Bind(QStringLiteral("btnFlash"), [] { ShowCaptureFlash(); });
    commands.Bind(QStringLiteral("btnHAbout"), [] { ShowAbout(); });
    commands.Bind(QStringLiteral("btnHUpdate"), [] { ShowUpdateCheck(); });
    open("btnHMorvenne2", kMakerSite + QStringLiteral("/?src=QVK"));
    open("btnHMorvenne3", kMakerSite + QStringLiteral("/vbulletin/?src=QVK"));
    open("btnHTutorials", kMakerSite + QStringLiteral("/help/?scr=qb"));
}

void ToolCommands::btnGeneralClick()
{
    FlushKeyMessages();
    FlushKeyMessages();
    // The dialog starts from the stored settings plus the hot keys currently held by the tray
    // object.
    const OptionsValues before =
        OptionsFromSettings(m_session.Settings(), m_hotKeys.HotKey(), m_hotKeys.HotKeyAdd());
    // An empty result leaves settings and hot key values as they were; a returned value is written
    // to the settings and to the hot keys before they are registered again.
    if (const std::optional<OptionsValues> after = ShowOptions(before)) {
        ApplyOptionsToSettings(*after, m_session.Settings());
        m_hotKeys.SetHotKeyValues(after->HotKey, after->HotKeyAdd);
    }
    // Called with false and then true on every path, including a cancelled dialog.
    m_hotKeys.RegisterHotKeys(false);
    m_hotKeys.RegisterHotKeys(true);
}

void ToolCommands::AskForTool(int action)
{
    FlushKeyMessages();
    FlushKeyMessages();
    m_session.AskForTool(action);
}

void ToolCommands::RunPendingTool(int action)
{
    // Action codes other than the three tool codes are ignored.
    switch (action) {
    case paReport:
        ShowReports(m_session);
        break;
    case paExport:
        ShowExport(m_session, GetOptionsIniPath());
        break;
    case paImport:
        // The import receives m_importKept, which outlives each opening, so its kept values carry
        // over to the next import during this run.
        ShowImport(m_session, m_importKept, GetOptionsIniPath());
        break;
    default:
        break;
    }
}

void ToolCommands::RunEntryCheck(void (*show)(Session&))
{
    // With no data file open, or with the session locked, the command does nothing and the lists
    // are not reloaded.
    if (!m_session.FileOpen() || m_session.Locked())
        return;
    show(m_session);
    m_view.LoadLists();
}

void ToolCommands::btnDBackupClick()
{
    FlushKeyMessages();
    FlushKeyMessages();
    ShowBackup(m_session.DataFile(), GetOptionsIniPath());
}

void ToolCommands::btnDRestoreClick()
{
    // The restore reads the lists again itself, or asks for the password of a data file it put
    // in place of the open one.
    ShowRestore(m_session, m_session.DataFile(), GetOptionsIniPath());
}

void ToolCommands::btnPrivacyClick()
{
    BrowserAccess& browsers = BrowserAccess::Instance();
    // The privacy dialog gets the browser chosen in the shared browser access object and the
    // profile folder derived from that browser's launch options.
    ShowPrivacy(browsers.Browser(), ChromiumBrowser::ProfileFolderOf(browsers.LaunchOptions()));
}
