// The traces the program's browser (Chromium) keeps in its profile folder: cookies, visited
// addresses and the disk cache. While the browser runs, its cookies are read and deleted through
// the DevTools protocol (its cookie database is written only from time to time, and locked), its
// history is read from a copy of its database, and its cache is emptied through the protocol; while
// it does not run, the databases and cache files are read and changed in place.
#pragma once

#include "platform/browser/BrowserHistory.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <utility>

class ChromiumBrowser;

struct ChromiumCookie
{
    QString host; // as the browser keeps it: "example.org", or ".example.org" for a whole domain
    QString path;
    QString name;

    // The text that a selected cookie's name is looked for in: host and path.
    QString SourceName() const { return host + path; }
};

struct ChromiumCacheEntry
{
    QString url;  // the address the entry was fetched from
    QString file; // the cache file that holds it
};

class ChromiumProfile
{
public:
    // browser: the program's browser on that profile, when it has one; it may have ended.
    ChromiumProfile(const QString& profileFolder, ChromiumBrowser* browser);

    QString ProfileFolder() const { return m_folder; }
    bool Running() const;
    // "Chromium" followed by the browser's version, as the lists show it; "Chromium" alone when
    // the profile never ran a browser.
    QString BrowserText() const;

    // In the order the browser keeps them. Empty, with *error, when they cannot be read; a
    // profile without cookies gives no error.
    QList<ChromiumCookie> Cookies(QString* error = nullptr) const;
    QList<BrowserHistoryItem> History(QString* error = nullptr) const;
    // Ordered by cache file name.
    QList<ChromiumCacheEntry> CacheEntries() const;

    // Deletes the cookies for which which() holds. False, with *error, when the browser or the
    // database refused.
    bool DeleteCookies(const std::function<bool(const ChromiumCookie&)>& which, QString* error = nullptr);
    // Deletes every visited address. The browser keeps its history database locked while it runs
    // and offers no call to change it: then nothing is deleted and *error says so.
    bool ClearHistory(QString* error = nullptr);
    bool ClearCache(QString* error = nullptr);

private:
    QString cookieDatabase() const;
    // Runs a command in a session of one of the browser's windows.
    bool callInWindow(const QList<std::pair<QString, QJsonObject>>& commands, QString* error) const;

    QString m_folder;
    QPointer<ChromiumBrowser> m_browser;
};
