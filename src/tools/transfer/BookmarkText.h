// Reading a bookmark or shortcut file as lines of text, in the encoding it was written in, and
// the HTML character references that bookmark exports put into names and addresses.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files above this size are not read: no bookmark export comes near it, and reading one whole
// into memory would be a burden for nothing.
constexpr qint64 kBookmarkFileLimit = 64 * 1024 * 1024;

enum class TextFileStatus
{
    Read,
    NotFound,
    TooLarge,
    Unreadable
};

struct TextFileLines
{
    TextFileStatus status = TextFileStatus::NotFound;
    QStringList lines;
    // Why the file was not read, for the user; empty when it was.
    QString message;
};

// A byte-order mark decides (UTF-8, UTF-16 little or big endian). Without one, bytes that are
// valid UTF-8 are read as UTF-8, as browsers write their exports; anything else as Windows-1252.
QString DecodeBookmarkBytes(const QByteArray& bytes);

// The lines of the file at path, split at CR LF, LF or CR.
TextFileLines ReadTextLines(const QString& path);

// The text with its character references replaced: the named ones browsers write (&amp; &lt;
// &gt; &quot; &apos; &nbsp;) and decimal or hexadecimal numbers. Anything else that starts with
// "&" stays as it is.
QString DecodeCharacterReferences(const QString& text);
