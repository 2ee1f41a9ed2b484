/*
 * Reads internet shortcut files and walks a folder tree for them. WalkShortcutFiles lists each
 * folder in name order, goes down into subfolders as it meets them and skips symbolic links. Each
 * file with a matching suffix is read with ReadTextLines, and ShortcutAddress then takes the
 * address from its lines. Each file that cannot be read or has no address is reported to the
 * optional skipped list rather than to found.
 */
#include "tools/transfer/ShortcutFiles.h"

#include "tools/transfer/BookmarkText.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kUrlKey = QStringLiteral("URL=");

bool hasShortcutSuffix(const QString& fileName, SuffixCase suffixCase)
{
    return fileName.endsWith(QStringLiteral(".url"),
                             suffixCase == SuffixCase::Exact ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

} // namespace

bool ShortcutAddress(const QStringList& lines, QString& address)
{
    bool found = false;
    for (const QString& line : lines) {
        // The match is case-sensitive, so a line holding only "url=" is ignored.
        if (!line.contains(kUrlKey))
            continue;
        // Each match overwrites the last, so the last matching line wins, and remove strips every
        // "URL=" in it: "URL=a/URL=b" gives "a/b".
        address = line;
        address.remove(kUrlKey);
        found = true;
    }
    return found;
}

void WalkShortcutFiles(const QString& folder, SuffixCase suffixCase,
                       const std::function<void(const ShortcutFile&)>& found, QVector<SkippedFile>* skipped)
{
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Tested before isDir, so a link to a folder is never entered.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            // Recursing at the folder's own place in the name order puts its files before later
            // names in this folder.
            WalkShortcutFiles(entry.filePath(), suffixCase, found, skipped);
            continue;
        }
        if (!entry.isFile() || !hasShortcutSuffix(entry.fileName(), suffixCase))
            continue;
        const TextFileLines text = ReadTextLines(entry.filePath());
        if (text.status != TextFileStatus::Read) {
            if (skipped)
                skipped->append({entry.filePath(), text.message});
            continue;
        }
        // The address stays empty until ShortcutAddress fills it from the lines just read.
        ShortcutFile file{entry.filePath(), entry.fileName(), {}};
        if (!ShortcutAddress(text.lines, file.address)) {
            if (skipped)
                skipped->append({entry.filePath(), QStringLiteral("The file holds no \"URL=\" line.")});
            continue;
        }
        found(file);
    }
}
