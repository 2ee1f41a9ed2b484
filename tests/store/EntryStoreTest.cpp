/*
 * Tests EntryStore reading and writing caBlock records in an XML data file, using a fixed date for
 * new entries. Records go in through ReadWriteXMLBlock, which appends when New is set, deletes by
 * id when Deleted is set, reads by id when Read is set and otherwise writes at the position in
 * NodeIndex. WriteXMLData and ReadXMLData work by position, and ReadXMLData needs a kept document
 * opened with OpenXMLData and released with CloseXMLData, which is a snapshot of the file at that
 * time. The tests also cover the id counter, the admin block, conversion errors that leave the
 * file or record untouched, and saving under a key phrase.
 */
#include "store/EntryStore.h"

#include "DataFileFixtures.h"
#include "FakeFileStatus.h"
#include "store/StoreError.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A fixed date, injected with SetToday, makes the dates InitBlock and new entries get comparable.
const QDate kToday(2026, 12, 12);

// InitBlock's defaults plus New, so ReadWriteXMLBlock treats the record as an append.
caBlock newEntry(const QString& name)
{
    caBlock block;
    InitBlock(block, kToday);
    block.New = true;
    block.name = name;
    return block;
}

// Every stored field set to something a naive writer or reader would damage.
caBlock everyField()
{
    caBlock block;
    block.New = true;
    block.name = QStringLiteral("Ünïcödé 名前 \"q\" 'a' & <b>");
    block.website = QStringLiteral("https://example.com/a?b=1&c=2");
    block.websiteF = QStringLiteral("https://example.com/");
    block.pass = QStringLiteral("user=ann|pass=p'w\"&<>=|");
    block.folder = QStringLiteral("/home/ann/My Folder");
    block.args = QStringLiteral("--x \"y z\"");
    block.Browser = QStringLiteral("Chrome");
    block.keywords = QStringLiteral("Bank, Mail");
    block.hint = QStringLiteral("line one\r\nline two\nline three\rend\ttab");
    block.Window = QStringLiteral("MINIMIZED");
    // The RTF comment carries every byte from 0x80 to 0xFF, so any text decoding on the way to or
    // from the file would change it.
    QByteArray rtf("{\\rtf1\\ansi\\ansicpg1252 ");
    for (int b = 0x80; b < 0x100; ++b)
        rtf.append(static_cast<char>(b));
    rtf.append("\r\n\\par }");
    block.comment = rtf;
    block.Author = QByteArray("{\\rtf1 author\x92s}");
    block.summary1 = QByteArray("{\\rtf1 one}");
    block.summary2 = QByteArray("{\\rtf1 two\r\n}");
    block.page = 5;
    block.iRating = 10;
    block.iImportant = 3;
    block.Count = 1234;
    block.bPing = true;
    block.bBad = false;
    block.bTrack = true;
    block.bHot = true;
    block.bVHot = true;
    block.bPrivate = true;
    block.bHide = true;
    block.Specific = true;
    block.dtCreated = QDateTime(QDate(2001, 1, 2), QTime(0, 0));
    block.dtModif = QDateTime(QDate(2002, 3, 4), QTime(23, 59, 58));
    block.dtUpdat = QDateTime(QDate(2003, 5, 6), QTime(12, 0));
    block.dtHttp = QDateTime(QDate(2004, 7, 8), QTime(1, 2, 3));
    block.dtLastV = QDateTime(QDate(2005, 9, 10), QTime(0, 0));
    block.dtPing = QDateTime(QDate(2006, 11, 12), QTime(6, 7, 8));
    return block;
}

// home and window are declared before store, so both exist when store is built with window's
// address and outlive it.
class EntryStoreTest : public ::testing::Test
{
protected:
    EntryStoreTest() : store(&window)
    {
        store.SetDataFile(home.file("data.qvkx"));
        store.SetToday([] { return kToday; });
    }

    // The id is taken from the block after the write, where the store fills it in.
    int append(const QString& name)
    {
        caBlock block = newEntry(name);
        EXPECT_TRUE(store.ReadWriteXMLBlock(block));
        return block.id;
    }

