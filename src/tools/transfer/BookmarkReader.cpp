#include "tools/transfer/BookmarkReader.h"

#include "store/Helpers.h"

#include <QUrl>
#include <optional>

namespace {

struct Tag
{
    // Where the text after the tag's ">" starts.
    qsizetype end = 0;
    QString href;
    bool hasHref = false;
};

bool isTagNameEnd(const QString& line, qsizetype at)
{
    return at >= line.size() || line.at(at).isSpace() || line.at(at) == QLatin1Char('>') ||
           line.at(at) == QLatin1Char('/');
}

// The position of the first "<name" tag of the line (any letter case), or -1.
qsizetype findTag(const QString& line, QLatin1StringView name)
{
    qsizetype at = line.indexOf(QLatin1Char('<'));
    while (at >= 0) {
        if (QStringView(line).sliced(at + 1).startsWith(name, Qt::CaseInsensitive) &&
            isTagNameEnd(line, at + 1 + name.size()))
            return at;
        at = line.indexOf(QLatin1Char('<'), at + 1);
    }
    return -1;
}

// Reads the attributes of the tag whose name ends at from, up to its ">". Nothing when the tag
// does not end on this line or a quoted value is not closed.
std::optional<Tag> readTag(const QString& line, qsizetype from)
{
    Tag tag;
    qsizetype i = from;
    const qsizetype size = line.size();
    while (i < size) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('>')) {
            tag.end = i + 1;
            return tag;
        }
        if (c.isSpace() || c == QLatin1Char('/')) {
            ++i;
            continue;
        }
        const qsizetype nameStart = i;
        while (i < size && !line.at(i).isSpace() && line.at(i) != QLatin1Char('=') &&
               line.at(i) != QLatin1Char('>'))
            ++i;
        const QStringView attribute = QStringView(line).sliced(nameStart, i - nameStart);
        while (i < size && line.at(i).isSpace())
            ++i;
        QString value;
        if (i < size && line.at(i) == QLatin1Char('=')) {
            ++i;
            while (i < size && line.at(i).isSpace())
                ++i;
            if (i < size && (line.at(i) == QLatin1Char('"') || line.at(i) == QLatin1Char('\''))) {
                const QChar quote = line.at(i);
                const qsizetype close = line.indexOf(quote, i + 1);
                if (close < 0)
                    return std::nullopt;
                value = line.sliced(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < size && !line.at(i).isSpace() && line.at(i) != QLatin1Char('>'))
                    ++i;
                value = line.sliced(valueStart, i - valueStart);
            }
        }
        if (!tag.hasHref && attribute.compare(QLatin1StringView("href"), Qt::CaseInsensitive) == 0) {
            tag.href = value;
            tag.hasHref = true;
        }
    }
    return std::nullopt;
}

// The text from start up to the next "<", or to the end of the line when there is none.
QString textUpToTag(const QString& line, qsizetype start)
{
    const qsizetype close = line.indexOf(QLatin1Char('<'), start);
    return close < 0 ? line.sliced(start) : line.sliced(start, close - start);
}

BookmarkRead readFile(const QString& path,
                      const std::function<void(const QStringList&, BookmarkRead&)>& parse)
{
    BookmarkRead read;
    TextFileLines text = ReadTextLines(path);
    read.status = text.status;
    read.message = text.message;
    if (text.status != TextFileStatus::Read)
        return read;
    read.lineCount = static_cast<int>(text.lines.size());
    parse(text.lines, read);
    if (read.rows.isEmpty())
        read.message = QStringLiteral("No bookmarks were found in \"%1\".").arg(path);
    return read;
}

// The name as read, or the address's name where the name is blank: the entry editor refuses an
// entry without a name.
QString nameOrAddress(const QString& name, const QString& address)
{
    return TrimBlanksAndControls(name).isEmpty() ? NameOfAddress(address) : name;
}

} // namespace

QString NameOfAddress(const QString& address)
{
    const QUrl url(TrimBlanksAndControls(address));
    // In letters a reader knows, as browsers show it, whatever the domain's ending.
    const QString host = QUrl::fromAce(url.host(QUrl::EncodeUnicode).toLatin1(), QUrl::IgnoreIDNWhitelist);
    if (host.isEmpty())
        return TrimBlanksAndControls(address);
    const QString path = url.path();
    return path == QLatin1String("/") ? host : host + path;
}

void BookmarkReader::ParseNetscapeLines(const QStringList& lines, bool withFolders, BookmarkRead& read)
{
    QString folder;
    int number = 0;
    for (const QString& line : lines) {
        ++number;
        if (withFolders) {
            const qsizetype heading = findTag(line, QLatin1StringView("h3"));
            if (heading >= 0) {
                // A heading names the folder of every later link, until the next heading.
                const std::optional<Tag> tag = readTag(line, heading + 3);
                if (tag)
                    folder = DecodeCharacterReferences(textUpToTag(line, tag->end));
            }
        }
        const qsizetype link = findTag(line, QLatin1StringView("a"));
        if (link < 0)
            continue;
        if (withFolders && line.contains(QLatin1StringView("place:")))
            continue;
        const std::optional<Tag> tag = readTag(line, link + 2);
        if (!tag) {
            read.skippedLines.append(number);
            continue;
        }
        if (!tag->hasHref)
            continue; // an anchor such as <A NAME=...> is no bookmark
        const QString address = DecodeCharacterReferences(tag->href);
        read.rows.append({nameOrAddress(DecodeCharacterReferences(textUpToTag(line, tag->end)), address),
                          kImportMark, address, withFolders ? folder : QString()});
    }
}

void BookmarkReader::ParseOperaLines(const QStringList& lines, BookmarkRead& read)
{
    QString name;
    for (const QString& line : lines) {
        if (line.contains(QLatin1StringView("NAME=")))
            name = line.sliced(line.indexOf(QLatin1Char('=')) + 1);
        if (line.contains(QLatin1StringView("URL="))) {
            const QString address = line.sliced(line.indexOf(QLatin1Char('=')) + 1);
            read.rows.append({nameOrAddress(name, address), kImportMark, address, {}});
        }
    }
}

BookmarkRead BookmarkReader::ReadFirefoxFile(const QString& path)
{
    return readFile(
        path, [](const QStringList& lines, BookmarkRead& read) { ParseNetscapeLines(lines, true, read); });
}

BookmarkRead BookmarkReader::ReadSafariFile(const QString& path)
{
    return readFile(
        path, [](const QStringList& lines, BookmarkRead& read) { ParseNetscapeLines(lines, false, read); });
}

BookmarkRead BookmarkReader::ReadOperaFile(const QString& path)
{
    return readFile(path, [](const QStringList& lines, BookmarkRead& read) { ParseOperaLines(lines, read); });
}

BookmarkRead BookmarkReader::LoadDataToGrid(const QString& folder)
{
    BookmarkRead read;
    read.status = TextFileStatus::Read;
    WalkShortcutFiles(
        folder, SuffixCase::Exact,
        [&read](const ShortcutFile& file) {
            read.rows.append({file.fileName, kImportMark, file.address, {}});
        },
        &read.skippedFiles);
    return read;
}
