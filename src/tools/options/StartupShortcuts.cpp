/*
 * Works out the folders for the program's launchers, then writes or deletes a launcher named
 * LinkName in them. DesktopShortcutFolders gathers the folders once. StartupShortcuts maps each
 * place to its folder, and MayChange guards both CreateShortcut and RemoveShortcut. So Quick
 * Launch, which has no folder, and the system autostart folder when not running as root are
 * refused before any file is touched.
 */
#include "tools/options/StartupShortcuts.h"

#include "platform/AtomicFile.h"
#include "platform/SpecialFolders.h"
#include "tools/options/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

const QString StartupShortcuts::LinkName = QStringLiteral("Quillaby.desktop");

ShortcutFolders DesktopShortcutFolders()
{
    ShortcutFolders folders;
    folders.desktop = SpecialFolderPath(SpecialFolder::Desktop);
    folders.userStartup = SpecialFolderPath(SpecialFolder::Startup);
    // Only the first colon-separated entry is used: "/etc/xdg:/usr/etc/xdg" gives "/etc/xdg". An
    // unset or empty variable falls back to /etc/xdg.
    QString systemConfig = qEnvironmentVariable("XDG_CONFIG_DIRS").section(QLatin1Char(':'), 0, 0);
    if (systemConfig.isEmpty())
        systemConfig = QStringLiteral("/etc/xdg");
    // cleanPath collapses a doubled slash, so "/etc/xdg/" plus "/autostart" gives
    // "/etc/xdg/autostart".
    folders.commonStartup = QDir::cleanPath(systemConfig + QStringLiteral("/autostart"));
    // Effective user id 0 is root, the only case in which MayChange allows the system folder.
    folders.administrator = ::geteuid() == 0;
    return folders;
}

StartupShortcuts::StartupShortcuts(const QString& programPath, const ShortcutFolders& folders)
    : m_program(programPath), m_folders(folders)
{
}

QString StartupShortcuts::FolderOf(ShortcutPlace place) const
{
    switch (place) {
    case ShortcutPlace::Desktop:
        return m_folders.desktop;
    case ShortcutPlace::UserStartup:
        return m_folders.userStartup;
    case ShortcutPlace::CommonStartup:
        return m_folders.commonStartup;
    case ShortcutPlace::QuickLaunch:
        break;
    }
    // Quick Launch and any unlisted value give an empty folder, and linkPath then gives an empty
    // path too.
    return {};
}

QString StartupShortcuts::linkPath(ShortcutPlace place) const
{
    const QString folder = FolderOf(place);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(LinkName);
}

bool StartupShortcuts::HasShortcut(ShortcutPlace place) const
{
    const QString path = linkPath(place);
    // isFile follows symbolic links, so a dangling link counts as no shortcut here.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool StartupShortcuts::MayChange(ShortcutPlace place) const
{
    switch (place) {
    case ShortcutPlace::QuickLaunch:
        return false;
    case ShortcutPlace::CommonStartup:
        return m_folders.administrator;
    default:
        return !FolderOf(place).isEmpty();
    }
}

QString StartupShortcuts::CreateShortcut(ShortcutPlace place, QString* error) const
{
    const QString path = linkPath(place);
    if (path.isEmpty() || !MayChange(place)) {
        *error = QStringLiteral("There is no folder for this shortcut on this desktop.");
        return {};
    }
    if (!QDir().mkpath(FolderOf(place))) {
        *error = QStringLiteral("The folder \"%1\" could not be created.").arg(FolderOf(place));
        return {};
    }
    DesktopEntry::Application application;
    application.name = QStringLiteral("Quillaby");
    application.comment = QStringLiteral("Bookmarks and log-ons behind a master password");
    // No field code is set, so this launcher starts the program without a file argument.
    application.program = m_program;
    AtomicWrite how;
    // A launcher on the desktop is started by the file manager, which asks for it to be executable.
    how.newFileMode = place == ShortcutPlace::Desktop ? 0755 : 0644;
    if (!ReplaceFileAtomically(path, DesktopEntry::ApplicationBytes(application), error, how))
        return {};
    return path;
}

bool StartupShortcuts::RemoveShortcut(ShortcutPlace place, QString* error) const
{
    const QString path = linkPath(place);
    if (path.isEmpty() || !MayChange(place)) {
        *error = QStringLiteral("There is no folder for this shortcut on this desktop.");
        return false;
    }
    QFile file(path);
    // exists() is false for a dangling symbolic link. The isSymLink check keeps such a link from
    // being taken as absent, so it is removed instead.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    if (!file.remove()) {
        *error = QStringLiteral("The shortcut \"%1\" could not be removed: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
