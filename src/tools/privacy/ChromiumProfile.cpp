/*
 * Reads and clears a Chromium profile's cookies, history and disk cache. Each call chooses between
 * the running browser's DevTools connection and the files under the profile folder's Default
 * directory. Running() decides which: it needs the browser object still alive, running and
 * connected. The cookie database is read through a temporary copy. Deletions open the real
 * databases and wrap every statement in one transaction, rolled back at the first failure.
 * Commands that must act on a page go through callInWindow, which attaches to the first page
 * target, runs them in order and detaches again.
 */
#include "tools/privacy/ChromiumProfile.h"

#include "platform/browser/CdpConnection.h"
#include "platform/browser/ChromiumBrowser.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// Every DevTools call waits at most ten seconds.
constexpr int CommandTimeoutMs = 10000;
// The first bytes of every entry file of the browser's "simple" disk cache.
constexpr quint64 CacheEntryMagic = 0xfcfb6d1ba7725c30ULL;
// Bytes read before the key: the magic value at offset 0 and the key's length at offset 12.
constexpr int CacheHeaderSize = 24;
// A key length of zero or above this marks the file as unusable, and it is passed over.
constexpr quint32 MaxCacheKeyLength = 64 * 1024;

void setError(QString* error, const QString& text)
{
    // A null error pointer lets callers ignore the text.
    if (error)
        *error = text;
}

// A database connection of its own for one piece of work, removed afterwards.
class Database
{
public:
    explicit Database(const QString& path)
    {
        // Gives every Database a connection name of its own, so that objects alive at the same
        // time never share or replace one another's connection.
        static QAtomicInteger<int> connections;
        m_name = QStringLiteral("quillaby-privacy-%1").arg(connections.fetchAndAddRelaxed(1));
        m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_database.setDatabaseName(path);
    }
    ~Database()
    {
        m_database.close();
        // The handle is dropped before removeDatabase, which warns while any QSqlDatabase still
        // refers to the connection.
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QSqlDatabase& get() { return m_database; }

private:
    QString m_name;
    QSqlDatabase m_database;
};

// The tables of the history database that hold visited addresses or what was learnt from them.
const char* const HistoryTables[] = {"visits",
                                     "visit_source",
                                     "keyword_search_terms",
                                     "segment_usage",
                                     "segments",
                                     "content_annotations",
                                     "context_annotations",
                                     "clusters_and_visits",
                                     "cluster_keywords",
                                     "cluster_visit_duplicates",
                                     "clusters",
                                     "visited_links",
                                     "urls"};

} // namespace

ChromiumProfile::ChromiumProfile(const QString& profileFolder, ChromiumBrowser* browser)
    : m_folder(profileFolder), m_browser(browser)
{
}

bool ChromiumProfile::Running() const
{
    // m_browser is a QPointer, so a browser object that has been destroyed counts as not running.
    return m_browser && m_browser->IsRunning() && m_browser->Connection();
}

QString ChromiumProfile::BrowserText() const
{
    QString version;
    // From a product text such as "Name/1.2.3", this takes "1.2.3".
    if (Running())
        version = m_browser->Product().section(QLatin1Char('/'), 1);
    // When the browser is not running or gives no version, up to 64 bytes of the profile's "Last
    // Version" file are used. If that file cannot be opened, only "Chromium" is returned.
    if (version.isEmpty()) {
        QFile lastVersion(m_folder + QStringLiteral("/Last Version"));
        if (lastVersion.open(QIODevice::ReadOnly))
            version = QString::fromUtf8(lastVersion.read(64)).trimmed();
    }
    // No separator is added: version "1.2.3" gives "Chromium1.2.3".
    return QStringLiteral("Chromium") + version;
}

QString ChromiumProfile::cookieDatabase() const
{
    // Newer browsers keep the cookies with the network service's other files.
    const QString network = m_folder + QStringLiteral("/Default/Network/Cookies");
    if (QFile::exists(network))
        return network;
    return m_folder + QStringLiteral("/Default/Cookies");
}

