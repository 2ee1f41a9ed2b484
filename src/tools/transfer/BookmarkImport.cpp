/*
 * ExistingAddresses collects the case-folded web address of every link in the data file's link
 * list, and MarkExisting sets EXIST on rows that match one. The select functions only edit the
 * status column. Import turns each row marked IMPORT into an entry through EntryOfRow and hands
 * them all to one AppendXMLBlocks call. It clears the IMPORT marks only after that call succeeds,
 * so a refused save leaves the user's choices as they were.
 */
#include "tools/transfer/BookmarkImport.h"

#include "store/DataDocument.h"
#include "store/EntryStore.h"
#include "store/Helpers.h"
#include "store/caBlock.h"
#include "tools/transfer/RowMarks.h"

namespace {

// The tail of the closing message; Import puts "Import (" and the count before it, so three Opera
// rows give "Import (3 items) from Opera complete!".
QString endingOf(ImportSource source)
{
    switch (source) {
    case ImportSource::Firefox:
        return QStringLiteral(" items) form FireFox Complete!");
    case ImportSource::IE:
        return QStringLiteral(" items) form IE Complete!");
    case ImportSource::Opera:
        return QStringLiteral(" items) from Opera complete!");
    case ImportSource::Safari:
        return QStringLiteral(" items) form Safari Complete!");
    }
    return {};
}

} // namespace

QSet<QString> BookmarkImport::ExistingAddresses(EntryStore& store)
{
    QSet<QString> addresses;
    // The shared document is held until the walk ends, so the nodes read below stay valid.
    const std::shared_ptr<const DataDocument> document = store.File().ReadShared();
    const pugi::xml_node list = DataDocument::FindChild(document->Root(), "linkslist");
    for (pugi::xml_node link = DataDocument::FirstLink(list); link; link = DataDocument::NextLink(link))
        addresses.insert(DataDocument::AttributeText(link, "website").toCaseFolded());
    return addresses;
}

void BookmarkImport::MarkExisting(QVector<ImportRow>& rows, const QSet<QString>& existing)
{
    for (ImportRow& row : rows) {
        if (existing.contains(row.website.toCaseFolded()))
            row.status = kExistMark;
    }
}

void BookmarkImport::ToggleRow(QVector<ImportRow>& rows, int row)
{
    // Out-of-range row numbers are ignored.
    if (row >= 0 && row < rows.size() && !rows[row].name.isEmpty())
        ToggleMark(rows, row, kImportMark);
}

void BookmarkImport::SelectAll(QVector<ImportRow>& rows)
{
    SetEveryMark(rows, kImportMark);
}

void BookmarkImport::DeselectAll(QVector<ImportRow>& rows)
{
    SetEveryMark(rows, QString());
}

void BookmarkImport::InvertSelection(QVector<ImportRow>& rows)
{
    InvertMarks(rows, kImportMark);
}

caBlock BookmarkImport::EntryOfRow(const ImportRow& row, ImportSource source, const QDateTime& now)
{
    caBlock block;
    block.Read = 0;
    block.Deleted = false;
    block.New = true;
    block.name = row.name;
    // QString::remove drops every ".url" in the name, not only a trailing one.
    if (source == ImportSource::IE)
        block.name.remove(QStringLiteral(".url"));
    // A shortcut named only ".url" is left without a name; the entry editor refuses such an entry.
    if (TrimBlanksAndControls(block.name).isEmpty())
        block.name = NameOfAddress(row.website);
    block.website = row.website;
    // Only Firefox rows carry their bookmark folder, which becomes the entry's keywords.
    if (source == ImportSource::Firefox)
        block.keywords = row.folder;
    block.bPing = block.bBad = block.bTrack = block.bHot = block.bVHot = block.bPrivate = block.bHide = true;
    block.dtCreated = block.dtModif = block.dtUpdat = block.dtHttp = block.dtPing = now;
    // The zero date: never visited.
    block.dtLastV = QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    return block;
}

ImportResult BookmarkImport::Import(EntryStore& store, QVector<ImportRow>& rows, ImportSource source,
                                    const std::function<QDateTime()>& now)
{
    ImportResult result;
    QVector<caBlock> entries;
    entries.reserve(rows.size());
    // One moment for the whole import, which is one save: asking the clock for the local time
    // per row costs a look at the system's time zone per row.
    const QDateTime moment = now();
    for (const ImportRow& row : rows) {
        if (row.status == kImportMark)
            entries.append(EntryOfRow(row, source, moment));
    }
    // With no marked row, nothing is written and saved stays true.
    if (entries.isEmpty()) {
        result.message = QStringLiteral("Nothing to Import!");
        return result;
    }
    // A false return is taken as a read-only file: count stays 0 and the rows keep their marks.
    if (!store.AppendXMLBlocks(entries)) {
        result.saved = false;
        result.message = QStringLiteral("The data file is read-only; nothing was imported.");
        return result;
    }
    result.count = static_cast<int>(entries.size());
    result.message = QStringLiteral("Import (") + QString::number(result.count) + endingOf(source);
    // Only IMPORT marks are cleared; EXIST and other marks stay.
    for (ImportRow& row : rows) {
        if (row.status == kImportMark)
            row.status.clear();
    }
    return result;
}
