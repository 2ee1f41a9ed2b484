#include "main/ToolCommands.h"

#include "app/Session.h"
#include "main/CommandActions.h"
#include "main/TcsPasswordGenerate.h"
#include "main/tray/TrayAndHotKeys.h"
#include "platform/WindowHelpers.h"
#include "toolkit/AboutBox.h"
#include "toolkit/HelpLauncher.h"
#include "toolkit/TxwbCoreHelpUpdate.h"
#include "tools/options/TcsToolsOptions.h"
#include "tools/reports/TcsToolsReport.h"
#include "tools/screenshot/TcsToolsFlash.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace {

const QString kMakerSite = QStringLiteral("https://www.morvenne.com");

void btnHHelpClick()
{
    for (int i = 0; i < 4; ++i)
        FlushKeyMessages();
    ShowHelpTopic(QStringLiteral("quick-start"));
}

void btnHSaverClick()
{
    QProcess::startDetached(QStringLiteral("xdg-screensaver"), {QStringLiteral("activate")});
}

void btnOGenerateClick()
{
    ShowPasswordGenerator();
    FlushKeyMessages();
    FlushKeyMessages();
}

} // namespace

ToolCommands::ToolCommands(Session& session, TrayAndHotKeys& hotKeys, QObject* parent)
    : QObject(parent), m_session(session), m_hotKeys(hotKeys)
{
    connect(&m_session, &Session::PendingToolAccepted, this, &ToolCommands::RunPendingTool);
}

void ToolCommands::Bind(CommandActions& commands)
{
    const auto open = [&commands](const char* name, const QString& address) {
        commands.Bind(QLatin1String(name), [address] { QDesktopServices::openUrl(QUrl(address)); });
    };
    commands.Bind(QStringLiteral("btnGeneral"), [this] { btnGeneralClick(); });
    commands.Bind(QStringLiteral("btnReport"), [this] { btnReportClick(); });
    commands.Bind(QStringLiteral("btnHHelp"), btnHHelpClick);
    commands.Bind(QStringLiteral("btnHSaver"), btnHSaverClick);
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
    const OptionsValues before =
        OptionsFromSettings(m_session.Settings(), m_hotKeys.HotKey(), m_hotKeys.HotKeyAdd());
    if (const std::optional<OptionsValues> after = ShowOptions(before)) {
        ApplyOptionsToSettings(*after, m_session.Settings());
        m_hotKeys.SetHotKeyValues(after->HotKey, after->HotKeyAdd);
    }
    m_hotKeys.RegisterHotKeys(false);
    m_hotKeys.RegisterHotKeys(true);
}

void ToolCommands::btnReportClick()
{
    FlushKeyMessages();
    FlushKeyMessages();
    m_session.AskForTool(paReport);
}

void ToolCommands::RunPendingTool(int action)
{
    if (action == paReport)
        ShowReports(m_session);
}
