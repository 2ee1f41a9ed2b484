/*
 * Tests how EntryLists turns the entries of a data file into display rows and keyword rows through
 * an EntryStore it shares with the fixture. Each test writes a hand-built file, sets the list's
 * options (search text, keyword filter, sort direction, whether deleted entries show) and then
 * calls a read, because options only take effect on the next read. Rows are checked for order, for
 * which entries they leave out and for the fields they carry. Keyword rows always include an "All
 * Sites" row, which KeywordCount does not count. The same fixture's lists object is reused across
 * cases inside one test, so earlier options carry over unless reset.
 */
#include "store/EntryLists.h"

#include "DataFileFixtures.h"
#include "store/EntryStore.h"
#include "store/StoreError.h"
#include "support/TempHome.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace testsupport;

namespace {

// Gives each test a temporary home with its own data file and an EntryLists bound to the fixture's
// store; members are built in declaration order, so the store exists before the lists that take
// it.
class EntryListsTest : public ::testing::Test
{
protected:
    // The data file is set in the body, after lists was constructed, so nothing may be read from
    // the store during construction.
    EntryListsTest() : lists(store) { store.SetDataFile(home.file("data.qvkx")); }

    // Wraps the given link elements in a root and linkslist; rest lands after the linkslist, which
    // is where the admin block goes.
    void writeLinks(const QString& links, const QString& rest = QString())
    {
        WriteFile(store.DataFile(),
                  HandBuiltDataFile("<root><linkslist>" + links + "</linkslist>" + rest + "</root>"));
    }

    // Collects row names in row order, so a comparison checks both which rows appear and their
    // sort.
    QStringList rowNames() const
    {
        QStringList names;
        for (const EntryRow& row : lists.Rows())
            names << row.name;
        return names;
    }

    TempHome home;
    EntryStore store;
    EntryLists lists;
};

} // namespace

// Rows need an id: the entry with an empty id raises EntryCount to 3 but gets no row. Sorting
// ignores case, so "Alpha" precedes "beta" although 'b' < 'A' fails only by code point.
TEST_F(EntryListsTest, RowsCarryIdTooltipAndHintSortedIgnoringCase)
{
    writeLinks("<link id='3' name='beta' website='http://b' hint='hb' dtLastV='01/02/2009 10:00:00'/>"
               "<link id='1' name='Alpha' website='http://a' hint='ha'/>"
               "<link id='' name='no id'/>",
               "<admin><m1>pw</m1><m2>x</m2></admin>");
    // The admin block is read along with the list, filling MasterPassword from m1 and AdminM2 from
    // m2.
    lists.ReadXMLList(true);
    EXPECT_EQ(rowNames(), (QStringList{"Alpha", "beta"}));
    EXPECT_EQ(lists.EntryCount(), 3) << "an entry without id counts but gets no row";
    EXPECT_EQ(lists.DeletedCount(), 0);
    const EntryRow& beta = lists.Rows()[1];
    EXPECT_EQ(beta.id, "3");
    EXPECT_EQ(beta.hint, "hb");
    EXPECT_EQ(beta.Tooltip(), "Name: beta\rURL: http://b\rComment: hb\rLastVisit:01/02/2009 10:00:00");
    // Alpha has no dtLastV, so its tooltip ends with an empty last-visit part rather than dropping
    // the label.
    EXPECT_TRUE(lists.Rows()[0].Tooltip().endsWith("\rLastVisit:"));
    EXPECT_EQ(store.MasterPassword, "pw");
    EXPECT_EQ(store.AdminM2, "x");

    // The direction only changes what the next read produces, so the list is read again before
    // checking the reversed order.
    lists.SetEntriesAscending(false);
    lists.ReadXMLList(true);
    EXPECT_EQ(rowNames(), (QStringList{"beta", "Alpha"}));
}

// The search matches a substring with ASCII letters folded only: "caf" finds both spellings, while
// "é" finds just the lower-case accented name because É is not folded to é.
TEST_F(EntryListsTest, SearchFoldsAsciiCaseOnly)
{
    writeLinks("<link id='1' name='BANK'/><link id='3' name='Café'/><link id='5' name='CAFÉ'/>");
    struct Case
    {
        QString search;
        QStringList names;
    };
    // An empty search text filters nothing, giving all three rows; Café and CAFÉ stay in file
    // order.
    const Case cases[] = {{"ank", {"BANK"}},
                          {"caf", {"Café", "CAFÉ"}},
                          {QStringLiteral("é"), {"Café"}},
                          {"", {"BANK", "Café", "CAFÉ"}}};
    for (const auto& c : cases) {
        lists.SetSearchText(c.search);
        lists.ReadXMLList(true);
        EXPECT_EQ(rowNames(), c.names) << c.search.toStdString();
    }
}

