// The list keeps the rows of every entry between keys of the search box and follows the store's
// own changes entry by entry. Whatever road it takes, its rows and keyword rows must be exactly
// those a list reading the file afresh shows, in both directions and under every filter.
#include "DataFileFixtures.h"
#include "store/EntryLists.h"
#include "store/EntryStore.h"
#include "store/StoreError.h"
#include "support/TempHome.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// One fixed day serves both the entries' initial dates and every store's idea of today, so the
// kept list and the freshly read list never differ because the clock moved between them.
const QDate kToday(2026, 12, 12);

// Each entry differs from the others by its day, which sets both its website and its last visit in
// January 2020. New is set so that ReadWriteXMLBlock adds the block, as append relies on when it
// returns the block's id.
caBlock entryNamed(const QString& name, const QString& keywords, int day)
{
    caBlock block;
    InitBlock(block, kToday);
    block.New = true;
    block.name = name;
    block.keywords = keywords;
    block.website = QStringLiteral("https://%1.example").arg(day);
    block.hint = QStringLiteral("hint of ") + name;
    block.dtLastV = QDateTime(QDate(2020, 1, day), QTime(9, 30));
    return block;
}

// The id follows the tooltip so that entries with equal names, such as the two "Bank" entries,
// still give distinct texts, and their order within a tie is compared too.
QStringList rowTexts(const EntryLists& lists)
{
    QStringList texts;
    for (const EntryRow& row : lists.Rows())
        texts << row.Tooltip() + QLatin1Char('|') + row.id;
    return texts;
}

class EntryListsFollowTest : public ::testing::Test
{
protected:
    // lists is built from store in the initialiser list, which works only because store is
    // declared before lists. The data file and today are set only after that.
    EntryListsFollowTest() : lists(store)
    {
        store.SetDataFile(home.file("data.qvkx"));
        store.SetToday([] { return kToday; });
        QVector<caBlock> blocks = {
            entryNamed("Bank", "Bank, Mail", 1),   entryNamed("mail box", "Mail", 2),
            entryNamed("Zoo", "Fun", 3),           entryNamed("bank", "Bank", 4),
            entryNamed("Alpha 9", "Mail", 5),      entryNamed("Delta", "", 6),
            entryNamed("echo 99", "Fun, Mail", 7), entryNamed("Bank", "Bank", 8),
        };
        // The ids are read back from the vector after the append, so AppendXMLBlocks must fill in
        // each block's id. ids[i] then names the i-th entry in the order listed above.
        EXPECT_TRUE(store.AppendXMLBlocks(blocks));
        for (const caBlock& block : blocks)
            ids << block.id;
    }

    // Every combination of direction and filters, read by the kept list and by a list that has
    // never seen the file.
    void expectRowsAsReadAfresh()
    {
        // A second store on the same file, with the same today, so any difference in rows can come
        // only from how the kept list followed the changes.
        EntryStore freshStore;
        freshStore.SetDataFile(store.DataFile());
        freshStore.SetToday([] { return kToday; });
        EntryLists fresh(freshStore);
        for (const bool ascending : {true, false}) {
            for (const QString search : {"", "a", "9", "BANK"}) {
                for (const QString keyword : {"", "mail"}) {
                    SCOPED_TRACE(QStringLiteral("ascending %1, search '%2', keyword '%3'")
                                     .arg(ascending)
                                     .arg(search, keyword)
                                     .toStdString());
                    // Both lists get the same direction, search and keyword, then read their rows
                    // again before they are compared.
                    for (EntryLists* each : {&lists, &fresh}) {
                        each->SetEntriesAscending(ascending);
                        each->SetSearchText(search);
                        each->SetKeywordFilter(keyword);
                        each->ReadXMLList(true);
                    }
                    EXPECT_EQ(rowTexts(lists), rowTexts(fresh));
                    EXPECT_EQ(lists.EntryCount(), fresh.EntryCount());
                }
            }
        }
        // Keyword rows are compared with deleted entries hidden and shown, after the row loops
        // above have left each list's last filter in place.
        for (const bool showDeleted : {false, true}) {
            SCOPED_TRACE(showDeleted ? "keywords, deleted shown" : "keywords");
            for (EntryLists* each : {&lists, &fresh}) {
                each->SetShowDeleted(showDeleted);
                each->ReadXMLKeywords(true);
            }
            EXPECT_EQ(lists.KeywordRows(), fresh.KeywordRows());
            EXPECT_EQ(lists.KeywordCount(), fresh.KeywordCount());
        }
    }

