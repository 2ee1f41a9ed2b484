/*
 * Copies option values between the main window's settings and the dialog's single value. It also
 * erases the tools' recently-used sections from the settings file.
 */
#include "tools/options/OptionsValues.h"

#include "platform/IniFile.h"
#include "store/Settings.h"

OptionsValues OptionsFromSettings(const MainSettings& settings, int hotKey, int hotKeyAdd)
{
    OptionsValues values;
    values.StartMinimized = settings.StartMinimized;
    // The setting is named MinimizeAfterLogon, and the dialog's value MinimizeAfterLaunch.
    values.MinimizeAfterLaunch = settings.MinimizeAfterLogon;
    values.DontTrack = settings.DontTrack;
    values.HotKey = hotKey;
    values.HotKeyAdd = hotKeyAdd;
    values.UseExternal = settings.UseExternalExplorer;
    values.ExtExe = settings.ExplorerExe;
    values.ExtParams = settings.ExplorerParams;
    return values;
}

void ApplyOptionsToSettings(const OptionsValues& values, MainSettings& settings)
{
    settings.StartMinimized = values.StartMinimized;
    settings.MinimizeAfterLogon = values.MinimizeAfterLaunch;
    settings.DontTrack = values.DontTrack;
    settings.UseExternalExplorer = values.UseExternal;
    settings.ExplorerExe = values.ExtExe;
    settings.ExplorerParams = values.ExtParams;
}

bool ClearMRUSections(const QString& iniPath)
{
    IniFile options(iniPath);
    bool erased = true;
    for (const char* section : {"Export", "Import", "Backup", "Restore"})
        erased = options.EraseSection(QString::fromLatin1(section)) && erased;
    return erased;
}