QList<ChromiumCookie> ChromiumProfile::Cookies(QString* error) const
{
    setError(error, QString());
    QList<ChromiumCookie> cookies;
    // While running, the cookies come from Storage.getCookies, and a missing field reads as an
    // empty string.
    if (Running()) {
        const CdpReply reply =
            m_browser->Connection()->Call(QStringLiteral("Storage.getCookies"), {}, {}, CommandTimeoutMs);
        if (!reply.ok) {
            setError(error, QStringLiteral("The browser did not give its cookies: %1").arg(reply.error));
            return cookies;
        }
        for (const QJsonValue& value : reply.result.value(QStringLiteral("cookies")).toArray()) {
            const QJsonObject cookie = value.toObject();
            cookies.append({cookie.value(QStringLiteral("domain")).toString(),
                            cookie.value(QStringLiteral("path")).toString(),
                            cookie.value(QStringLiteral("name")).toString()});
        }
        return cookies;
    }
    const QString source = cookieDatabase();
    if (!QFile::exists(source))
        return cookies;
    // Read from a copy, so that a browser starting meanwhile finds its database as it left it.
    QTemporaryDir copyFolder;
    const QString copy = copyFolder.filePath(QStringLiteral("Cookies"));
    if (!copyFolder.isValid() || !QFile::copy(source, copy)) {
        setError(error, QStringLiteral("The browser's cookies could not be copied."));
        return cookies;
    }
    // A failed copy of the journal is not reported; the copy is then read without it.
    if (QFile::exists(source + QStringLiteral("-journal")))
        QFile::copy(source + QStringLiteral("-journal"), copy + QStringLiteral("-journal"));
    Database database(copy);
    if (!database.get().open()) {
        setError(error, database.get().lastError().text());
        return cookies;
    }
    QSqlQuery query(database.get());
    // Ordering by creation_utc gives the order the browser keeps; the cookie's host comes from
    // host_key.
    if (!query.exec(QStringLiteral("SELECT host_key, path, name FROM cookies ORDER BY creation_utc"))) {
        setError(error, query.lastError().text());
        return cookies;
    }
    while (query.next())
        cookies.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    return cookies;
}

QList<BrowserHistoryItem> ChromiumProfile::History(QString* error) const
{
    setError(error, QString());
    // Without a History file nothing is read and no error is set. Otherwise ReadBrowserHistory
    // does the reading, whether the browser runs or not.
    if (!QFile::exists(m_folder + QStringLiteral("/Default/History")))
        return {};
    return ReadBrowserHistory(m_folder, error);
}

