/*
 * Drives BookmarkImport over a fresh EntryStore in a scratch home. Rows read by BookmarkReader are
 * marked EXIST or IMPORT against the store's addresses, toggled by the user's clicks and buttons,
 * and written as entries. The fixture points the store at data.qvkx and fixes its day to kNow's
 * date. addEntry seeds entries and entries reads them back, so every stored field can be
 * inspected. Each Import gets a clock returning kNow, which makes every stamped date comparable
 * exactly.
 */
#include "tools/transfer/BookmarkImport.h"

#include "TransferFixtures.h"
#include "store/DataFileFixtures.h"
#include "store/EntryStore.h"
#include "store/Helpers.h"
#include "store/StoreError.h"
#include "store/caBlock.h"
#include "support/TempHome.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The store's today and every import clock both derive from this moment.
const QDateTime kNow(QDate(2026, 12, 12), QTime(21, 30, 15));

class BookmarkImportTest : public ::testing::Test
{
protected:
    BookmarkImportTest()
    {
        store.SetDataFile(home.file("data.qvkx"));
        store.SetToday([] { return kNow.date(); });
    }

    // The ASSERT inside a helper ends only this helper, not the calling test.
    void addEntry(const QString& name, const QString& website)
    {
        caBlock block;
        InitBlock(block, kNow.date());
        block.New = true;
        block.name = name;
        block.website = website;
        ASSERT_TRUE(store.ReadWriteXMLBlock(block));
    }

    // Reads every stored entry in index order, including those an import has just added, while a
    // KeptDocument is in scope for the whole loop.
    QVector<caBlock> entries()
    {
        QVector<caBlock> all;
        KeptDocument kept(store);
        const int count = store.ReadXMLCount();
        for (int i = 0; i < count; ++i) {
            caBlock block;
            store.ReadXMLData(i, block, true);
            all.append(block);
        }
        return all;
    }

    TempHome home;
    EntryStore store;
};

TEST_F(BookmarkImportTest, AddressesThatAreEntriesAlreadyAreMarkedExistIgnoringCase)
{
    // The address matches ignoring case, even in the query, so the first two rows of
    // firefox_nested.html come out EXIST.
    addEntry("Start", "HTTPS://START.example.org/");
    addEntry("Cyrillic", QStringLiteral("https://LENTA.example.ru/?A=1&B=2"));
    BookmarkRead read = BookmarkReader::ReadFirefoxFile(TransferFixture("firefox_nested.html"));
    ASSERT_EQ(read.rows.size(), 7);
    BookmarkImport::MarkExisting(read.rows, BookmarkImport::ExistingAddresses(store));
    QStringList marks;
    for (const ImportRow& row : read.rows)
        marks.append(row.status);
    EXPECT_EQ(marks, (QStringList{"EXIST", "EXIST", "IMPORT", "IMPORT", "IMPORT", "IMPORT", "IMPORT"}));
}

