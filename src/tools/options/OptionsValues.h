// The eight values the "Options" dialog edits for the main window, handed in and given back as one
// value, and the settings they are kept in.
#pragma once

#include <QString>

struct MainSettings;

struct OptionsValues
{
    bool StartMinimized = false;
    bool MinimizeAfterLaunch = false;
    bool DontTrack = false;
    // Shortcut values: a virtual-key code in the low byte, the modifier flags above it.
    int HotKey = 0;
    int HotKeyAdd = 0;
    bool UseExternal = false;
    QString ExtExe;
    // "%1" stands for the folder passed.
    QString ExtParams;

    bool operator==(const OptionsValues&) const = default;
};

// The values as the main window's settings and hot keys hold them.
OptionsValues OptionsFromSettings(const MainSettings& settings, int hotKey, int hotKeyAdd);
// Puts the values other than the hot keys (which the window registers and keeps itself) into the
// settings.
void ApplyOptionsToSettings(const OptionsValues& values, MainSettings& settings);

// Erases the recently-used lists of the export, import, backup and restore tools from the
// settings file; the other sections stay. False when the file could not be written.
bool ClearMRUSections(const QString& iniPath);
