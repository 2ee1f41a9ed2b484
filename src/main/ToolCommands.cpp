#include "main/ToolCommands.h"

#include "main/CommandActions.h"
#include "main/TcsPasswordGenerate.h"
#include "platform/WindowHelpers.h"
#include "toolkit/AboutBox.h"
#include "toolkit/HelpLauncher.h"
#include "toolkit/TxwbCoreHelpUpdate.h"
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

namespace ToolCommands {

void Bind(CommandActions& commands)
{
    const auto open = [&commands](const char* name, const QString& address) {
        commands.Bind(QLatin1String(name), [address] { QDesktopServices::openUrl(QUrl(address)); });
    };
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

} // namespace ToolCommands