// The filter compares each comma-separated keyword after trimming, ignoring case, against the
// whole filter text.
TEST_F(EntryListsTest, KeywordFilterMatchesWholeTrimmedKeywordsIgnoringCase)
{
    // ' Mail ' matches once trimmed, 'Mailbox' does not because a partial keyword is no match, and
    // 'MAIL' matches ignoring case.
    writeLinks("<link id='1' name='a' keywords=' Mail ,x'/><link id='3' name='b' keywords='Mailbox'/>"
               "<link id='5' name='c' keywords='work,MAIL'/>");
    lists.SetKeywordFilter(QStringLiteral("mail"));
    lists.ReadXMLList(true);
    EXPECT_EQ(rowNames(), (QStringList{"a", "c"}));
}

// Keywords that differ only in case stay separate rows, empty items between commas are dropped, a
// data keyword equal to "All Sites" merges with the list's own first row, and deleted entries
// contribute nothing unless deleted entries are shown.
TEST_F(EntryListsTest, KeywordsMergeExactDuplicatesOnly)
{
    writeLinks(
        "<link id='1' name='a' keywords='Bank, Mail'/><link id='3' name='b' keywords='bank,,All Sites'/>"
        "<link id='5' name='c' keywords='Hidden' Deleted='True'/>");
    lists.ReadXMLKeywords(true);
    ASSERT_EQ(lists.KeywordRows().size(), 4);
    EXPECT_EQ(lists.KeywordRows()[0], "All Sites");
    EXPECT_EQ(lists.KeywordRows()[1].toLower(), "bank");
    EXPECT_EQ(lists.KeywordRows()[2].toLower(), "bank");
    EXPECT_EQ(lists.KeywordRows()[3], "Mail");
    // Four rows minus the "All Sites" row gives 3.
    EXPECT_EQ(lists.KeywordCount(), 3);

    // With deleted entries shown, the next keyword read includes the keyword of the entry marked
    // Deleted='True'.
    lists.SetShowDeleted(true);
    lists.ReadXMLKeywords(true);
    EXPECT_TRUE(lists.KeywordRows().contains("Hidden"));
}

