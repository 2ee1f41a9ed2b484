// The addresses the browser has visited, read from its profile.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

struct BrowserHistoryItem
{
    QString url;
    QString title;
    int visitCount = 0;
    QDateTime lastVisit; // in UTC; invalid when the browser recorded none
};

// Reads the profile's history database (profileFolder + "/Default/History"). The browser keeps
// that file locked while it runs, so a copy in a temporary folder is read. An empty list, with
// error set, when there is no history or it cannot be read.
QList<BrowserHistoryItem> ReadBrowserHistory(const QString& profileFolder, QString* error = nullptr);

// The browser counts microseconds since 1601-01-01 UTC; 0 means never.
QDateTime BrowserTimeToDateTime(qint64 microseconds);
