/*
 * Splits an address into scheme, user, password, host, port and path by plain text search.
 * SplitURL first resolves "./" and "../" addresses against the path the caller passes in. It then
 * settles the scheme, cuts the rest at the first "/" or "?", and hands the part before that cut to
 * splitAuthority. The helpers hold no state.
 */
#include "store/UrlSplit.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The folder part of a document path, with its trailing "/"; "/" when it has none.
QString folderOf(const QString& path)
{
    // For "/docs/page.htm" this gives "/docs/"; a path without any "/" is treated as lying at the
    // root.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral("/") : path.left(slash + 1);
}

// Drops the trailing "/" and takes the folder of what is left: "/a/b/" gives "/a/", and "/" stays
// "/" because the empty remainder has no slash.
QString parentFolderOf(const QString& folder)
{
    QString withoutSlash = folder;
    if (withoutSlash.endsWith(QLatin1Char('/')))
        withoutSlash.chop(1);
    return folderOf(withoutSlash);
}

// Only one leading "./" is removed, and each leading "../" climbs one folder, never above the
// root. With the current path "/docs/guide/page.htm", "../img/x.png" gives "/docs/img/x.png".
QString resolveRelative(const QString& url, const QString& currentPath)
{
    QString folder = folderOf(currentPath);
    if (url.startsWith(QLatin1String("./")))
        return folder + url.mid(2);

    QString rest = url;
    while (rest.startsWith(QLatin1String("../"))) {
        folder = parentFolderOf(folder);
        rest.remove(0, 3);
    }
    return folder + rest;
}

bool isSchemeChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
           c == QLatin1Char('-') || c == QLatin1Char('.');
}

// The last "@" ends the user part, so a user or password may itself hold "@"; the first ":" in it
// separates user from password. Without ":", left(-1) keeps the whole user part as the user and
// pass stays as the caller left it. "bob:pw@server:8080" gives bob, pw, server and 8080.
void splitAuthority(const QString& authority, QString& user, QString& pass, QString& host, QString& port)
{
    QString hostAndPort = authority;
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString userInfo = authority.left(at);
        hostAndPort = authority.mid(at + 1);
        const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
        user = userInfo.left(colon);
        if (colon >= 0)
            pass = userInfo.mid(colon + 1);
    }

    // An IPv6 address is written in brackets, e.g. "[2001:db8::1]:8080".
    const qsizetype closing = hostAndPort.indexOf(QLatin1Char(']'));
    if (hostAndPort.startsWith(QLatin1Char('[')) && closing > 0) {
        host = hostAndPort.mid(1, closing - 1);
        const QString rest = hostAndPort.mid(closing + 1);
        if (rest.startsWith(QLatin1Char(':')))
            port = rest.mid(1);
        return;
    }

    const qsizetype colon = hostAndPort.lastIndexOf(QLatin1Char(':'));
    host = hostAndPort.left(colon);
    if (colon >= 0)
        port = hostAndPort.mid(colon + 1);
}

} // namespace

// Each forward step searches again from one past the previous hit, so overlapping occurrences
// count: "aa" occurs twice in "aaa". NthPos("/", "a/b/c", 2) finds index 1, then 3, and returns 4;
// with -1 it searches back from the end and also returns 4.
int NthPos(const QString& sub, const QString& s, int count)
{
    if (sub.isEmpty() || count == 0)
        return 0;
    qsizetype found = count > 0 ? -1 : s.size();
    for (int remaining = std::abs(count); remaining > 0; --remaining) {
        found = count > 0 ? s.indexOf(sub, found + 1) : (found == 0 ? -1 : s.lastIndexOf(sub, found - 1));
        if (found < 0)
            return 0;
    }
    return static_cast<int>(found + 1);
}

void SplitURL(const QString& url, QString& proto, QString& user, QString& pass, QString& host, QString& port,
              QString& path)
{
    // path is both input and output, so the current document's path is saved before every output
    // is cleared.
    const QString currentPath = path;
    proto.clear();
    user.clear();
    pass.clear();
    host.clear();
    port.clear();
    path.clear();
    if (url.isEmpty())
        return;

    if (url.startsWith(QLatin1String("./")) || url.startsWith(QLatin1String("../"))) {
        path = resolveRelative(url, currentPath);
        return;
    }

    // Where the part holding "user:pass@host:port" and the path begins.
    qsizetype rest = 0;
    // A text before "://" made only of letters, digits, "+", "-" and "." is the scheme. Any other
    // text there sets proto to "http", but the address is still split from its first character.
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
    bool hasScheme = false;
    if (schemeEnd >= 0) {
        const QString scheme = url.left(schemeEnd).toLower();
        if (std::all_of(scheme.cbegin(), scheme.cend(), isSchemeChar)) {
            proto = scheme;
            rest = schemeEnd + 3;
            hasScheme = true;
        } else {
            proto = QStringLiteral("http");
        }
    }

    // Without a scheme, "//server/p" names a server and a lone "/" path stays on the current
    // server. An address like "server:8080/p" keeps proto empty but still gives host, port and
    // path.
    if (!hasScheme) {
        if (url.startsWith(QLatin1Char('/'))) {
            proto = QStringLiteral("http");
            if (!url.startsWith(QLatin1String("//"))) {
                // A path on the current server.
                path = url;
                return;
            }
            rest = 2;
        } else if (url.startsWith(QLatin1String("http:"), Qt::CaseInsensitive)) {
            proto = QStringLiteral("http");
            rest = 5;
            if (url.mid(rest, 2) == QLatin1String("//")) {
                rest += 2;
            } else {
                path = url.mid(rest);
                return;
            }
        } else if (url.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
            // "mailto:bob@server" gives user "bob" and host "server", since the part after the
            // scheme goes through splitAuthority.
            proto = QStringLiteral("mailto");
            rest = 7;
        }
    }

    // The path starts at whichever of "/" and "?" comes first, so "server?q=1" gives path "?q=1";
    // with neither, the path is empty.
    const QString remainder = url.mid(rest);
    qsizetype pathStart = remainder.size();
    for (QChar separator : {QLatin1Char('/'), QLatin1Char('?')}) {
        const qsizetype at = remainder.indexOf(separator);
        if (at >= 0)
            pathStart = std::min(pathStart, at);
    }
    path = remainder.mid(pathStart);
    splitAuthority(remainder.left(pathStart), user, pass, host, port);
}
