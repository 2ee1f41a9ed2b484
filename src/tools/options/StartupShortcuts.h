// The program's launchers at the places the "Options" dialog offers: the desktop folder, the
// user's autostart folder and the system's autostart folder (which only the superuser may
// change). The Quick Launch place of other systems does not exist on a Linux desktop.
#pragma once

#include <QString>

enum class ShortcutPlace
{
    Desktop,
    QuickLaunch,
    UserStartup,
    CommonStartup
};

struct ShortcutFolders
{
    QString desktop;
    QString userStartup;
    QString commonStartup;
    // Whether the system's folder may be changed.
    bool administrator = false;
};

// The folders of this desktop: the desktop folder, ~/.config/autostart, the first system
// configuration folder's "autostart" (/etc/xdg/autostart), and whether the process runs as root.
ShortcutFolders DesktopShortcutFolders();

class StartupShortcuts
{
public:
    // Every launcher has this name.
    static const QString LinkName;

    StartupShortcuts(const QString& programPath, const ShortcutFolders& folders);

    // The place's folder; empty for Quick Launch.
    QString FolderOf(ShortcutPlace place) const;
    bool HasShortcut(ShortcutPlace place) const;
    // Whether its shortcut may be added or removed here at all.
    bool MayChange(ShortcutPlace place) const;

    // Writes the launcher (the folder is made when missing) and gives its path; empty, with
    // *error, when it could not be written.
    QString CreateShortcut(ShortcutPlace place, QString* error) const;
    // Removes the launcher; a launcher that is not there is no error.
    bool RemoveShortcut(ShortcutPlace place, QString* error) const;

private:
    QString linkPath(ShortcutPlace place) const;

    QString m_program;
    ShortcutFolders m_folders;
};
