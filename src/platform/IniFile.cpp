#include "platform/IniFile.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <utility>

namespace {

const QByteArray Utf16LeBom("\xFF\xFE", 2);
const QByteArray Utf8Bom("\xEF\xBB\xBF", 3);

enum class TextEncoding
{
    Utf16Le,
    Utf8,
    Utf8WithBom
};

// The file's lines without their line breaks, and what is needed to write it back as it came.
struct IniText
{
    bool exists = false;
    QStringList lines;
    TextEncoding encoding = TextEncoding::Utf16Le;
    QString lineBreak = QStringLiteral("\r\n");
};

QString decode(QStringConverter::Encoding encoding, const QByteArray& bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
    return decoder(bytes);
}

QByteArray encode(QStringConverter::Encoding encoding, const QString& text)
{
    QStringEncoder encoder(encoding);
    return encoder(text);
}

// A missing file reads as empty; false only when the file is there but cannot be read.
bool readIniText(const QString& path, IniText& text)
{
    text = IniText();
    if (!QFileInfo::exists(path))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    text.exists = true;

    QString content;
    if (bytes.startsWith(Utf16LeBom)) {
        text.encoding = TextEncoding::Utf16Le;
        content = decode(QStringConverter::Utf16LE, bytes.mid(Utf16LeBom.size()));
    } else if (bytes.startsWith(Utf8Bom)) {
        text.encoding = TextEncoding::Utf8WithBom;
        content = decode(QStringConverter::Utf8, bytes.mid(Utf8Bom.size()));
    } else {
        text.encoding = TextEncoding::Utf8;
        content = decode(QStringConverter::Utf8, bytes);
    }

    if (content.contains(QLatin1String("\r\n")) || !content.contains(QLatin1Char('\n')))
        text.lineBreak = QStringLiteral("\r\n");
    else
        text.lineBreak = QStringLiteral("\n");

    if (content.isEmpty())
        return true;
    text.lines = content.split(QLatin1Char('\n'));
    if (content.endsWith(QLatin1Char('\n')))
        text.lines.removeLast();
    for (QString& line : text.lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return true;
}

// A file the user marked read-only is never replaced, even where the folder would allow it.
bool isWritable(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    return info.isWritable() && info.permissions().testFlag(QFileDevice::WriteOwner);
}

bool writeIniText(const QString& path, const IniText& text)
{
    if (!isWritable(path))
        return false;

    QString content;
    for (const QString& line : text.lines)
        content += line + text.lineBreak;

    QByteArray bytes;
    switch (text.encoding) {
    case TextEncoding::Utf16Le:
        bytes = Utf16LeBom + encode(QStringConverter::Utf16LE, content);
        break;
    case TextEncoding::Utf8WithBom:
        bytes = Utf8Bom + encode(QStringConverter::Utf8, content);
        break;
    case TextEncoding::Utf8:
        bytes = encode(QStringConverter::Utf8, content);
        break;
    }

    // Not QSaveFile: it renames its temporary file over the settings even when flushing it failed
    // on a full disk, which leaves an empty settings file behind.
    return ReplaceFileAtomically(path, bytes, nullptr);
}

bool sameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// "[name]", blanks allowed around the line and the name; the name ends at the line's last "]".
bool parseSectionHeader(const QString& line, QString* name)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = trimmed.lastIndexOf(QLatin1Char(']'));
    if (close < 1)
        return false;
    *name = trimmed.mid(1, close - 1).trimmed();
    return true;
}

// "key=value": the key before the first "=", the value after it, both trimmed. Comment lines (";"),
// lines without "=" and lines with an empty key are not keys.
bool parseKeyLine(const QString& line, QString* key, QString* value)
{
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    if (equals < 0)
        return false;
    const QString name = trimmed.left(equals).trimmed();
    if (name.isEmpty())
        return false;
    *key = name;
    if (value)
        *value = trimmed.mid(equals + 1).trimmed();
    return true;
}

bool isSectionHeader(const QString& line)
{
    QString name;
    return parseSectionHeader(line, &name);
}

// The line of the first section of that name; -1 when there is none. Lines before the first
// section belong to no section.
qsizetype findSection(const QStringList& lines, const QString& section, qsizetype from = 0)
{
    const QString wanted = section.trimmed();
    for (qsizetype i = from; i < lines.size(); ++i) {
        QString name;
        if (parseSectionHeader(lines[i], &name) && sameName(name, wanted))
            return i;
    }
    return -1;
}

// The line after the section's last line: the next section's header or the end of the file.
qsizetype sectionEnd(const QStringList& lines, qsizetype header)
{
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        if (isSectionHeader(lines[i]))
            return i;
    }
    return lines.size();
}

qsizetype findKey(const QStringList& lines, qsizetype header, const QString& key)
{
    const QString wanted = key.trimmed();
    const qsizetype end = sectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        QString name;
        if (parseKeyLine(lines[i], &name, nullptr) && sameName(name, wanted))
            return i;
    }
    return -1;
}

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Only what reads back as the same section, key and value may be written.
bool isWritableEntry(const QString& section, const QString& key, const QString& value)
{
    const QString trimmedKey = key.trimmed();
    return !hasLineBreak(section) && !hasLineBreak(key) && !hasLineBreak(value) && !trimmedKey.isEmpty() &&
           !trimmedKey.contains(QLatin1Char('=')) && !trimmedKey.startsWith(QLatin1Char('[')) &&
           !trimmedKey.startsWith(QLatin1Char(';'));
}

