// The user's own settings keys, kept the way the Windows registry keeps them under
// HKEY_CURRENT_USER: a key path such as "Software\Maker\Product" holds named values. They live in
// the ini file "registry.ini" of the program's configuration folder, one section per key path.
#pragma once

#include <QString>

class UserRegistry
{
public:
    // The file "registry.ini" in SpecialFolderPath(SpecialFolder::AppConfig).
    UserRegistry();
    explicit UserRegistry(const QString& filePath);

    QString filePath() const;

    // Key paths and value names match ignoring case; a leading or trailing "\" of a key path does
    // not count.
    QString ReadString(const QString& key, const QString& name, const QString& defaultValue) const;
    // defaultValue when the value is missing or not an integer.
    int ReadInteger(const QString& key, const QString& name, int defaultValue) const;

    // Creates the folder and the file when missing; false when the value could not be stored.
    bool WriteString(const QString& key, const QString& name, const QString& value);
    bool WriteInteger(const QString& key, const QString& name, int value);

    bool ValueExists(const QString& key, const QString& name) const;
    // True when the key or a key below it exists; a key comes into being with its first value and
    // stays when its values are deleted, as in the registry.
    bool KeyExists(const QString& key) const;
    // False when there was no such value or it could not be removed.
    bool DeleteValue(const QString& key, const QString& name);

    static QString DefaultFilePath();

private:
    bool ensureFolder() const;

    QString m_filePath;
};
