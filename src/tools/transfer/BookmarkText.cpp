/*
 * ReadTextLines asks ReadRegularFile for at most kBookmarkFileLimit bytes of a regular file and
 * turns each outcome into a status and a user message. It then decodes the bytes with
 * DecodeBookmarkBytes and splits them with splitLines. Decoding follows a byte-order mark if there
 * is one; otherwise it tries strict UTF-8 and falls back to Windows-1252 for the whole file.
 * DecodeCharacterReferences stands apart and is applied to names and addresses after the lines are
 * split.
 */
#include "tools/transfer/BookmarkText.h"

#include "platform/RegularFileRead.h"
#include "platform/Windows1252.h"

#include <QStringDecoder>

namespace {

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

// A CR followed by LF is one break: a CR LF b CR c LF gives a, b and c with no empty last line,
// while a LF LF b keeps an empty line between a and b.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

// Case-sensitive and limited to these six names, so "&AMP;" or "&eacute;" is kept as written.
bool namedReference(QStringView name, QChar& character)
{
    static const struct
    {
        const char* name;
        char16_t character;
    } names[] = {{"amp", u'&'}, {"lt", u'<'}, {"gt", u'>'}, {"quot", u'"'}, {"apos", u'\''}, {"nbsp", 0xA0}};
    for (const auto& entry : names) {
        if (name == QLatin1StringView(entry.name)) {
            character = QChar(entry.character);
            return true;
        }
    }
    return false;
}

// The text a numeric reference stands for; empty when it names no character.
QString numericReference(QStringView digits)
{
    bool ok = false;
    uint code = 0;
    if (digits.startsWith(QLatin1Char('x')) || digits.startsWith(QLatin1Char('X')))
        code = digits.mid(1).toUInt(&ok, 16);
    else
        code = digits.toUInt(&ok, 10);
    // Zero, values past the last code point and UTF-16 surrogates name no character; digits "65"
    // and "x41" both give "A".
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {};
    const char32_t character = code;
    // fromUcs4 gives one UTF-16 unit, or a surrogate pair for code points above 0xFFFF.
    return QString::fromUcs4(&character, 1);
}

} // namespace

QString DecodeBookmarkBytes(const QByteArray& bytes)
{
    const QByteArrayView view(bytes);
    // The mark is stripped before decoding so it never appears as a character at the start of the
    // first line.
    if (view.startsWith("\xEF\xBB\xBF"))
        return decodeWith(QStringConverter::Utf8, view.sliced(3));
    if (view.startsWith("\xFF\xFE"))
        return decodeWith(QStringConverter::Utf16LE, view.sliced(2));
    if (view.startsWith("\xFE\xFF"))
        return decodeWith(QStringConverter::Utf16BE, view.sliced(2));
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(view);
    // Any invalid UTF-8 sequence anywhere sets hasError, and then the whole file is read as
    // Windows-1252.
    if (!utf8.hasError())
        return text;
    return Windows1252ToText(bytes);
}

TextFileLines ReadTextLines(const QString& path)
{
    TextFileLines result;
    // Only a regular file, and never waited on: a folder is none, and a pipe, even one put in the
    // file's place while it is opened, would hold the import up until something writes into it.
    RegularFileRead file = ReadRegularFile(path, kBookmarkFileLimit);
    switch (file.outcome) {
    case RegularFileRead::Outcome::Read:
        break;
    case RegularFileRead::Outcome::Missing:
    case RegularFileRead::Outcome::NotAFile:
        // A folder or other non-regular file is reported like a missing one, with the default
        // NotFound status.
        result.message = QStringLiteral("File not found!");
        return result;
    case RegularFileRead::Outcome::TooLarge:
        result.status = TextFileStatus::TooLarge;
        result.message = QStringLiteral("The file \"%1\" is larger than 64 MiB and was not read.").arg(path);
        return result;
    case RegularFileRead::Outcome::Failed:
    case RegularFileRead::Outcome::Unreadable:
        result.status = TextFileStatus::Unreadable;
        result.message = QStringLiteral("The file \"%1\" could not be read: %2").arg(path, file.why);
        return result;
    }
    result.status = TextFileStatus::Read;
    result.lines = splitLines(DecodeBookmarkBytes(file.bytes));
    return result;
}

QString DecodeCharacterReferences(const QString& text)
{
    qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    while (amp >= 0) {
        out.append(QStringView(text).sliced(done, amp - done));
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), amp + 1);
        // Real references are short; a lone "&" in an address stays as it is.
        bool replaced = false;
        // The body must be non-empty and the semicolon at most 12 characters after the ampersand:
        // "&amp;" passes with 4, while in "a&b=c;d" the body "b=c" names nothing, so the "&" is
        // kept and the scan resumes just after it.
        if (semicolon > amp + 1 && semicolon - amp <= 12) {
            const QStringView body = QStringView(text).sliced(amp + 1, semicolon - amp - 1);
            if (body.startsWith(QLatin1Char('#'))) {
                const QString character = numericReference(body.sliced(1));
                if (!character.isEmpty()) {
                    out.append(character);
                    replaced = true;
                }
            } else {
                QChar character;
                if (namedReference(body, character)) {
                    out.append(character);
                    replaced = true;
                }
            }
        }
        if (replaced) {
            done = semicolon + 1;
        } else {
            out.append(QLatin1Char('&'));
            done = amp + 1;
        }
        amp = text.indexOf(QLatin1Char('&'), done);
    }
    out.append(QStringView(text).sliced(done));
    return out;
}
