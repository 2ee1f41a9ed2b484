/*
 * Finds Netscape Navigator's profile folder, then reads and clears its cookie file.
 * ReadNetscapeInstall fills a NetscapeInstall from the registry and the home folder.
 * NetscapeProfileDir and NetscapeProfileFile turn that install into paths, and liesInside checks
 * each step against the home folder, so a profile list, folder or file that leads outside it
 * through links is refused. The cookie functions split the file into lines that keep their ends,
 * so clearing can write back the lines it keeps byte for byte.
 */
#include "tools/privacy/NetscapeFiles.h"

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/UserRegistry.h"
#include "store/Helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString NetscapeKey = QStringLiteral("Software\\Mozilla\\Netscape Navigator");
const QString HttpOnlyMark = QStringLiteral("#HttpOnly_");

// Whether path, with every link resolved, lies inside folder (also resolved). A path that does not
// exist yet is judged by the nearest folder above it that does.
bool liesInside(const QString& path, const QString& folder)
{
    // Resolving the folder first lets a home reached through a link compare by its real path. A
    // home that does not exist refuses every path.
    const QString base = QFileInfo(folder).canonicalFilePath();
    if (base.isEmpty())
        return false;
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    // Walks up to the nearest part that exists, collecting the missing names in rest in order: for
    // /h/p/a/b with only /h/p present, rest becomes "a/b". A dangling link also stops the walk,
    // and since it then has no canonical path, it is refused below.
    while (!QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink()) {
        const QString parent = QFileInfo(existing).path();
        // At the root the parent is the path itself, so nothing on the way existed and nothing
        // lies inside.
        if (parent == existing)
            return false;
        rest = QFileInfo(existing).fileName() + (rest.isEmpty() ? QString() : QStringLiteral("/") + rest);
        existing = parent;
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        return false;
    if (!rest.isEmpty())
        resolved = QDir::cleanPath(resolved + QLatin1Char('/') + rest);
    // The added slash keeps /home/ab from passing for /home/a. A folder does not count as lying
    // inside itself.
    return resolved.startsWith(base + QLatin1Char('/'));
}

// The lines of a file's bytes, each with its line end.
QList<QByteArray> linesWithEnds(const QByteArray& bytes)
{
    // Every line keeps its end, CR LF included, and a last line without one is kept as it is:
    // "a\r\nb" gives "a\r\n" and "b". Empty bytes give no lines.
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        lines << bytes.mid(start, end - start);
        start = end;
    }
    return lines;
}

// Drops every trailing CR and LF, then decodes the rest in the locale's 8-bit encoding.
QString lineText(const QByteArray& line)
{
    QByteArray text = line;
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    return QString::fromLocal8Bit(text);
}

} // namespace

QString NetscapeInstall::BrowserText() const
{
    return QStringLiteral("Netscape navigator") + version;
}

QString NetscapeProfileRoot(const QString& home)
{
    // An empty home gives an empty root, which NetscapeProfileDir then refuses.
    if (home.isEmpty())
        return {};
    return home + QStringLiteral("/.netscape/navigator");
}

NetscapeInstall ReadNetscapeInstall(const UserRegistry& registry, const QString& home)
{
    NetscapeInstall install;
    install.home = home;
    install.profileRoot = NetscapeProfileRoot(home);
    install.version = registry.ReadString(NetscapeKey, QStringLiteral("CurrentVersion"), QString());
    const QString program =
        registry.ReadString(NetscapeKey + QLatin1Char('\\') + install.version + QStringLiteral("\\Main"),
                            QStringLiteral("PathToExe"), QString());
    // Any one of the three signs is enough. The profile list is looked for only when there is a
    // root.
    install.present = !install.version.isEmpty() || !program.isEmpty() ||
                      (!install.profileRoot.isEmpty() &&
                       QFileInfo(install.profileRoot + QStringLiteral("/profiles.ini")).isFile());
    return install;
}

QString NetscapeProfileDir(const NetscapeInstall& install, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return QString();
    };
    if (install.home.isEmpty() || install.profileRoot.isEmpty())
        return fail(QStringLiteral("OpenKeyReadOnly error"));
    const QString ini = install.profileRoot + QStringLiteral("/profiles.ini");
    // The profile list is checked before it is read, so a link to a file outside home is never
    // opened.
    if (!liesInside(ini, install.home))
        return fail(
            QStringLiteral("The browser's profile list \"%1\" lies outside your home folder.").arg(ini));
    const IniFile profiles(ini);
    const QString path = profiles.ReadString(QStringLiteral("Profile0"), QStringLiteral("Path"), QString());
    if (path.isEmpty())
        return fail(QStringLiteral("The browser's profile list \"%1\" names no profile.").arg(ini));
    const bool relative =
        profiles.ReadInteger(QStringLiteral("Profile0"), QStringLiteral("IsRelative"), 0) == 1;
    // An absolute path is taken as it stands, but like a relative one it must still lie inside
    // home below.
    if (!relative && QDir::isRelativePath(path))
        return fail(QStringLiteral("The browser's profile \"%1\" is not a full path.").arg(path));
    // cleanPath folds ".." parts before the check: a Path of "p/../../.." under the root ends at
    // the home folder itself, which liesInside refuses.
    const QString folder = QDir::cleanPath(relative ? install.profileRoot + QLatin1Char('/') + path : path);
    if (!liesInside(folder, install.home))
        return fail(
            QStringLiteral("The browser's profile \"%1\" lies outside your home folder.").arg(folder));
    return folder;
}

QString NetscapeProfileFile(const NetscapeInstall& install, const QString& name, QString* error)
{
    const QString folder = NetscapeProfileDir(install, error);
    if (folder.isEmpty())
        return {};
    const QString path = folder + QLatin1Char('/') + name;
    // The file itself is checked again, because a profile inside home can still hold a link that
    // leads out.
    if (!liesInside(path, install.home)) {
        if (error)
            *error = QStringLiteral("The browser's file \"%1\" leads outside your home folder.").arg(path);
        return {};
    }
    return path;
}

bool IsNetscapeCookieLine(const QString& line)
{
    const QString text = TrimBlanksAndControls(line);
    if (text.isEmpty())
        return false;
    // The mark is looked for after trimming, so an indented "#HttpOnly_" line is a cookie while
    // any other "#" line is a comment.
    return !text.startsWith(QLatin1Char('#')) || text.startsWith(HttpOnlyMark);
}

PrivacyRows ReadNetscapeCookies(const QString& path, const QString& browserText)
{
    PrivacyRows rows;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return rows;
    for (const QByteArray& bytes : linesWithEnds(file.readAll())) {
        const QString line = lineText(bytes);
        if (!IsNetscapeCookieLine(line))
            continue;
        // Only the first tab-separated field is used: "#HttpOnly_.example.org\tTRUE\t..." gives
        // the Domain ".example.org".
        QString domain = SplitFields(line, QLatin1Char('\t')).value(0);
        if (domain.startsWith(HttpOnlyMark))
            domain.remove(0, HttpOnlyMark.size());
        rows << QStringList{domain, domain, browserText};
    }
    return rows;
}

bool ClearNetscapeCookieFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The file \"%1\" could not be read: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QByteArray kept;
    bool removed = false;
    for (const QByteArray& line : linesWithEnds(bytes)) {
        // Kept lines are appended with their own ends, so comments and blank lines come back
        // unchanged.
        if (IsNetscapeCookieLine(lineText(line)))
            removed = true;
        else
            kept += line;
    }
    // When no cookie line was found, the file is not rewritten at all.
    if (!removed)
        return true;
    return ReplaceFileAtomically(path, kept, error);
}