    // Read is reset after the read so that passing the block back to ReadWriteXMLBlock writes it
    // rather than reading it again, which rename depends on.
    caBlock entryOf(int id)
    {
        caBlock block;
        block.Read = 1;
        block.NodeIndex = id;
        EXPECT_TRUE(store.ReadWriteXMLBlock(block)) << "no entry with id " << id;
        block.Read = 0;
        return block;
    }

    void rename(int id, const QString& name)
    {
        caBlock block = entryOf(id);
        block.name = name;
        EXPECT_TRUE(store.ReadWriteXMLBlock(block));
    }

    int append(const QString& name, const QString& keywords = QString())
    {
        caBlock block = entryNamed(name, keywords, 20);
        EXPECT_TRUE(store.ReadWriteXMLBlock(block));
        return block.id;
    }

    // Only Deleted and NodeIndex are set; no entry data is read first.
    void remove(int id)
    {
        caBlock block;
        block.Deleted = true;
        block.NodeIndex = id;
        EXPECT_TRUE(store.ReadWriteXMLBlock(block));
    }

    TempHome home;
    EntryStore store;
    EntryLists lists;
    QVector<int> ids;
};

} // namespace

TEST_F(EntryListsFollowTest, RowsAfterTheStoresOwnChangesAreThoseOfTheFile)
{
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    // The steps run in order on shared fixture state, so later steps see earlier ones. ids[0] is
    // renamed to its own name before it is removed, and ids[2] is renamed before its dates are
    // written.
    const Step steps[] = {
        {"a rename that moves the entry to the front", [&] { rename(ids[2], "aardvark"); }},
        {"a rename into a tie with other entries", [&] { rename(ids[5], "BANK"); }},
        {"a rename that keeps the name", [&] { rename(ids[0], "Bank"); }},
        {"appends, one of them into a tie",
         [&] {
             append("Bank", "Mail");
             append("yak 9");
         }},
        {"a delete before a renamed entry",
         [&] {
             remove(ids[1]);
             rename(ids[6], "Alpha");
         }},
        {"changes one after the other whose positions move",
         [&] {
             rename(ids[7], "middle");
             remove(ids[3]);
             const int added = append("zulu", "Mail");
             rename(added, "Able");
             remove(ids[0]);
         }},
        {"a batch of appends",
         [&] {
             QVector<caBlock> blocks = {entryNamed("batch b", "Mail", 9), entryNamed("Batch A", "", 10),
                                        entryNamed("aardvark", "Mail", 11)};
             EXPECT_TRUE(store.AppendXMLBlocks(blocks));
         }},
        {"an entry rewritten at its position, keywords too",
         [&] {
             caBlock block = entryOf(ids[4]);
             block.name = QStringLiteral("omega");
             block.keywords = QStringLiteral("Fun");
             EXPECT_TRUE(store.WriteXMLData(block.NodeIndex, block));
         }},
        {"the last visit of some entries",
         [&] {
             // dtLastV and dtPing are written to the same entry with the same date, so the list
             // must give the same rows after either.
             EXPECT_TRUE(store.WriteXMLDates("dtLastV", {{ids[2], QDateTime(QDate(2024, 5, 6), QTime())}}));
         }},
        {"another date of some entries",
         [&] {
             EXPECT_TRUE(store.WriteXMLDates("dtPing", {{ids[2], QDateTime(QDate(2024, 5, 6), QTime())}}));
         }},
        {"a delete of an id no entry has",
         [&] {
             // An id that no entry has is still accepted as a delete, and the rows must stay as
             // they were.
             caBlock block;
             block.Deleted = true;
             block.NodeIndex = 9999;
             EXPECT_TRUE(store.ReadWriteXMLBlock(block));
         }},
        {"every entry deleted",
         [&] {
             // Each pass reads whatever entry is now first and deletes it by id. If a delete left
             // the count unchanged, this loop would never end.
             while (store.ReadXMLCount() > 0) {
                 caBlock first;
                 store.OpenXMLData();
                 ASSERT_TRUE(store.ReadXMLData(0, first));
                 store.CloseXMLData();
                 remove(first.id);
             }
         }},
        {"an append to the empty list", [&] { append("only", "Mail"); }},
    };
    // Both orders are made before the first change, so that each change is followed in both.
    expectRowsAsReadAfresh();
    // Each step is traced by its description, and both lists are compared after every step, not
    // only after the last one.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        expectRowsAsReadAfresh();
    }
}

