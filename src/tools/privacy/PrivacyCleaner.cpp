/*
 * Builds the rows and failures of each privacy list and runs each clearing action. The constructor
 * reads the Netscape install once from the registry and the home folder. The lists then read the
 * program's browser through ChromiumProfile and Netscape's files through netscapeFile, which
 * refuses paths outside home. Every step hands its error text to note, so failures pile up in
 * order while the rows made so far stay.
 */
#include "tools/privacy/PrivacyCleaner.h"

#include "platform/SpecialFolders.h"
#include "platform/UserRegistry.h"
#include "store/Helpers.h"
#include "store/ValueConversions.h"
#include "tools/privacy/MorkHistory.h"
#include "tools/privacy/RecentDocuments.h"

#include <QFile>

namespace {

void note(QStringList& errors, const QString& error)
{
    // Empty text means the step worked, so it adds nothing.
    if (!error.isEmpty())
        errors << error;
}

} // namespace

PrivacySources ProgramPrivacySources(ChromiumBrowser* browser, const QString& browserProfile)
{
    PrivacySources sources;
    sources.browserProfile = browserProfile;
    sources.browser = browser;
    sources.recentFolder = SpecialFolderPath(SpecialFolder::Recent);
    // registryFile stays empty, so the cleaner reads the program's own registry. zone keeps its
    // default, the system zone.
    sources.home = SpecialFolderPath(SpecialFolder::Home);
    return sources;
}

PrivacyCleaner::PrivacyCleaner(const PrivacySources& sources)
    : m_sources(sources), m_profile(sources.browserProfile, sources.browser)
{
    // A registry file named in the sources is read instead of the default one.
    const UserRegistry registry =
        sources.registryFile.isEmpty() ? UserRegistry() : UserRegistry(sources.registryFile);
    m_netscape = ReadNetscapeInstall(registry, sources.home);
    m_browserText = m_profile.BrowserText();
}

QString PrivacyCleaner::netscapeFile(const QString& name, QStringList& errors) const
{
    // When Netscape is absent there is no path and no error, so its part of a list is simply empty
    // rather than a failure.
    if (!m_netscape.present)
        return {};
    QString error;
    const QString path = NetscapeProfileFile(m_netscape, name, &error);
    note(errors, error);
    return path;
}

PrivacyList PrivacyCleaner::CookieList() const
{
    PrivacyList list;
    QString error;
    for (const ChromiumCookie& cookie : m_profile.Cookies(&error))
        InsertSorted(list.rows, {cookie.SourceName(), cookie.name, m_browserText});
    note(list.errors, error);
    const QString path = netscapeFile(QStringLiteral("cookies.txt"), list.errors);
    if (!path.isEmpty())
        list.rows << ReadNetscapeCookies(path, m_netscape.BrowserText());
    return list;
}

PrivacyList PrivacyCleaner::HistoryList() const
{
    PrivacyList list;
    QString error;
    for (const BrowserHistoryItem& item : m_profile.History(&error)) {
        const QString access =
            item.lastVisit.isValid() ? DateToText(item.lastVisit.toLocalTime()) : QString();
        InsertSorted(list.rows,
                     {item.url, item.url, access, QString::number(item.visitCount), m_browserText});
    }
    note(list.errors, error);
    const QString path = netscapeFile(QStringLiteral("history.dat"), list.errors);
    if (!path.isEmpty()) {
        // The Mork reader's own error follows any profile errors, and the rows it read before
        // failing are kept.
        const MorkHistory history = ReadMorkHistory(path, m_netscape.BrowserText(), m_sources.zone);
        list.rows << history.rows;
        note(list.errors, history.error);
    }
    return list;
}

PrivacyList PrivacyCleaner::TempList() const
{
    PrivacyList list;
    for (const ChromiumCacheEntry& entry : m_profile.CacheEntries())
        list.rows << QStringList{entry.url, entry.file, m_browserText};
    return list;
}

PrivacyList PrivacyCleaner::RecentList() const
{
    PrivacyList list;
    for (const QString& document : ReadRecentDocuments(RecentDocumentsFile(m_sources.recentFolder)))
        list.rows << QStringList{document};
    return list;
}

QStringList PrivacyCleaner::ClearIECookies()
{
    QStringList errors;
    QString error;
    // The predicate accepts every cookie, so all of the browser's cookies are deleted.
    m_profile.DeleteCookies([](const ChromiumCookie&) { return true; }, &error);
    note(errors, error);
    return errors;
}

QStringList PrivacyCleaner::ClearNetscapeCookies()
{
    QStringList errors;
    const QString path = netscapeFile(QStringLiteral("cookies.txt"), errors);
    QString error;
    // A path refused by netscapeFile skips the clearing, and its reason is already in errors.
    if (!path.isEmpty())
        ClearNetscapeCookieFile(path, &error);
    note(errors, error);
    return errors;
}

QStringList PrivacyCleaner::ClearSelectedCookie(const QString& domain)
{
    QStringList errors;
    QString error;
    m_profile.DeleteCookies(
        [&domain](const ChromiumCookie& cookie) { return StrContains(cookie.SourceName(), domain); }, &error);
    note(errors, error);
    return errors;
}

QStringList PrivacyCleaner::ClearIEHistory()
{
    QStringList errors;
    QString error;
    m_profile.ClearHistory(&error);
    note(errors, error);
    return errors;
}

QStringList PrivacyCleaner::ClearNetscapeHistory()
{
    QStringList errors;
    const QString path = netscapeFile(QStringLiteral("history.dat"), errors);
    // The whole history file is deleted rather than edited. A file that is already gone is no
    // error.
    if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path))
        errors << QStringLiteral("The file \"%1\" could not be deleted.").arg(path);
    return errors;
}

QStringList PrivacyCleaner::ClearTempFiles()
{
    QStringList errors;
    QString error;
    m_profile.ClearCache(&error);
    note(errors, error);
    return errors;
}

QStringList PrivacyCleaner::ClearRecentDocs()
{
    QStringList errors;
    QString error;
    ClearRecentDocuments(RecentDocumentsFile(m_sources.recentFolder), &error);
    note(errors, error);
    return errors;
}
