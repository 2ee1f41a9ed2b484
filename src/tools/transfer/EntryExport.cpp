/*
 * Turns the store's entries into export data: each entry that is not private becomes one
 * comma-separated line, and the joined text is converted to bytes and written atomically with mode
 * 0600. For shortcuts, PrepareURL gathers the addresses of existing .url files, and PrepareGrid
 * lists the store's non-deleted entries whose address is not among them. The mark functions set or
 * clear each row's status against kExportMark, and ExportShortcuts writes one file for each row
 * carrying that mark. Both store loops read entries while a KeptDocument over the store exists.
 */
#include "tools/transfer/EntryExport.h"

#include "platform/AtomicFile.h"
#include "store/EntryStore.h"
#include "store/StoreError.h"
#include "store/caBlock.h"
#include "tools/transfer/RowMarks.h"
#include "tools/transfer/ShortcutFiles.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>

namespace {

// A file name may hold at most this many bytes on Linux file systems.
constexpr int kNameMaxBytes = 255;

// CR LF ends each CSV line and each line of a shortcut file's body.
const QString kLineEnd = QStringLiteral("\r\n");

QString flag(bool value)
{
    // True is written as "-1" and false as "0", so a private entry's flag column reads -1.
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

QString date(const QDateTime& value)
{
    // Each date keeps only its day part; the time of day is dropped.
    const QDate day = value.date();
    // Digit by digit: QDate::toString goes through the locale's formatter, for each of the tens
    // of thousands of dates of an export.
    if (!day.isValid() || day.year() < 1 || day.year() > 9999)
        return day.toString(QStringLiteral("MM/dd/yyyy"));
    // The slashes at offsets 2 and 5 stay from the literal; only the digit places are overwritten.
    char text[] = "MM/dd/yyyy";
    // Writes digits from the right, padding with zeros: digits(6, 45, 4) gives "0045", and month 3
    // gives "03".
    const auto digits = [&text](int at, int value, int count) {
        for (int i = count - 1; i >= 0; --i, value /= 10)
            text[at + i] = static_cast<char>('0' + value % 10);
    };
    digits(0, day.month(), 2);
    digits(3, day.day(), 2);
    digits(6, day.year(), 4);
    // Ten characters, which leaves out the literal's terminating zero.
    return QString::fromLatin1(text, 10);
}

// The characters of text from the front whose UTF-8 form fits into maxBytes, never splitting
// a surrogate pair.
QString fitBytes(const QString& text, int maxBytes)
{
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // A valid high and low surrogate pair is measured and taken as one unit, so both of its
        // QChars go in or neither does; a lone surrogate is measured on its own.
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        // UTF-8 size of this character: 1 for ASCII, 2 for "é", 4 for a surrogate pair.
        const int size = static_cast<int>(text.sliced(i, length).toUtf8().size());
        // Stops at the first character that would overflow, even if a later, shorter one would
        // still fit.
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += length;
    }
    return text.left(i);
}

bool isSymbolicLink(const QString& path)
{
    struct stat status;
    // lstat does not follow the link, so it is the name itself that is tested; a path that does
    // not exist fails lstat and counts as no link.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

} // namespace

QString EntryExport::CsvField(const QString& value)
{
    // A single special character makes the whole value quoted: a"b,c becomes "a""b,c".
    for (const QChar c : value) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') ||
            c == QLatin1Char('\n')) {
            QString quoted = value;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + quoted + QLatin1Char('"');
        }
    }
    // Values without special characters, the empty one included, are written bare.
    return value;
}