    // For a read NodeIndex carries the id to look up; on success the store puts the entry's
    // position there instead.
    caBlock readById(int id)
    {
        caBlock block;
        block.Read = 1;
        block.NodeIndex = id;
        EXPECT_TRUE(store.ReadWriteXMLBlock(block)) << "no entry with id " << id;
        return block;
    }

    // Replaces the whole data file with the given body, so a test can start from any counter and
    // entry set.
    void writeDocument(const QString& body) { WriteFile(store.DataFile(), HandBuiltDataFile(body)); }

    TempHome home;
    FakeFileStatus window;
    EntryStore store;
};

} // namespace

// InitBlock resets the flags, Count and all six dates to the start of the given day, and leaves
// the name, NodeIndex and bVHot as they were.
TEST(caBlock, InitBlockSetsTheDefaultsOfANewEntryAndNothingElse)
{
    caBlock block;
    block.name = QStringLiteral("keep");
    block.NodeIndex = 7;
    block.bVHot = true;
    block.Count = 9;
    InitBlock(block, kToday);
    EXPECT_TRUE(block.bPing);
    EXPECT_TRUE(block.bBad);
    EXPECT_FALSE(block.bHot || block.bTrack || block.Specific || block.Deleted);
    EXPECT_EQ(block.Count, 0);
    EXPECT_EQ(block.name, "keep");
    EXPECT_EQ(block.NodeIndex, 7);
    EXPECT_TRUE(block.bVHot);
    for (const QDateTime& d :
         {block.dtCreated, block.dtModif, block.dtUpdat, block.dtHttp, block.dtLastV, block.dtPing})
        EXPECT_EQ(d, kToday.startOfDay());
}

// Writes every field, checks that the hint reaches the file with its line ends and tab as given,
// then reads it back and compares the whole record.
TEST_F(EntryStoreTest, EveryFieldSurvivesARoundTripThroughTheFile)
{
    caBlock written = everyField();
    ASSERT_TRUE(store.ReadWriteXMLBlock(written));
    EXPECT_TRUE(DocumentText(store.DataFile()).contains("hint='line one\r\nline two\nline three\rend\ttab'"));

    // The expected record differs from the written one only where the store fills things in: the
    // id, position 0, Read set and New cleared.
    caBlock read = readById(written.id);
    caBlock expected = everyField();
    expected.id = written.id;
    expected.NodeIndex = 0;
    expected.Read = 1;
    expected.New = false;
    expected.hint.clear(); // the record readers never fill the hint
    EXPECT_EQ(read, expected);

    // Update with a changed field, then read it again by position through the kept document.
    read.Read = 0;
    // With Read and New cleared the write goes to position 0, which is where readById left
    // NodeIndex.
    read.New = false;
    read.name = QStringLiteral("renamed");
    ASSERT_TRUE(store.ReadWriteXMLBlock(read));
    // ReadXMLData needs the kept document open, and it is closed again right after the read.
    store.OpenXMLData();
    caBlock kept;
    ASSERT_TRUE(store.ReadXMLData(0, kept));
    store.CloseXMLData();
    EXPECT_EQ(kept.name, "renamed");
    EXPECT_EQ(kept.comment, expected.comment);
    EXPECT_EQ(kept.dtPing, expected.dtPing);
}

// Each new id is the counter plus one, and the saved counter is the highest id plus one: 0 gives 1
// and saves 2, then 3 saving 4, then 5 saving 6.
TEST_F(EntryStoreTest, AppendsToANewCollectionGetIdsOneThreeFive)
{
    EXPECT_EQ(append("a"), 1);
    EXPECT_EQ(append("b"), 3);
    EXPECT_EQ(append("c"), 5);
    const QString document = DocumentText(store.DataFile());
    // The three blocks must appear in the order autonumber, linkslist, admin.
    EXPECT_TRUE(document.contains("<autonumber><number>6</number></autonumber>"));
    EXPECT_LT(document.indexOf("<autonumber>"), document.indexOf("<linkslist>"));
    EXPECT_LT(document.indexOf("<linkslist>"), document.indexOf("<admin>"));
    EXPECT_EQ(store.ReadXMLCount(), 3);
    EXPECT_EQ(readById(5).NodeIndex, 2);
}