TEST_F(EntryListsFollowTest, RowsAfterChangesTheStoreDidNotMakeAloneAreThoseOfTheFile)
{
    expectRowsAsReadAfresh();

    // A save that failed leaves no trace of its change in the rows.
    ASSERT_TRUE(QDir().mkdir(home.file("data.qvkz")));
    // A directory in the place of data.qvkz makes the save throw. The "AAA" name would sort first,
    // so a leaked change would show at the front of the rows.
    caBlock phantom = entryOf(ids[3]);
    phantom.name = QStringLiteral("AAA phantom");
    EXPECT_THROW(store.ReadWriteXMLBlock(phantom), StoreError);
    ASSERT_TRUE(QDir().rmdir(home.file("data.qvkz")));
    expectRowsAsReadAfresh();

    // Another program's change between two of the store's own.
    rename(ids[1], "first own");
    {
        // This store writes to the same file as another program would, between two renames made
        // through the fixture's store.
        EntryStore other;
        other.SetDataFile(store.DataFile());
        caBlock block = entryNamed("AAA other", "Mail", 12);
        EXPECT_TRUE(other.ReadWriteXMLBlock(block));
    }
    rename(ids[2], "second own");
    expectRowsAsReadAfresh();
}

TEST_F(EntryListsFollowTest, TheStoreTellsItsOwnChangesBetweenTwoVersionsOnly)
{
    // The comma operator runs ReadShared before Version is taken. Equal versions must give an
    // empty list, not an absent one.
    const quint64 start = (store.File().ReadShared(), store.File().Version());
    const std::optional<QVector<EntryChange>> none = store.ChangesBetween(start, start);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());

    rename(ids[5], "renamed");
    remove(ids[1]);
    append("added");
    const quint64 own = (store.File().ReadShared(), store.File().Version());
    const std::optional<QVector<EntryChange>> changes = store.ChangesBetween(start, own);
    ASSERT_TRUE(changes.has_value());
    struct Expected
    {
        EntryChange::Kind kind;
        int position;
    };
    // ids[5] is still at position 5. Removing ids[1] leaves seven entries, so the appended entry
    // lands at position 7.
    const Expected expected[] = {
        {EntryChange::Updated, 5}, {EntryChange::Removed, 1}, {EntryChange::Appended, 7}};
    ASSERT_EQ(changes->size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(changes->at(static_cast<qsizetype>(i)).kind, expected[i].kind) << i;
        EXPECT_EQ(changes->at(static_cast<qsizetype>(i)).position, expected[i].position) << i;
    }

    // Another program's write: the file read anew is no version the store's changes lead to.
    {
        EntryStore other;
        other.SetDataFile(store.DataFile());
        caBlock block = entryNamed("other", "", 12);
        EXPECT_TRUE(other.ReadWriteXMLBlock(block));
    }
    const quint64 afterOther = (store.File().ReadShared(), store.File().Version());
    // After the other store's write, there is no chain of the store's own changes to the new
    // version, whether starting from start or from own.
    EXPECT_NE(afterOther, own);
    EXPECT_FALSE(store.ChangesBetween(own, afterOther).has_value());
    EXPECT_FALSE(store.ChangesBetween(start, afterOther).has_value());
}