QString EntryExport::CsvLine(const caBlock& entry)
{
    // Numbers, flags and dates cannot hold a comma or a quote, so only the text fields go through
    // CsvField.
    const QStringList fields = {QString::number(entry.NodeIndex),
                                CsvField(entry.name),
                                CsvField(entry.website),
                                CsvField(entry.pass),
                                CsvField(entry.keywords),
                                QString::number(entry.page),
                                CsvField(entry.folder),
                                CsvField(entry.args),
                                QString::number(entry.iRating),
                                QString::number(entry.iImportant),
                                flag(entry.bPing),
                                flag(entry.bBad),
                                flag(entry.bTrack),
                                flag(entry.bHot),
                                flag(entry.bVHot),
                                flag(entry.bPrivate),
                                date(entry.dtCreated),
                                date(entry.dtModif),
                                date(entry.dtUpdat),
                                date(entry.dtHttp),
                                date(entry.dtLastV),
                                date(entry.dtPing),
                                CsvField(entry.Browser)};
    return fields.join(QLatin1Char(','));
}

QByteArray EntryExport::ExportBytes(EntryStore& store, ExportFormat format)
{
    const QString ending = format == ExportFormat::Text ? QStringLiteral("\r\r\r\n") : kLineEnd;
    QString text;
    KeptDocument kept(store);
    // An unreadable file reads as an empty one; exporting that would report an empty list as
    // exported.
    if (store.File().IsDamaged())
        throw StoreError(QStringLiteral("The data file could not be read; nothing was exported."));
    // A single caBlock is reused and refilled for every index.
    const int count = store.ReadXMLCount();
    caBlock entry;
    for (int i = 0; i < count; ++i) {
        store.ReadXMLData(i, entry, true);
        // Private entries are left out, so the file may hold fewer lines than count.
        if (entry.bPrivate)
            continue;
        text += CsvLine(entry);
        text += ending;
    }
    // The locale's encoding, which Qt takes as UTF-8 on this system.
    return text.toLocal8Bit();
}

WriteResult EntryExport::WriteExportFile(const QString& path, const QByteArray& bytes, bool replaceExisting)
{
    WriteResult result;
    AtomicWrite how;
    // Read and write for the owner only, because the lines hold the password field.
    how.newFileMode = 0600;
    how.keepExistingMode = false;
    // On Exists or Failed, the message is whatever WriteFileAsked put there; only a written file
    // gets the fixed success text.
    switch (WriteFileAsked(path, bytes, replaceExisting, &result.message, how)) {
    case FileWriteOutcome::Exists:
        result.outcome = WriteOutcome::Exists;
        break;
    case FileWriteOutcome::Failed:
        result.outcome = WriteOutcome::Failed;
        break;
    case FileWriteOutcome::Written:
        result.outcome = WriteOutcome::Written;
        result.message = QStringLiteral("List succesfully exported");
        break;
    }
    return result;
}

void EntryExport::PrepareURL(const QString& folder, QStringList& shortcutURLs)
{
    // Appends without clearing, so a list that already holds addresses keeps them.
    WalkShortcutFiles(
        folder, SuffixCase::AnyCase,
        [&shortcutURLs](const ShortcutFile& file) { shortcutURLs.append(file.address); }, nullptr);
}

QVector<ExportRow> EntryExport::PrepareGrid(EntryStore& store, const QStringList& shortcutURLs)
{
    // The lookup is exact, so an address that differs only in case or a trailing slash still gets
    // a row.
    const QSet<QString> present(shortcutURLs.begin(), shortcutURLs.end());
    QVector<ExportRow> rows;
    KeptDocument kept(store);
    const int count = store.ReadXMLCount();
    caBlock entry;
    for (int i = 0; i < count; ++i) {
        store.ReadXMLData(i, entry, true);
        // Only deleted entries and those that already have a shortcut are dropped; private ones
        // stay, unlike in ExportBytes.
        if (entry.Deleted || present.contains(entry.website))
            continue;
        // The status starts empty, so each new row is unmarked.
        rows.append({entry.name, QString(), entry.website});
    }
    return rows;
}

void EntryExport::ToggleRow(QVector<ExportRow>& rows, int row)
{
    ToggleMark(rows, row, kExportMark);
}