// Rewriting the entry with id 10 raises the counter from 4 to 11, so the next append gets 12.
TEST_F(EntryStoreTest, CounterFollowsTheHighestId)
{
    writeDocument("<root><autonumber><number>4</number></autonumber><linkslist>"
                  "<link id='10' name='x'/></linkslist></root>");
    caBlock block = readById(10);
    block.Read = 0;
    ASSERT_TRUE(store.ReadWriteXMLBlock(block));
    EXPECT_TRUE(DocumentText(store.DataFile()).contains("<number>11</number>"));
    EXPECT_EQ(append("next"), 12);
}

// The first append takes 4 + 1 = 5 and then saves the highest id plus one, 11, so the second gets
// 12 and the counter ends at 13; AppendXMLBlocks must produce the same bytes and ids in one save.
TEST_F(EntryStoreTest, AppendingManyInOneSaveWritesWhatOneAppendEachWrites)
{
    const QString start = "<root><autonumber><number>4</number></autonumber><linkslist>"
                          "<link id='10' name='x'/></linkslist></root>";
    writeDocument(start);
    EXPECT_EQ(append("first"), 5);
    EXPECT_EQ(append("second"), 12);
    const QString oneByOne = DocumentText(store.DataFile());

    writeDocument(start);
    QVector<caBlock> blocks = {newEntry("first"), newEntry("second")};
    ASSERT_TRUE(store.AppendXMLBlocks(blocks));
    EXPECT_EQ(DocumentText(store.DataFile()), oneByOne);
    EXPECT_TRUE(oneByOne.contains("<number>13</number>"));
    EXPECT_EQ(blocks[0].id, 5);
    EXPECT_EQ(blocks[1].id, 12);
    // NodeIndex becomes each new entry's position after the existing entry at 0.
    EXPECT_EQ(blocks[0].NodeIndex, 1);
    EXPECT_EQ(blocks[1].NodeIndex, 2);
    EXPECT_EQ(readById(12).name, "second");
}

// A delete reads NodeIndex as an id, not a position, and removes the entry with that id, so "c"
// moves from position 2 to 1.
TEST_F(EntryStoreTest, DeleteRemovesTheFirstEntryWithTheId)
{
    append("a");
    const int b = append("b");
    append("c");
    caBlock del;
    del.Deleted = true;
    del.NodeIndex = b;
    ASSERT_TRUE(store.ReadWriteXMLBlock(del));
    EXPECT_EQ(store.ReadXMLCount(), 2);
    EXPECT_EQ(readById(5).NodeIndex, 1);

    // An unknown id still rewrites the file (and the admin block); the counter stays.
    store.MasterPassword = QStringLiteral("new");
    // 99 is no entry's id, so nothing is removed.
    del.NodeIndex = 99;
    ASSERT_TRUE(store.ReadWriteXMLBlock(del));
    const QString document = DocumentText(store.DataFile());
    EXPECT_TRUE(document.contains("<m1>new</m1>"));
    EXPECT_TRUE(document.contains("<number>6</number>"));
}

// The entry with an empty id is passed over when reading id 2, but a delete scanning ids fails on
// it with ConversionError.
TEST_F(EntryStoreTest, EmptyIdIsSkippedByReadsAndFailsDeletesWithoutSaving)
{
    writeDocument("<root><autonumber><number>3</number></autonumber><linkslist>"
                  "<link id='' name='broken'/><link id='2' name='good'/></linkslist></root>");
    EXPECT_EQ(readById(2).name, "good");
    // Compared as bytes, so the file must not be rewritten at all by the failing delete.
    const QByteArray before = ReadFile(store.DataFile());
    caBlock del;
    del.Deleted = true;
    del.NodeIndex = 2;
    EXPECT_THROW(store.ReadWriteXMLBlock(del), ConversionError);
    EXPECT_EQ(ReadFile(store.DataFile()), before);
}

// The record starts with every field set, so the check would catch any field changed by the failed
// lookup.
TEST_F(EntryStoreTest, ReadOfAnUnknownIdSaysSoAndLeavesTheRecord)
{
    append("a");
    caBlock block = everyField();
    block.Read = 1;
    block.NodeIndex = 42;
    const caBlock before = block;
    EXPECT_FALSE(store.ReadWriteXMLBlock(block));
    EXPECT_EQ(block, before);
}