QList<ChromiumCacheEntry> ChromiumProfile::CacheEntries() const
{
    QList<ChromiumCacheEntry> entries;
    const QDir cache(m_folder + QStringLiteral("/Default/Cache/Cache_Data"));
    // Only files whose names end in "_0" are looked at, in name order. A file that cannot be
    // opened or fails a check below is skipped without error.
    for (const QString& name : cache.entryList({QStringLiteral("*_0")}, QDir::Files, QDir::Name)) {
        QFile file(cache.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray header = file.read(CacheHeaderSize);
        // The first eight header bytes, read little-endian, must equal CacheEntryMagic.
        if (header.size() < CacheHeaderSize ||
            qFromLittleEndian<quint64>(header.constData()) != CacheEntryMagic)
            continue;
        const quint32 keyLength = qFromLittleEndian<quint32>(header.constData() + 12);
        if (keyLength == 0 || keyLength > MaxCacheKeyLength)
            continue;
        const QByteArray key = file.read(keyLength);
        if (key.size() != qsizetype(keyLength))
            continue;
        // Keys carry the sites the entry is kept for before the address: the address comes last.
        const QString url = QString::fromUtf8(key).section(QLatin1Char(' '), -1);
        entries.append({url, file.fileName()});
    }
    return entries;
}

bool ChromiumProfile::callInWindow(const QList<std::pair<QString, QJsonObject>>& commands,
                                   QString* error) const
{
    CdpConnection* connection = m_browser->Connection();
    // A failed getTargets call leaves an empty result, which ends in the no-window error below.
    const CdpReply targets = connection->Call(QStringLiteral("Target.getTargets"), {}, {}, CommandTimeoutMs);
    QString windowId;
    for (const QJsonValue& value : targets.result.value(QStringLiteral("targetInfos")).toArray()) {
        // The first target of type "page" is used, and other target types are passed over.
        if (value.toObject().value(QStringLiteral("type")).toString() == QLatin1String("page")) {
            windowId = value.toObject().value(QStringLiteral("targetId")).toString();
            break;
        }
    }
    if (windowId.isEmpty()) {
        setError(error, QStringLiteral("The browser has no window to work through."));
        return false;
    }
    // flatten lets the later commands be sent on the same connection, carrying the session id.
    const CdpReply attached = connection->Call(
        QStringLiteral("Target.attachToTarget"),
        {{QStringLiteral("targetId"), windowId}, {QStringLiteral("flatten"), true}}, {}, CommandTimeoutMs);
    const QString session = attached.result.value(QStringLiteral("sessionId")).toString();
    if (!attached.ok || session.isEmpty()) {
        setError(error, QStringLiteral("The browser window could not be reached: %1").arg(attached.error));
        return false;
    }
    bool ok = true;
    // Commands run in order and stop at the first refusal; those already run are not undone.
    for (const auto& [method, params] : commands) {
        const CdpReply reply = connection->Call(method, params, session, CommandTimeoutMs);
        if (!reply.ok) {
            setError(error, QStringLiteral("The browser refused %1: %2").arg(method, reply.error));
            ok = false;
            break;
        }
    }
    // Detaching happens whether or not every command succeeded, and its reply is not checked.
    connection->Call(QStringLiteral("Target.detachFromTarget"), {{QStringLiteral("sessionId"), session}}, {},
                     CommandTimeoutMs);
    return ok;
}

bool ChromiumProfile::DeleteCookies(const std::function<bool(const ChromiumCookie&)>& which, QString* error)
{
    setError(error, QString());
    // A read failure reported through error stops the call before anything is deleted.
    const QList<ChromiumCookie> cookies = Cookies(error);
    if (error && !error->isEmpty())
        return false;
    QList<ChromiumCookie> chosen;
    for (const ChromiumCookie& cookie : cookies) {
        if (which(cookie))
            chosen << cookie;
    }
    // When no cookie matches, the call succeeds without touching the browser or the database.
    if (chosen.isEmpty())
        return true;
    if (Running()) {
        QList<std::pair<QString, QJsonObject>> commands;
        // Each chosen cookie becomes its own deleteCookies command, naming it by name, domain and
        // path.
        for (const ChromiumCookie& cookie : chosen)
            commands.append({QStringLiteral("Network.deleteCookies"),
                             {{QStringLiteral("name"), cookie.name},
                              {QStringLiteral("domain"), cookie.host},
                              {QStringLiteral("path"), cookie.path}}});
        return callInWindow(commands, error);
    }
    // When the browser is not running, the real database is changed, not a copy.
    Database database(cookieDatabase());
    if (!database.get().open() || !database.get().transaction()) {
        setError(error, QStringLiteral("The browser's cookies could not be changed: %1")
                            .arg(database.get().lastError().text()));
        return false;
    }
    QSqlQuery query(database.get());
    for (const ChromiumCookie& cookie : chosen) {
        // Host, path and name together pick out the cookie's rows, and bound values keep quotes in
        // them from breaking the statement.
        query.prepare(QStringLiteral("DELETE FROM cookies WHERE host_key = ? AND path = ? AND name = ?"));
        query.addBindValue(cookie.host);
        query.addBindValue(cookie.path);
        query.addBindValue(cookie.name);
        if (!query.exec()) {
            setError(error, QStringLiteral("The browser's cookies could not be changed: %1")
                                .arg(query.lastError().text()));
            // Rolling back at the first failure leaves every cookie as it was.
            database.get().rollback();
            return false;
        }
    }
    if (!database.get().commit()) {
        setError(error, QStringLiteral("The browser's cookies could not be changed: %1")
                            .arg(database.get().lastError().text()));
        return false;
    }
    return true;
}

bool ChromiumProfile::ClearHistory(QString* error)
{
    setError(error, QString());
    // Nothing is attempted while the browser runs; *error asks the user to close the browser
    // first.
    if (Running()) {
        setError(error,
                 QStringLiteral("The browser's history can be cleared only while the browser is closed. "
                                "Close its windows and clear it again."));
        return false;
    }
    const QString path = m_folder + QStringLiteral("/Default/History");
    // A profile without a History file has nothing to clear, and the call succeeds.
    if (!QFile::exists(path))
        return true;
    Database database(path);
    if (!database.get().open() || !database.get().transaction()) {
        setError(error, QStringLiteral("The browser's history could not be changed: %1")
                            .arg(database.get().lastError().text()));
        return false;
    }
    const QStringList tables = database.get().tables();
    QSqlQuery query(database.get());
    // Tables missing from this database are skipped; the rest are emptied in HistoryTables order,
    // with urls last.
    for (const char* table : HistoryTables) {
        const QString name = QString::fromLatin1(table);
        if (!tables.contains(name))
            continue;
        if (!query.exec(QStringLiteral("DELETE FROM ") + name)) {
            setError(error, QStringLiteral("The browser's history could not be changed: %1")
                                .arg(query.lastError().text()));
            // One failing table rolls back every table already emptied.
            database.get().rollback();
            return false;
        }
    }
    if (!database.get().commit()) {
        setError(error, QStringLiteral("The browser's history could not be changed: %1")
                            .arg(database.get().lastError().text()));
        return false;
    }
    return true;
}

bool ChromiumProfile::ClearCache(QString* error)
{
    setError(error, QString());
    // While the browser runs, it clears its own cache through a page session.
    if (Running())
        return callInWindow({{QStringLiteral("Network.clearBrowserCache"), {}}}, error);
    QDir cache(m_folder + QStringLiteral("/Default/Cache/Cache_Data"));
    if (!cache.exists())
        return true;
    // removeRecursively deletes the Cache_Data folder itself too, not only its files.
    if (!cache.removeRecursively()) {
        setError(error, QStringLiteral("The browser's cache \"%1\" could not be emptied.").arg(cache.path()));
        return false;
    }
    return true;
}
