/*
 * Reads the visited-address table of a browser profile's SQLite history. The file is copied, along
 * with any journal, into a temporary folder, and the copy is opened through a uniquely named Qt
 * SQL connection that is removed after the read. Browser timestamps become UTC QDateTime values by
 * shifting them from the 1601 epoch to the Unix epoch.
 */
#include "platform/browser/BrowserHistory.h"

#include <QAtomicInteger>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Milliseconds from 1601-01-01 to 1970-01-01.
constexpr qint64 BrowserEpochOffsetMs = 11644473600000LL;

QList<BrowserHistoryItem> readDatabase(const QString& path, QString* error)
{
    // The atomic counter gives each call its own connection name, so reads on different threads
    // never share an entry in Qt's process-wide connection registry.
    static QAtomicInteger<int> connections;
    const QString connection =
        QStringLiteral("quillaby-browser-history-%1").arg(connections.fetchAndAddRelaxed(1));
    QList<BrowserHistoryItem> items;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(path);
        if (!database.open()) {
            if (error)
                *error = database.lastError().text();
        } else {
            QSqlQuery query(database);
            if (!query.exec(QStringLiteral(
                    "SELECT url, title, visit_count, last_visit_time FROM urls ORDER BY id"))) {
                if (error)
                    *error = query.lastError().text();
            }
            // After a failed exec, next() returns false, so a failed query yields an empty list
            // with error set.
            while (query.next()) {
                items.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toInt(),
                              BrowserTimeToDateTime(query.value(3).toLongLong())});
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return items;
}

} // namespace

QDateTime BrowserTimeToDateTime(qint64 microseconds)
{
    // Zero means never, and negative values are treated the same way: both give an invalid
    // QDateTime.
    if (microseconds <= 0)
        return {};
    // Integer division drops the sub-millisecond part. For example, 11644473600000000 µs becomes
    // 11644473600000 ms, which minus the offset is 0, that is 1970-01-01 00:00 UTC.
    return QDateTime::fromMSecsSinceEpoch(microseconds / 1000 - BrowserEpochOffsetMs, Qt::UTC);
}

QList<BrowserHistoryItem> ReadBrowserHistory(const QString& profileFolder, QString* error)
{
    if (error)
        error->clear();
    const QString history = profileFolder + QStringLiteral("/Default/History");
    if (!QFile::exists(history)) {
        if (error)
            *error = QStringLiteral("The browser has no history yet.");
        return {};
    }
    // QTemporaryDir removes the folder and the copies when this function returns, which is after
    // readDatabase has closed and removed its connection.
    QTemporaryDir copyFolder;
    const QString copy = copyFolder.filePath(QStringLiteral("History"));
    if (!copyFolder.isValid() || !QFile::copy(history, copy)) {
        if (error)
            *error = QStringLiteral("The browser's history could not be copied.");
        return {};
    }
    // An unfinished write leaves a journal beside the file; with it, the copy opens as it was
    // before that write.
    const QString journal = history + QStringLiteral("-journal");
    // A failed journal copy is ignored, and the copy is read without it.
    if (QFile::exists(journal))
        QFile::copy(journal, copy + QStringLiteral("-journal"));
    return readDatabase(copy, error);
}