TEST_F(BookmarkImportTest, EachChosenRowBecomesAnEntryWithEveryFlagSetInOneSave)
{
    addEntry("Start", "https://start.example.org/");
    BookmarkRead read = BookmarkReader::ReadFirefoxFile(TransferFixture("firefox_nested.html"));
    BookmarkImport::MarkExisting(read.rows, BookmarkImport::ExistingAddresses(store));
    // Row 0 is EXIST and row 2 is now unchosen, so 5 of the 7 rows are written: count 5, and 6
    // entries counting Start.
    BookmarkImport::ToggleRow(read.rows, 2); // the Chinese bookmark is not chosen

    const ImportResult result =
        BookmarkImport::Import(store, read.rows, ImportSource::Firefox, [] { return kNow; });
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(result.count, 5);
    EXPECT_EQ(result.message, QStringLiteral("Import (5 items) form FireFox Complete!"));

    const QVector<caBlock> all = entries();
    ASSERT_EQ(all.size(), 6);
    QStringList names;
    for (const caBlock& entry : all)
        names.append(entry.name);
    EXPECT_EQ(names,
              (QStringList{"Start", QStringLiteral("Лента.ру … главное"), QStringLiteral("Zażółć gęślą jaźń"),
                           "Tom & Jerry's <b>", "Bookmarklet", "lower case link"}));
    const caBlock& cyrillic = all[1];
    // The address is stored as the row carries it, and the Firefox folder becomes the keywords.
    EXPECT_EQ(cyrillic.website, "https://lenta.example.ru/?a=1&b=2");
    EXPECT_EQ(cyrillic.keywords, QStringLiteral("Новости & Co"));
    EXPECT_EQ(all[4].website, "javascript:alert(\"hi\")");
    // Every flag is set and every stamped date is kNow. dtLastV stays at 1899-12-30, and rating,
    // password, folder and browser stay empty.
    EXPECT_TRUE(cyrillic.bPing && cyrillic.bBad && cyrillic.bTrack && cyrillic.bHot && cyrillic.bVHot &&
                cyrillic.bPrivate && cyrillic.bHide);
    EXPECT_FALSE(cyrillic.Deleted);
    for (const QDateTime& d :
         {cyrillic.dtCreated, cyrillic.dtModif, cyrillic.dtUpdat, cyrillic.dtHttp, cyrillic.dtPing})
        EXPECT_EQ(d, kNow);
    EXPECT_EQ(cyrillic.dtLastV, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_TRUE(cyrillic.pass.isEmpty() && cyrillic.folder.isEmpty() && cyrillic.Browser.isEmpty());
    EXPECT_EQ(cyrillic.iRating, 0);
    // New ids come after the id of the entry already stored.
    EXPECT_GT(cyrillic.id, all[0].id);

    // The imported rows lose their mark; the existing one keeps it, the unchosen one stays empty.
    QStringList marks;
    for (const ImportRow& row : read.rows)
        marks.append(row.status);
    // Written rows lose their mark, so importing the same rows again would write nothing.
    EXPECT_EQ(marks, (QStringList{"EXIST", "", "", "", "", "", ""}));
}

TEST_F(BookmarkImportTest, ShortcutRowsLoseEveryDotUrlAndOnlyFirefoxRowsKeepTheirFolder)
{
    struct Case
    {
        ImportSource source;
        QString message;
        QString name;
        QString keywords;
    };
    // Only the IE source strips every ".url", even one inside the name, so Bank.urlish.url gives
    // Bankish. Only Firefox keeps the folder, as keywords, and each source words its message its
    // own way.
    const Case cases[] = {
        {ImportSource::IE, "Import (1 items) form IE Complete!", "Bankish", ""},
        {ImportSource::Opera, "Import (1 items) from Opera complete!", "Bank.urlish.url", ""},
        {ImportSource::Safari, "Import (1 items) form Safari Complete!", "Bank.urlish.url", ""},
        {ImportSource::Firefox, "Import (1 items) form FireFox Complete!", "Bank.urlish.url", "Folder"},
    };
    for (const Case& c : cases) {
        // Each case imports one fresh row into the same store, so the last entry is the one just
        // written.
        QVector<ImportRow> rows = {{"Bank.urlish.url", kImportMark, "https://bank.example.com/", "Folder"}};
        const ImportResult result = BookmarkImport::Import(store, rows, c.source, [] { return kNow; });
        EXPECT_EQ(result.message, c.message);
        const caBlock last = entries().constLast();
        EXPECT_EQ(last.name, c.name);
        EXPECT_EQ(last.keywords, c.keywords);
    }
}

TEST_F(BookmarkImportTest, ABookmarkWithoutANameIsNamedByItsHostAndPath)
{
    // Each source's file as the browser writes a link without a name, beside one with a name.
    struct Case
    {
        ImportSource source;
        QByteArray file;
        QStringList names;
    };
    const Case cases[] = {
        {ImportSource::Firefox,
         "<DL><p>\n<DT><H3>Bookmarks Toolbar</H3>\n<DL><p>\n"
         "<DT><A HREF=\"https://www.youtube.com/\" ICON=\"data:image/png;base64,AAAA\"></A>\n"
         "<DT><A HREF=\"https://example.org/news/today.html?page=2\"> \t</A>\n"
         "<DT><A HREF=\"https://example.org/\">Example</A>\n"
         "<DT><A HREF=\"javascript:void(0)\"></A>\n</DL><p>\n</DL><p>\n",
         {"www.youtube.com", "example.org/news/today.html", "Example", "javascript:void(0)"}},
        {ImportSource::Safari,
         "<DT><A HREF=\"http://b%C3%BCcher.example/Kinder/\"></A>\n",
         {QStringLiteral("bücher.example/Kinder/")}},
        // Links above the hotlist's first name line have none.
        {ImportSource::Opera,
         "Opera Hotlist version 2.0\n#URL\n\tURL=http://opera.example/a/b\n#URL\n\tNAME=Named\n"
         "\tURL=http://opera.example/c\n",
         {"opera.example/a/b", "Named"}},
    };
    for (const Case& c : cases) {
        const QString path = home.file(QStringLiteral("bookmarks.txt"));
        WriteFile(path, c.file);
        BookmarkRead read = c.source == ImportSource::Opera    ? BookmarkReader::ReadOperaFile(path)
                            : c.source == ImportSource::Safari ? BookmarkReader::ReadSafariFile(path)
                                                               : BookmarkReader::ReadFirefoxFile(path);
        QStringList shown;
        for (const ImportRow& row : read.rows)
            shown << row.name;
        EXPECT_EQ(shown, c.names) << c.file.toStdString();
        // Every row can be clicked and goes into the data file under the name the grid showed.
        const int before = entries().size();
        // Two toggles leave each mark as it was. This shows every row accepts a click and is still
        // imported afterwards.
        for (int row = 0; row < read.rows.size(); ++row) {
            BookmarkImport::ToggleRow(read.rows, row);
            BookmarkImport::ToggleRow(read.rows, row);
        }
        EXPECT_EQ(BookmarkImport::Import(store, read.rows, c.source, [] { return kNow; }).count,
                  c.names.size());
        QStringList written;
        for (const caBlock& entry : entries().mid(before))
            written << entry.name;
        EXPECT_EQ(written, c.names);
    }
    // A shortcut file named only ".url" loses its whole name to the import.
    QVector<ImportRow> rows = {{".url", kImportMark, "https://shortcut.example/path", {}}};
    BookmarkImport::Import(store, rows, ImportSource::IE, [] { return kNow; });
    EXPECT_EQ(entries().constLast().name, "shortcut.example/path");
}

TEST_F(BookmarkImportTest, TheUnnamedToolbarBookmarkOfARealFirefoxExportGetsAName)
{
    // Without the shared folder the test is reported as skipped rather than run.
    const QString shared = QStringLiteral("/work/shared/fixtures/real-world");
    if (!QDir(shared).exists())
        GTEST_SKIP() << "the shared real-world fixtures are not here: " << shared.toStdString();
    BookmarkRead read =
        BookmarkReader::ReadFirefoxFile(shared + "/firefox/bookmarks-tools_firefox_bookmarks.html");
    ASSERT_EQ(read.status, TextFileStatus::Read);
    const ImportRow youtube = {"www.youtube.com", kImportMark, "https://www.youtube.com/",
                               "Bookmarks Toolbar"};
    EXPECT_TRUE(read.rows.contains(youtube));
    BookmarkImport::SelectAll(read.rows);
    const ImportResult result =
        BookmarkImport::Import(store, read.rows, ImportSource::Firefox, [] { return kNow; });
    EXPECT_EQ(result.count, read.rows.size());
    int unnamed = 0;
    bool found = false;
    for (const caBlock& entry : entries()) {
        // A name made only of blanks or control characters counts as missing.
        unnamed += TrimBlanksAndControls(entry.name).isEmpty() ? 1 : 0;
        found = found || (entry.name == youtube.name && entry.website == youtube.website);
    }
    EXPECT_EQ(unnamed, 0);
    EXPECT_TRUE(found);
}

TEST_F(BookmarkImportTest, NothingMarkedWritesNothing)
{
    addEntry("Start", "https://start.example.org/");
    const QByteArray before = ReadFile(store.DataFile());
    // Neither an EXIST row nor a row with no mark is imported, so the file's bytes stay as they
    // were.
    QVector<ImportRow> rows = {{"a", kExistMark, "https://a.example/", {}},
                               {"b", QString(), "https://b/", {}}};
    const ImportResult result = BookmarkImport::Import(store, rows, ImportSource::Opera, [] { return kNow; });
    EXPECT_EQ(result.count, 0);
    EXPECT_EQ(result.message, QStringLiteral("Nothing to Import!"));
    EXPECT_EQ(ReadFile(store.DataFile()), before);
    EXPECT_EQ(rows[0].status, kExistMark);
}

TEST_F(BookmarkImportTest, ADamagedDataFileStopsTheImportAndKeepsTheMarks)
{
    // The header text followed by filler gives a file the store cannot read. The import throws
    // StoreError without writing the file or clearing any mark.
    WriteFile(store.DataFile(),
              QByteArray("QV10, Quillaby v1.0 Data File \r\n\x1A", 33) + QByteArray(64, 'x'));
    const QByteArray before = ReadFile(store.DataFile());
    QVector<ImportRow> rows = {{"a", kImportMark, "https://a.example/", {}}};
    EXPECT_THROW(BookmarkImport::Import(store, rows, ImportSource::Opera, [] { return kNow; }), StoreError);
    EXPECT_EQ(ReadFile(store.DataFile()), before);
    EXPECT_EQ(rows[0].status, kImportMark);
}

TEST(BookmarkMarksTest, ClicksAndButtonsSetTheMarks)
{
    QVector<ImportRow> rows = {{"a", kImportMark, "u1", {}},
                               {"b", kExistMark, "u2", {}},
                               {"c", QString(), "u3", {}},
                               {QString(), QString(), "u4", {}}};
    auto marks = [&rows] {
        QStringList all;
        for (const ImportRow& row : rows)
            all.append(row.status);
        return all;
    };
    // ToggleRow swaps IMPORT and no mark, and turns EXIST into IMPORT. It ignores a nameless row
    // and an index past the end.
    BookmarkImport::ToggleRow(rows, 0);
    BookmarkImport::ToggleRow(rows, 1);
    BookmarkImport::ToggleRow(rows, 3); // no name: stays
    BookmarkImport::ToggleRow(rows, 9); // no such row
    EXPECT_EQ(marks(), (QStringList{"", "IMPORT", "", ""}));
    // InvertSelection and SelectAll also mark the nameless row; only ToggleRow leaves it alone.
    BookmarkImport::InvertSelection(rows);
    EXPECT_EQ(marks(), (QStringList{"IMPORT", "", "IMPORT", "IMPORT"}));
    BookmarkImport::DeselectAll(rows);
    EXPECT_EQ(marks(), (QStringList{"", "", "", ""}));
    BookmarkImport::SelectAll(rows);
    EXPECT_EQ(marks(), (QStringList{"IMPORT", "IMPORT", "IMPORT", "IMPORT"}));
}

} // namespace