void EntryExport::SelectAll(QVector<ExportRow>& rows)
{
    SetEveryMark(rows, kExportMark);
}

void EntryExport::DeselectAll(QVector<ExportRow>& rows)
{
    SetEveryMark(rows, QString());
}

void EntryExport::InvertSelection(QVector<ExportRow>& rows)
{
    InvertMarks(rows, kExportMark);
}

QString EntryExport::SafeFileName(const QString& name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        // Anything below 0x20, DEL, and other characters Qt places in the control category (such
        // as 0x80–0x9F) become "_".
        const bool control =
            c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control;
        safe.append(control || c == QLatin1Char('/') || c == QLatin1Char('\\') ? QLatin1Char('_') : c);
    }
    // A leading dot would hide the file, and "." and ".." name folders.
    qsizetype dots = 0;
    // Only the leading dots are removed: "..a.b" becomes "a.b", and "..." becomes empty and then
    // "_".
    while (dots < safe.size() && safe.at(dots) == QLatin1Char('.'))
        ++dots;
    safe.remove(0, dots);
    // 255 − 4 = 251 bytes, leaving room for ".url".
    safe = fitBytes(safe, kNameMaxBytes - 4);
    if (safe.isEmpty())
        safe = QStringLiteral("_");
    return safe;
}

QByteArray EntryExport::ShortcutBytes(const QString& website)
{
    // For a website w, the body is "[InternetShortcut]", CR LF, "URL=w", CR LF.
    return (QStringLiteral("[InternetShortcut]") + kLineEnd + QStringLiteral("URL=") + website + kLineEnd)
        .toLocal8Bit();
}

ShortcutExportResult EntryExport::ExportShortcuts(const QString& folder, QVector<ExportRow>& rows,
                                                  const QString& ownFolder)
{
    ShortcutExportResult result;
    const auto firstMarked = std::find_if(rows.cbegin(), rows.cend(),
                                          [](const ExportRow& row) { return row.status == kExportMark; });
    // With no row marked, the folder is neither checked nor made; the loop writes nothing, and the
    // completion message follows.
    if (firstMarked != rows.cend() && !QFileInfo::exists(folder)) {
        // The program's default folder lies below its own data folder and is there for this
        // export, so it is made; a folder the user named is not, as a mistyped name would be.
        const bool own = !ownFolder.isEmpty() && QDir::cleanPath(folder) == QDir::cleanPath(ownFolder);
        if (!own || !QDir().mkpath(folder)) {
            // The first marked row is reported as failed, because no row was written.
            result.failedRow = int(firstMarked - rows.cbegin());
            result.message =
                own ? QStringLiteral("The folder \"%1\" could not be created; no shortcut was written.")
                          .arg(folder)
                    : QStringLiteral("The folder \"%1\" does not exist; no shortcut was written.")
                          .arg(folder);
            return result;
        }
    }
    const QDir dir(folder);
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].status != kExportMark)
            continue;
        // Rows whose names become the same safe name write one path; the later row replaces the
        // earlier one, and both are counted in written.
        const QString path = dir.filePath(SafeFileName(rows[i].name) + QStringLiteral(".url"));
        QString error;
        // A link in the folder could lead the shortcut anywhere; the export writes into the
        // chosen folder only.
        if (isSymbolicLink(path)) {
            error = QStringLiteral("\"%1\" is a symbolic link; the shortcut was not written.").arg(path);
        } else if (ReplaceFileAtomically(path, ShortcutBytes(rows[i].website), &error)) {
            ++result.written;
            continue;
        }
        // Shortcuts written before this row stay on disk and are counted in written; this row's
        // mark and every later mark stay set.
        result.failedRow = i;
        result.message = error;
        return result;
    }
    // Marks are cleared only when every marked row was written.
    DeselectAll(rows);
    result.message = QStringLiteral("Export to IE Complete!");
    return result;
}
