#include "tools/transfer/BookmarkImport.h"

#include "TransferFixtures.h"
#include "store/DataFileFixtures.h"
#include "store/EntryStore.h"
#include "store/StoreError.h"
#include "store/caBlock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QDateTime kNow(QDate(2026, 12, 12), QTime(21, 30, 15));

class BookmarkImportTest : public ::testing::Test
{
protected:
    BookmarkImportTest()
    {
        store.SetDataFile(home.file("data.qvkx"));
        store.SetToday([] { return kNow.date(); });
    }

    void addEntry(const QString& name, const QString& website)
    {
        caBlock block;
        InitBlock(block, kNow.date());
        block.New = true;
        block.name = name;
        block.website = website;
        ASSERT_TRUE(store.ReadWriteXMLBlock(block));
    }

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
    EXPECT_EQ(cyrillic.website, "https://lenta.example.ru/?a=1&b=2");
    EXPECT_EQ(cyrillic.keywords, QStringLiteral("Новости & Co"));
    EXPECT_EQ(all[4].website, "javascript:alert(\"hi\")");
    EXPECT_TRUE(cyrillic.bPing && cyrillic.bBad && cyrillic.bTrack && cyrillic.bHot && cyrillic.bVHot &&
                cyrillic.bPrivate && cyrillic.bHide);
    EXPECT_FALSE(cyrillic.Deleted);
    for (const QDateTime& d :
         {cyrillic.dtCreated, cyrillic.dtModif, cyrillic.dtUpdat, cyrillic.dtHttp, cyrillic.dtPing})
        EXPECT_EQ(d, kNow);
    EXPECT_EQ(cyrillic.dtLastV, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_TRUE(cyrillic.pass.isEmpty() && cyrillic.folder.isEmpty() && cyrillic.Browser.isEmpty());
    EXPECT_EQ(cyrillic.iRating, 0);
    EXPECT_GT(cyrillic.id, all[0].id);

    // The imported rows lose their mark; the existing one keeps it, the unchosen one stays empty.
    QStringList marks;
    for (const ImportRow& row : read.rows)
        marks.append(row.status);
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
    const Case cases[] = {
        {ImportSource::IE, "Import (1 items) form IE Complete!", "Bankish", ""},
        {ImportSource::Opera, "Import (1 items) from Opera complete!", "Bank.urlish.url", ""},
        {ImportSource::Safari, "Import (1 items) form Safari Complete!", "Bank.urlish.url", ""},
        {ImportSource::Firefox, "Import (1 items) form FireFox Complete!", "Bank.urlish.url", "Folder"},
    };
    for (const Case& c : cases) {
        QVector<ImportRow> rows = {{"Bank.urlish.url", kImportMark, "https://bank.example.com/", "Folder"}};
        const ImportResult result = BookmarkImport::Import(store, rows, c.source, [] { return kNow; });
        EXPECT_EQ(result.message, c.message);
        const caBlock last = entries().constLast();
        EXPECT_EQ(last.name, c.name);
        EXPECT_EQ(last.keywords, c.keywords);
    }
}

TEST_F(BookmarkImportTest, NothingMarkedWritesNothing)
{
    addEntry("Start", "https://start.example.org/");
    const QByteArray before = ReadFile(store.DataFile());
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
    BookmarkImport::ToggleRow(rows, 0);
    BookmarkImport::ToggleRow(rows, 1);
    BookmarkImport::ToggleRow(rows, 3); // no name: stays
    BookmarkImport::ToggleRow(rows, 9); // no such row
    EXPECT_EQ(marks(), (QStringList{"", "IMPORT", "", ""}));
    BookmarkImport::InvertSelection(rows);
    EXPECT_EQ(marks(), (QStringList{"IMPORT", "", "IMPORT", "IMPORT"}));
    BookmarkImport::DeselectAll(rows);
    EXPECT_EQ(marks(), (QStringList{"", "", "", ""}));
    BookmarkImport::SelectAll(rows);
    EXPECT_EQ(marks(), (QStringList{"IMPORT", "IMPORT", "IMPORT", "IMPORT"}));
}

} // namespace
