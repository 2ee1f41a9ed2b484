// What the privacy dialog lists and clears, without its window: the program's browser (cookies,
// history, cache), Netscape Navigator's cookie and history files, and the desktop's recently used
// documents. Each list comes with the failures met while making it, for the window to show.
#pragma once

#include "tools/privacy/ChromiumProfile.h"
#include "tools/privacy/NetscapeFiles.h"
#include "tools/privacy/PrivacyText.h"

#include <QStringList>
#include <QTimeZone>

class ChromiumBrowser;
class UserRegistry;

// Where the traces are.
struct PrivacySources
{
    QString browserProfile;             // the program's browser profile folder
    ChromiumBrowser* browser = nullptr; // the program's browser, when one was started
    QString recentFolder;               // the folder of "recently-used.xbel"
    QString home;                       // the user's home, where Netscape's files must lie
    QString registryFile;               // the registry stand-in; empty: the program's own
    QTimeZone zone = QTimeZone::systemTimeZone();
};

// The sources of the running program: its browser's profile (and the browser, when it runs) and
// the user's folders.
PrivacySources ProgramPrivacySources(ChromiumBrowser* browser, const QString& browserProfile);

struct PrivacyList
{
    PrivacyRows rows;
    QStringList errors; // what went wrong, in order; the rows made before stay
};

class PrivacyCleaner
{
public:
    // Reads what the lists need to know of the installed browsers.
    explicit PrivacyCleaner(const PrivacySources& sources);

    const NetscapeInstall& Netscape() const { return m_netscape; }
    // "Chromium" + version: the Browser column of the browser's rows.
    QString BrowserText() const { return m_browserText; }

    // The browser's cookies sorted by Domain, then Netscape's in file order.
    PrivacyList CookieList() const;
    // The browser's visited addresses sorted by URL, then Netscape's in file order.
    PrivacyList HistoryList() const;
    PrivacyList TempList() const;
    PrivacyList RecentList() const;

    // Each returns what went wrong; empty when it worked.
    QStringList ClearIECookies();
    QStringList ClearNetscapeCookies();
    // Deletes the browser's cookies whose host and path contain domain; Netscape's file is not
    // touched. An empty domain deletes nothing.
    QStringList ClearSelectedCookie(const QString& domain);
    QStringList ClearIEHistory();
    QStringList ClearNetscapeHistory();
    QStringList ClearTempFiles();
    QStringList ClearRecentDocs();

private:
    // The path of a Netscape profile file; empty when the browser is not there or the file may
    // not be touched (the reason then goes to errors).
    QString netscapeFile(const QString& name, QStringList& errors) const;

    PrivacySources m_sources;
    ChromiumProfile m_profile;
    NetscapeInstall m_netscape;
    QString m_browserText;
};
