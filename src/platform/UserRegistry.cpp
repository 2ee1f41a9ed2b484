/*
 * Keeps registry-style values in an ini file with one section per key path, opening the file
 * afresh through IniFile on every call, so nothing is cached between calls. Each key path passes
 * through normalizedKey first, so "\Software\X\" and "Software\X" name the same section. Writes
 * make the file's folder before storing, and WriteInteger stores its number as a string through
 * WriteString.
 */
#include "platform/UserRegistry.h"

#include "platform/IniFile.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

const QLatin1Char KeySeparator('\\');

QString normalizedKey(const QString& key)
{
    QString path = key.trimmed();
    while (path.startsWith(KeySeparator))
        path.remove(0, 1);
    while (path.endsWith(KeySeparator))
        path.chop(1);
    return path;
}

} // namespace

UserRegistry::UserRegistry() : m_filePath(DefaultFilePath()) {}

UserRegistry::UserRegistry(const QString& filePath) : m_filePath(filePath) {}

QString UserRegistry::DefaultFilePath()
{
    const QString folder = SpecialFolderPath(SpecialFolder::AppConfig);
    // No configuration folder gives an empty path, which ensureFolder turns into a failed write.
    if (folder.isEmpty())
        return {};
    return AddTrailingSlash(folder) + QStringLiteral("registry.ini");
}

QString UserRegistry::filePath() const
{
    return m_filePath;
}

QString UserRegistry::ReadString(const QString& key, const QString& name, const QString& defaultValue) const
{
    return IniFile(m_filePath).ReadString(normalizedKey(key), name, defaultValue);
}

int UserRegistry::ReadInteger(const QString& key, const QString& name, int defaultValue) const
{
    return IniFile(m_filePath).ReadInteger(normalizedKey(key), name, defaultValue);
}

bool UserRegistry::WriteString(const QString& key, const QString& name, const QString& value)
{
    const QString path = normalizedKey(key);
    // An empty key path names no section, so the write is refused before any folder is made.
    if (path.isEmpty() || !ensureFolder())
        return false;
    return IniFile(m_filePath).WriteString(path, name, value);
}

bool UserRegistry::WriteInteger(const QString& key, const QString& name, int value)
{
    return WriteString(key, name, QString::number(value));
}

bool UserRegistry::ValueExists(const QString& key, const QString& name) const
{
    return IniFile(m_filePath).ValueExists(normalizedKey(key), name);
}

bool UserRegistry::KeyExists(const QString& key) const
{
    const QString path = normalizedKey(key);
    if (path.isEmpty())
        return false;
    // The separator on the prefix keeps a section "A\BC" from counting as a key below "A\B".
    const QString subKeyPrefix = path + KeySeparator;
    const QStringList sections = IniFile(m_filePath).ReadSections();
    return std::any_of(sections.begin(), sections.end(), [&](const QString& section) {
        return QString::compare(section, path, Qt::CaseInsensitive) == 0 ||
               section.startsWith(subKeyPrefix, Qt::CaseInsensitive);
    });
}

bool UserRegistry::DeleteValue(const QString& key, const QString& name)
{
    IniFile file(m_filePath);
    const QString path = normalizedKey(key);
    // A missing value returns false without touching the file.
    if (!file.ValueExists(path, name))
        return false;
    return file.DeleteKey(path, name);
}

bool UserRegistry::ensureFolder() const
{
    if (m_filePath.isEmpty())
        return false;
    // Makes every missing folder on the way; also true when the folder is already there.
    return QDir().mkpath(QFileInfo(m_filePath).absolutePath());
}