// With one entry only position 0 exists; positions 1, 3 and -1 throw StoreError, and the byte
// comparison shows none of them saved.
TEST_F(EntryStoreTest, WritesToAPositionWithoutAnEntryFailAndSaveNothing)
{
    append("a");
    const QByteArray before = ReadFile(store.DataFile());
    caBlock block = readById(1);
    block.Read = 0;
    block.NodeIndex = 3;
    EXPECT_THROW(store.ReadWriteXMLBlock(block), StoreError);
    EXPECT_THROW(store.WriteXMLData(1, block), StoreError);
    EXPECT_THROW(store.WriteXMLData(-1, block), StoreError);
    EXPECT_EQ(ReadFile(store.DataFile()), before);
}

// WriteXMLData writes one entry by position: the record's empty hint does not replace the one in
// the file, and neither the counter 9 nor the admin value m1 is rewritten from the store.
TEST_F(EntryStoreTest, WriteByPositionKeepsTheHintAndTheCounter)
{
    writeDocument("<root><autonumber><number>9</number></autonumber><linkslist>"
                  "<link id='1' name='a' hint='old hint'/><link id='3' name='b'/></linkslist>"
                  "<admin><m1>pw</m1></admin></root>");
    store.MasterPassword = QStringLiteral("other");
    caBlock block = readById(3);
    block.name = QStringLiteral("b2");
    block.Deleted = true;
    ASSERT_TRUE(store.WriteXMLData(1, block));
    caBlock first = readById(1);
    ASSERT_TRUE(store.WriteXMLData(0, first));
    const QString document = DocumentText(store.DataFile());
    EXPECT_TRUE(document.contains("hint='old hint'"));
    EXPECT_EQ(document.count("hint="), 1);
    EXPECT_TRUE(document.contains("name='b2'"));
    // A true Deleted flag is stored as -1.
    EXPECT_TRUE(document.contains("Deleted='-1'"));
    EXPECT_TRUE(document.contains("<number>9</number>"));
    EXPECT_TRUE(document.contains("<m1>pw</m1>"));
}

// OpenXMLData takes a snapshot: the entry appended afterwards is not in it, and ReadXMLCount
// answers from the snapshot while it is open.
TEST_F(EntryStoreTest, KeptDocumentIsASnapshotAndMissingCountsReadAsZero)
{
    writeDocument(
        "<root><linkslist><link id='1' name='a' Count='5'/><link id='3' name='b'/></linkslist></root>");
    store.OpenXMLData();
    append("later");
    caBlock block;
    ASSERT_TRUE(store.ReadXMLData(0, block));
    EXPECT_EQ(block.Count, 5);
    ASSERT_TRUE(store.ReadXMLData(1, block));
    EXPECT_EQ(block.name, "b");
    // Reusing one record shows that a field missing from an entry is reset to 0 rather than left
    // from the previous read.
    EXPECT_EQ(block.Count, 0) << "the previous entry's count must not carry over";
    EXPECT_EQ(block.NodeIndex, 1);
    EXPECT_THROW(store.ReadXMLData(2, block), StoreError) << "the appended entry is not in the snapshot";
    EXPECT_EQ(store.ReadXMLCount(), 2) << "the count is the snapshot's, so a loop over it stays inside";
    store.CloseXMLData();
    EXPECT_EQ(store.ReadXMLCount(), 3);
    // After CloseXMLData there is no kept document, so a positional read returns false instead of
    // throwing.
    EXPECT_FALSE(store.ReadXMLData(0, block));
    store.OpenXMLData();
    EXPECT_TRUE(store.ReadXMLData(2, block));
    EXPECT_EQ(block.name, "later");
}

// Reads by position must give the same entry whatever order or repetition they come in, and a read
// past the end must throw without spoiling later reads.
TEST_F(EntryStoreTest, KeptEntriesReadTheSameInAnyOrder)
{
    for (const char* name : {"a", "b", "c", "d"})
        append(name);
    // The positional reads below depend on a kept document being held for the rest of the test.
    const KeptDocument kept(store);
    const auto nameAt = [this](int index) {
        caBlock block;
        EXPECT_TRUE(store.ReadXMLData(index, block));
        EXPECT_EQ(block.NodeIndex, index);
        return block.name;
    };
    QString seen;
    // Names at 0,1,2,3,3,1,2,0,2 spell "abcddbcac".
    for (int index : {0, 1, 2, 3, 3, 1, 2, 0, 2})
        seen += nameAt(index);
    EXPECT_EQ(seen, "abcddbcac");
    caBlock block;
    EXPECT_THROW(store.ReadXMLData(4, block), StoreError);
    EXPECT_EQ(nameAt(3), "d");
}

