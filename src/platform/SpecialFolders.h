// The user's well-known folders, taken from the desktop's (XDG) folders. The environment variable
// QUILLABY_HOME, when set, moves every one of them below that folder, so that a test or a portable
// set-up never reaches the real home of the user.
#pragma once

#include <QString>

enum class SpecialFolder
{
    AppData,       // the user's configuration folder (~/.config); the program's folder lies below it
    AppConfig,     // the program's own configuration folder (~/.config/Quillaby)
    LocalAppData,  // the user's data folder (~/.local/share)
    Documents,     // the user's documents folder
    Desktop,       // the user's desktop folder
    Favorites,     // a folder of Internet shortcut files, our own
    Startup,       // programs started at log-in (~/.config/autostart)
    Recent,        // the folder that holds the desktop's list of recently used files (see below)
    Cookies,       // our own, see SpecialFolders.cpp
    History,       // our own, see SpecialFolders.cpp
    InternetCache, // our own, see SpecialFolders.cpp
    Programs,      // the user's application menu entries (~/.local/share/applications)
    Temp,          // the folder for temporary files
    Home           // the user's home folder, for which a path's leading "~/" stands
};

// The absolute path of a folder, without a trailing "/"; empty when the system cannot give it.
// Folders are not created here.
//
// Recent: the desktop keeps its recently used files as one list, the file "recently-used.xbel" in
// this folder, rather than one shortcut file per document; callers read or change that file and
// never treat the other files of the folder as entries of the list.
QString SpecialFolderPath(SpecialFolder folder);

// path + "/" unless path is empty or already ends in "/".
QString AddTrailingSlash(const QString& path);