// Delphi's StrToIntDef after TIniFile's "0x" to "$" rewrite: an optional sign, then decimal digits
// or "$" and hexadecimal digits (hexadecimal covers all 32 bits, so "$FFFFFFFF" is -1).
bool parseInteger(const QString& text, int* result)
{
    QString digits = text;
    if (digits.size() > 2 && digits[0] == QLatin1Char('0') &&
        (digits[1] == QLatin1Char('x') || digits[1] == QLatin1Char('X')))
        digits = QLatin1Char('$') + digits.mid(2);

    bool negative = false;
    if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+'))) {
        negative = digits[0] == QLatin1Char('-');
        digits = digits.mid(1);
    }
    const bool hex = digits.startsWith(QLatin1Char('$'));
    if (hex)
        digits = digits.mid(1);
    if (digits.isEmpty())
        return false;

    const quint64 base = hex ? 16 : 10;
    const quint64 limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    quint64 value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        quint64 digit = 0;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (hex && u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (hex && u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return false;
        value = value * base + digit;
        if (value > limit)
            return false;
    }
    const auto bits = static_cast<quint32>(value);
    *result = static_cast<int>(negative ? 0u - bits : bits);
    return true;
}

} // namespace

IniFile::IniFile(const QString& path) : m_path(path) {}

QString IniFile::path() const
{
    return m_path;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    IniText text;
    if (!readIniText(m_path, text))
        return defaultValue;
    const qsizetype header = findSection(text.lines, section);
    if (header < 0)
        return defaultValue;
    const qsizetype line = findKey(text.lines, header, key);
    if (line < 0)
        return defaultValue;
    QString name;
    QString value;
    parseKeyLine(text.lines[line], &name, &value);
    return value;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    int value = 0;
    if (parseInteger(ReadString(section, key, QString()), &value))
        return value;
    return defaultValue;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    if (!isWritableEntry(section, key, value))
        return false;
    IniText text;
    if (!readIniText(m_path, text))
        return false;

    const qsizetype header = findSection(text.lines, section);
    if (header < 0) {
        text.lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        text.lines.append(key.trimmed() + QLatin1Char('=') + value);
        return writeIniText(m_path, text);
    }

    const qsizetype existing = findKey(text.lines, header, key);
    if (existing >= 0) {
        QString name;
        parseKeyLine(text.lines[existing], &name, nullptr);
        text.lines[existing] = name + QLatin1Char('=') + value;
        return writeIniText(m_path, text);
    }

    // After the section's last non-blank line, so that a blank line before the next section stays
    // where it was.
    qsizetype insertAt = header + 1;
    const qsizetype end = sectionEnd(text.lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (!text.lines[i].trimmed().isEmpty())
            insertAt = i + 1;
    }
    text.lines.insert(insertAt, key.trimmed() + QLatin1Char('=') + value);
    return writeIniText(m_path, text);
}

bool IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool IniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::SectionExists(const QString& section) const
{
    return !ReadSection(section).isEmpty();
}

bool IniFile::ValueExists(const QString& section, const QString& key) const
{
    const QString wanted = key.trimmed();
    const QStringList keys = ReadSection(section);
    return std::any_of(keys.begin(), keys.end(), [&](const QString& name) { return sameName(name, wanted); });
}

QStringList IniFile::ReadSection(const QString& section) const
{
    IniText text;
    if (!readIniText(m_path, text))
        return {};
    const qsizetype header = findSection(text.lines, section);
    if (header < 0)
        return {};
    QStringList keys;
    const qsizetype end = sectionEnd(text.lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        QString name;
        if (parseKeyLine(text.lines[i], &name, nullptr))
            keys.append(name);
    }
    return keys;
}

QStringList IniFile::ReadSections() const
{
    IniText text;
    if (!readIniText(m_path, text))
        return {};
    QStringList sections;
    for (const QString& line : std::as_const(text.lines)) {
        QString name;
        if (parseSectionHeader(line, &name))
            sections.append(name);
    }
    return sections;
}

bool IniFile::EraseSection(const QString& section)
{
    IniText text;
    if (!readIniText(m_path, text))
        return false;
    // Every section of that name goes, so that none of its keys can show up again afterwards.
    bool erased = false;
    for (qsizetype header = findSection(text.lines, section); header >= 0;
         header = findSection(text.lines, section, header)) {
        text.lines.remove(header, sectionEnd(text.lines, header) - header);
        erased = true;
    }
    return !erased || writeIniText(m_path, text);
}

bool IniFile::DeleteKey(const QString& section, const QString& key)
{
    IniText text;
    if (!readIniText(m_path, text))
        return false;
    const qsizetype header = findSection(text.lines, section);
    if (header < 0)
        return true;
    bool deleted = false;
    for (qsizetype line = findKey(text.lines, header, key); line >= 0;
         line = findKey(text.lines, header, key)) {
        text.lines.removeAt(line);
        deleted = true;
    }
    return !deleted || writeIniText(m_path, text);
}

void EnsureUnicodeFile(const QString& fileName)
{
    if (fileName.isEmpty() || QFileInfo::exists(fileName))
        return;
    // Whole or not at all, and never over a file that appeared since the check: an empty file left
    // by a full disk would later be taken for a file without the mark.
    CreateFileAtomically(fileName, Utf16LeBom, nullptr);
}