// A number that is not numeric and a flag that is not a known true or false form both raise
// ConversionError before any field of the record is changed.
TEST_F(EntryStoreTest, BadNumbersAndFlagsFailTheReadWithoutTouchingTheRecord)
{
    writeDocument("<root><linkslist><link id='1' name='a' iRating='x'/><link id='2' name='b' bHot='yes'/>"
                  "</linkslist></root>");
    for (int id : {1, 2}) {
        caBlock block;
        block.Read = 1;
        block.NodeIndex = id;
        block.name = QStringLiteral("untouched");
        EXPECT_THROW(store.ReadWriteXMLBlock(block), ConversionError);
        EXPECT_EQ(block.name, "untouched");
    }
}

// CheckExist compares name, website, pass and folder each on its own, case-sensitively and without
// trimming; "AB"+"C" is rejected although it joins to the same text as "A"+"BC".
TEST_F(EntryStoreTest, CheckExistComparesFieldByField)
{
    caBlock block = newEntry("A");
    block.website = QStringLiteral("BC");
    ASSERT_TRUE(store.ReadWriteXMLBlock(block));
    struct Case
    {
        const char* name;
        const char* website;
        const char* pass;
        const char* folder;
        bool exists;
    };
    const Case cases[] = {{"A", "BC", "", "", true},
                          {"AB", "C", "", "", false},
                          {"A", "B", "C", "", false},
                          {"a", "BC", "", "", false},
                          {"A", "BC", "", " ", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(store.CheckExist(QString::fromLatin1(c.name), QString::fromLatin1(c.website),
                                   QString::fromLatin1(c.pass), QString::fromLatin1(c.folder)),
                  c.exists)
            << c.name << "|" << c.website << "|" << c.pass << "|" << c.folder;
    }
}

// The admin values pass through the file with &, < and ' intact, and an admin value never set
// reads back empty.
TEST_F(EntryStoreTest, EveryWriteStoresTheAdminValues)
{
    store.MasterPassword = QStringLiteral("p&w<'");
    store.AdminM2 = QStringLiteral("two");
    append("a");
    store.MasterPassword.clear();
    store.AdminM2.clear();
    store.ReadXMLAdmin();
    EXPECT_EQ(store.MasterPassword, "p&w<'");
    EXPECT_EQ(store.AdminM2, "two");
    EXPECT_EQ(store.AdminM3, "");
}

// SaveAs writes under the phrase the store holds and switches DataFile to the copy; a second store
// reads one entry with that phrase.
TEST_F(EntryStoreTest, SaveAsWritesTheCollectionUnderItsOwnKeyPhraseAndMovesOn)
{
    store.SetKeyPhrase(QStringLiteral("another phrase"));
    append("kept");
    store.SaveAs(home.file("copy.qvkx"));
    EXPECT_EQ(store.DataFile(), home.file("copy.qvkx"));
    EntryStore reader;
    reader.SetDataFile(home.file("copy.qvkx"));
    reader.SetKeyPhrase(QStringLiteral("another phrase"));
    EXPECT_EQ(reader.ReadXMLCount(), 1);
    // With a different phrase the copy reads as no entries rather than failing.
    reader.SetKeyPhrase(QStringLiteral("WalkUponTheGreenHillsAtDawn"));
    EXPECT_EQ(reader.ReadXMLCount(), 0) << "the copy is not under the default phrase";
}

// With the phrase cleared before saving, the store reopens the copy it moved to, counts its one
// entry and does not mark the file damaged.
TEST_F(EntryStoreTest, SaveAsCopyOpensUnderTheStoresPhraseEvenWhenItIsEmpty)
{
    store.SetKeyPhrase(QString());
    append("kept");
    store.SaveAs(home.file("copy.qvkx"));
    EXPECT_EQ(store.ReadXMLCount(), 1);
    EXPECT_FALSE(store.File().IsDamaged());
}
