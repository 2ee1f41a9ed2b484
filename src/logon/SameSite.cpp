#include "logon/SameSite.h"

#include <QHostAddress>
#include <libpsl.h>

namespace {

// The host in the form the public suffix list speaks: ASCII (IDN in its "xn--" form), lower
// case, without the dot that may close a fully qualified name. Empty when there is no host or
// it cannot be written in ASCII.
QString normalizedHost(const QUrl& url)
{
    QString host = url.host(QUrl::FullyDecoded);
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host.isEmpty())
        return {};
    QHostAddress address;
    if (address.setAddress(host))
        return address.toString();
    return QString::fromLatin1(QUrl::toAce(host)).toLower();
}

QUrl entryAddress(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Entry addresses are often typed without a scheme ("www.example.com/login").
    return QUrl::fromUserInput(trimmed);
}

bool isAddress(const QString& host)
{
    return !QHostAddress(host).isNull();
}

// The registrable domain ("example.co.uk" for "www.example.co.uk"), or empty when the host is an
// address, "localhost", or itself a public suffix.
QString registrableDomain(const QString& host)
{
    if (isAddress(host) || host == QLatin1String("localhost"))
        return {};
    const psl_ctx_t* suffixes = psl_builtin();
    if (!suffixes)
        return {};
    const QByteArray ascii = host.toLatin1();
    const char* domain = psl_registrable_domain(suffixes, ascii.constData());
    return domain ? QString::fromLatin1(domain) : QString();
}

bool sameSite(const QString& pageHost, const QString& entryHost)
{
    if (entryHost.isEmpty())
        return false;
    const QString pageDomain = registrableDomain(pageHost);
    const QString entryDomain = registrableDomain(entryHost);
    if (pageDomain.isEmpty() || entryDomain.isEmpty()) {
        // Addresses compare as addresses ("::ffff:127.0.0.1" is "127.0.0.1", but "::1" is not);
        // names that have no registrable domain must be the same name.
        if (isAddress(pageHost) || isAddress(entryHost))
            return QHostAddress(pageHost).isEqual(QHostAddress(entryHost),
                                                  QHostAddress::ConvertV4MappedToIPv4);
        return pageHost == entryHost;
    }
    return pageDomain == entryDomain;
}

} // namespace

bool IsSameSite(const QUrl& page, const QString& entryWebsite, const QString& entryWebsiteF)
{
    const QString pageHost = normalizedHost(page);
    if (pageHost.isEmpty())
        return false;
    return sameSite(pageHost, normalizedHost(entryAddress(entryWebsite))) ||
           sameSite(pageHost, normalizedHost(entryAddress(entryWebsiteF)));
}

QString OtherSiteRefusal(const QUrl& page)
{
    QString where = page.host();
    if (where.isEmpty())
        where = page.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    return QString::fromUtf8(OtherSiteRefusalText).arg(where);
}
