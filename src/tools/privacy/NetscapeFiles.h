// The Netscape Navigator side of the privacy lists: whether the browser is there, its profile
// folder from "profiles.ini", and its cookie file "cookies.txt" (the tab-separated Netscape cookie
// format, "#HttpOnly_" lines included), read and cleared. Its profile folder must lie inside the
// user's home: nothing outside it is read, rewritten or deleted.
#pragma once

#include "tools/privacy/PrivacyText.h"

#include <QString>

class UserRegistry;

struct NetscapeInstall
{
    QString version;     // the registry's "CurrentVersion"; empty when missing
    QString profileRoot; // the folder that holds "profiles.ini"
    QString home;        // the user's home; every file worked on lies inside it
    bool present = false;

    // "Netscape navigator" followed by the version, the Browser column of its rows.
    QString BrowserText() const;
};

// The folder the browser keeps its profiles in: ".netscape/navigator" in the user's home.
QString NetscapeProfileRoot(const QString& home);

// Present when the registry names a version or, for that version, the program ("PathToExe" under
// "Software\Mozilla\Netscape Navigator\<version>\Main"), or when the profile folder holds a
// "profiles.ini".
NetscapeInstall ReadNetscapeInstall(const UserRegistry& registry, const QString& home);

// The first profile's folder: "Path" of the section "Profile0" of the root's "profiles.ini",
// below the root when "IsRelative" is 1 and as it stands otherwise. Empty, with *error, when
// there is no such profile or the folder lies outside the user's home.
QString NetscapeProfileDir(const NetscapeInstall& install, QString* error = nullptr);

// The path of a file of the profile, or empty (with *error) when the profile cannot be had or the
// file (or the link it is) leads outside the user's home.
QString NetscapeProfileFile(const NetscapeInstall& install, const QString& name, QString* error = nullptr);

// Whether a line of a cookie file holds a cookie: not empty or blank, and not a comment unless
// it is an "#HttpOnly_" cookie.
bool IsNetscapeCookieLine(const QString& line);

// One row per cookie line, in file order: Domain (the line's first field without its
// "#HttpOnly_" mark), Domain 2 (the same) and the browser text. A missing file gives no rows.
PrivacyRows ReadNetscapeCookies(const QString& path, const QString& browserText);

// Removes every cookie line; the comments and empty lines stay as they were, byte for byte with
// their line ends. The file is replaced atomically, and only when a line was removed. False, with
// *error, when it could not be read or written; a missing file is no error.
bool ClearNetscapeCookieFile(const QString& path, QString* error = nullptr);
