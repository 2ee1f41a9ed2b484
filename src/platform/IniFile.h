// A Windows settings (.ini) file on a plain file: "[section]" lines followed by "key=value" lines,
// read and written as the Windows profile functions and Delphi's TIniFile do.
#pragma once

#include <QString>
#include <QStringList>

// Sections and keys match ignoring case. Every call works on the file as it is on disk at that
// moment, so that two objects on one file, or another program, never undo each other's writes.
// Every write replaces the whole file atomically (through a link, the file it names); other
// sections, keys, comments and the order of the lines are kept. A write that cannot be completed,
// on a full disk say, leaves the old file as it was and returns false. A file that starts with FF FE is
// UTF-16LE and stays so; any other file is read and written back as UTF-8, with or without its byte-order
// mark as it had it; a file created by a write is UTF-16LE with a byte-order mark.
class IniFile
{
public:
    explicit IniFile(const QString& path);

    QString path() const;

    // The text after the first "=" of the key's line, blanks trimmed; defaultValue when the key or
    // the file is missing.
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // defaultValue when the value is not an integer (decimal, or hexadecimal after "$" or "0x").
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // True for an integer other than 0; defaultValue when the value is not an integer.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    // A new key goes to the end of its section, a new section to the end of the file. False when the
    // file cannot be read or written (its folder is not created here), or when the text would not
    // read back as the same section, key and value (a line break in any of them, a key that is empty
    // or holds "=", or begins with "[" or ";").
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value); // "1" or "0"

    // True when the section holds at least one key, as Delphi's TIniFile answers.
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // The section's keys in file order.
    QStringList ReadSection(const QString& section) const;
    // The names of all sections in file order, also those without keys.
    QStringList ReadSections() const;

    // Both are true when there was nothing to remove; the file is then left untouched.
    bool EraseSection(const QString& section);
    bool DeleteKey(const QString& section, const QString& key);

private:
    QString m_path;
};

// Creates fileName as an empty UTF-16LE text (the two bytes FF FE) when it does not exist, so that
// later writes keep the settings as UTF-16. Every error is dropped.
void EnsureUnicodeFile(const QString& fileName);