// Each case rewrites the file and rereads, so the expected rows come only from that case's links;
// KeywordCount is checked as the row count minus the "All Sites" row.
TEST_F(EntryListsTest, KeywordsDifferingInCaseKeepTheOrderTheyFirstOccurIn)
{
    struct Case
    {
        const char* what;
        QString links;
        bool ascending;
        QStringList rows;
    };
    // In the descending case "All Sites" is sorted with the rest and ends up last, and case
    // variants such as zoo/ZOO keep the order they first occur in rather than being reversed.
    // Deleted flags are read from either attribute spelling, and both 'True' and '1' count as
    // deleted while 'False' and '0' do not.
    const Case cases[] = {
        {"lower case first",
         "<link id='1' keywords='bank'/><link id='3' keywords='Mail,Bank'/>",
         true,
         {"All Sites", "bank", "Bank", "Mail"}},
        {"upper case first",
         "<link id='1' keywords='Mail, Bank'/><link id='3' keywords='bank,BANK'/>",
         true,
         {"All Sites", "Bank", "bank", "BANK", "Mail"}},
        {"blanks and controls around a text merge it",
         "<link id='1' keywords=' Mail&#9;, mail'/><link id='3' keywords='Mail ,mail,  '/>",
         true,
         {"All Sites", "Mail", "mail"}},
        {"the list's own first row is not repeated, a case variant of it is",
         "<link id='1' keywords='all sites, Zoo'/><link id='3' keywords='All Sites,ALL SITES'/>",
         true,
         {"All Sites", "all sites", "ALL SITES", "Zoo"}},
        {"descending keeps ties in the same order",
         "<link id='1' keywords='zoo,Alpha'/><link id='3' keywords='ZOO,alpha,Mid'/>",
         false,
         {"zoo", "ZOO", "Mid", "Alpha", "alpha", "All Sites"}},
        {"deleted entries' keywords are left out, whatever their flag's form",
         "<link id='1' keywords='Gone' Deleted='True'/><link id='3' keywords='Also gone' deleted='1'/>"
         "<link id='5' keywords='Kept' Deleted='False'/><link id='7' keywords='kept too' Deleted='0'/>",
         true,
         {"All Sites", "Kept", "kept too"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeLinks(c.links);
        lists.SetKeywordsAscending(c.ascending);
        lists.ReadXMLKeywords(true);
        EXPECT_EQ(lists.KeywordRows(), c.rows);
        EXPECT_EQ(lists.KeywordCount(), c.rows.size() - 1);
    }
}

// ReadKeywordsOfLastRead works from the entries the last ReadXMLList found, so it still shows
// "Before" after the file changed; ReadXMLKeywords reads the file again.
TEST_F(EntryListsTest, KeywordsOfTheLastReadComeFromTheEntriesItFoundAndAReadFromTheFileNow)
{
    writeLinks("<link id='1' name='a' keywords='Before'/>");
    lists.ReadXMLList(true);
    writeLinks("<link id='1' name='a' keywords='After'/><link id='3' name='b' keywords='Added'/>");

    lists.ReadKeywordsOfLastRead();
    EXPECT_EQ(lists.KeywordRows(), (QStringList{"All Sites", "Before"}));
    EXPECT_EQ(lists.KeywordCount(), 1);

    // "All Sites" sorts among the others: Ad < Af < Al, so it lands third here.
    lists.ReadXMLKeywords(true);
    EXPECT_EQ(lists.KeywordRows(), (QStringList{"Added", "After", "All Sites"}));
    EXPECT_EQ(lists.KeywordCount(), 2);
}

// A Deleted value that is neither a true nor a false form raises ConversionError.
TEST_F(EntryListsTest, BadDeletedFlagFailsTheKeywordListLeavingAllSites)
{
    writeLinks("<link id='1' name='a' keywords='k' Deleted='maybe'/>");
    // Even after the failure the keyword rows hold the "All Sites" row, so a view bound to them is
    // never left empty.
    EXPECT_THROW(lists.ReadXMLKeywords(true), ConversionError);
    EXPECT_EQ(lists.KeywordRows(), QStringList{"All Sites"});
}

// UpdateRow, SetRowHint and SortRows change the rows in memory only; each case checks that a fresh
// read restores the file's names, order and hints.
TEST_F(EntryListsTest, ReadingAgainShowsTheFilesRowsAfterTheRowsWereChangedInPlace)
{
    writeLinks("<link id='1' name='alpha' hint='ha'/><link id='3' name='Beta' hint='hb'/>"
               "<link id='5' name='gamma' hint='hg'/>");
    caBlock renamed;
    renamed.name = QStringLiteral("zulu");
    renamed.id = 1;
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    // renamed has id 1, the id of the first row, and moves "alpha" to "zulu" only in the rows.
    const Case cases[] = {{"a row refreshed from an edited entry", [&] { lists.UpdateRow(0, renamed); }},
                          {"a row's hint", [&] { lists.SetRowHint(1, QStringLiteral("changed")); }},
                          {"the rows sorted the other way", [&] {
                               // The direction is set back to ascending before the next read, so
                               // only the in-place sort differs from the file.
                               lists.SetEntriesAscending(false);
                               lists.SortRows();
                               lists.SetEntriesAscending(true);
                           }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lists.ReadXMLList(true);
        c.change();
        lists.ReadXMLList(true);
        EXPECT_EQ(rowNames(), (QStringList{"alpha", "Beta", "gamma"}));
        EXPECT_EQ(lists.Rows()[1].hint, "hb");
    }
}

// Builds a large file with names scattered out of file order. Entries with i % 1000 == 3 add a
// keyword of their own, and entries with i % 1500 == 7 are deleted and carry a keyword that must
// not show; the two conditions never meet because they need i % 500 to be 3 and 7 at once.
TEST_F(EntryListsTest, ACollectionOfManyEntriesIsReadWhole)
{
    // Enough entries to be read in parts. Their names are not in the order of the file, and each
    // is carried by three entries far apart, in either case; the keywords that occur once, or only
    // on deleted entries, sit in different parts.
    constexpr int kCount = 9000;
    QString links;
    QStringList keywords = {"All Sites"};
    for (int group = 0; group < 7; ++group)
        keywords << QStringLiteral("Group%1").arg(group);
    // The multiplier shares no factor with kCount, so i*7919 % kCount visits each value from 0 to
    // 8999 once, and dividing by 3 gives each number from 0 to 2999 to three entries. For example
    // i = 1 gives 7919 / 3 = 2639, so "ENTRY 2639", while i = 0 gives "Entry 0000".
    const auto nameOf = [](int i) {
        return QStringLiteral("%1 %2")
            .arg(i % 2 == 0 ? QStringLiteral("Entry") : QStringLiteral("ENTRY"))
            .arg((i * 7919) % kCount / 3, 4, 10, QLatin1Char('0'));
    };
    for (int i = 0; i < kCount; ++i) {
        QString extra;
        // i = 3, 1003, … 8003 give nine one-off keywords, each expected exactly once.
        if (i % 1000 == 3) {
            extra = QStringLiteral(", Once%1").arg(i);
            keywords << QStringLiteral("Once%1").arg(i);
        }
        // extra is replaced for deleted entries, so their Group keyword stays but the Once keyword
        // never appears on them.
        const QString deleted = i % 1500 == 7 ? QStringLiteral(" Deleted='True'") : QString();
        if (!deleted.isEmpty())
            extra = QStringLiteral(", Gone%1").arg(i);
        links += QStringLiteral("<link id='%1' name='%2' hint='hint %1' website='http://%1.example' "
                                "dtLastV='01/02/2009 10:00:%3' keywords='Group%4%5'%6/>")
                     .arg(2 * i + 1)
                     .arg(nameOf(i))
                     .arg(i % 60, 2, 10, QLatin1Char('0'))
                     .arg(i % 7)
                     .arg(extra, deleted);
    }
    writeLinks(links);

    // A fresh EntryLists per direction avoids any carry-over from the fixture's lists; the
    // expected order is a stable sort of file positions by name ignoring case, so entries sharing
    // a name appear in file order.
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        // By name ignoring case, in the direction; a name's entries in the order of the file.
        std::vector<int> expected(kCount);
        for (int i = 0; i < kCount; ++i)
            expected[static_cast<std::size_t>(i)] = i;
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            const int byName = QString::compare(nameOf(a), nameOf(b), Qt::CaseInsensitive);
            return ascending ? byName < 0 : byName > 0;
        });
        // All kCount entries get rows, deleted ones included, since deleted entries are not hidden
        // by an id check.
        EntryLists fresh(store);
        fresh.SetEntriesAscending(ascending);
        fresh.ReadXMLList(true);
        ASSERT_EQ(fresh.Rows().size(), kCount);
        EXPECT_EQ(fresh.EntryCount(), kCount);
        for (int at = 0; at < kCount; ++at) {
            const EntryRow& row = fresh.Rows()[at];
            const int i = expected[static_cast<std::size_t>(at)];
            ASSERT_EQ(row.name, nameOf(i)) << at;
            ASSERT_EQ(row.id, QString::number(2 * i + 1)) << at;
            ASSERT_EQ(row.hint, QStringLiteral("hint %1").arg(2 * i + 1)) << at;
            ASSERT_EQ(row.website, QStringLiteral("http://%1.example").arg(2 * i + 1)) << at;
            ASSERT_EQ(row.lastVisit,
                      QStringLiteral("01/02/2009 10:00:%1").arg(i % 60, 2, 10, QLatin1Char('0')))
                << at;
        }
    }

    // Reads rows first because ReadKeywordsOfLastRead works from the last list read; the expected
    // list is All Sites, seven Group keywords and nine Once keywords, with no Gone keyword.
    lists.ReadXMLList(true);
    lists.ReadKeywordsOfLastRead();
    // None of these keywords differ only in case, so an unstable sort still gives one fixed order.
    std::sort(keywords.begin(), keywords.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(lists.KeywordRows(), keywords);

    lists.SetKeywordFilter(QStringLiteral("group3"));
    lists.ReadXMLList(true);
    // Entries with i % 7 == 3 number 1286 among 0..8999, which equals (9000 + 3) / 7 in integer
    // division.
    EXPECT_EQ(lists.Rows().size(), (kCount + 3) / 7);
}

// Passing false makes the read also write the file: it gains an admin block holding MasterPassword
// in m1 and empty m2 to m4, and keeps the existing entry.
TEST_F(EntryListsTest, WritingTheListAddsTheAdminBlock)
{
    writeLinks("<link id='1' name='a'/>");
    store.MasterPassword = QStringLiteral("first");
    lists.ReadXMLList(false);
    const QString document = DocumentText(store.DataFile());
    EXPECT_TRUE(document.contains("<admin><m1>first</m1><m2/><m3/><m4/></admin>"));
    EXPECT_TRUE(document.contains("name='a'"));
}
