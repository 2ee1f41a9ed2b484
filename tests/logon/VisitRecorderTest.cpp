/*
 * Checks RecordVisit against an EntryStore kept in a temporary data file, with the store's date
 * pinned so that every stored date is predictable. Each test appends entries through
 * ReadWriteXMLBlock with New set, calls RecordVisit with an entry's id, and then reads the entry
 * back by that id. Some tests change the list between the append and RecordVisit, by editing the
 * loaded document directly or by deleting through the store. They show that the visit lands on the
 * right entry, or on none.
 */
#include "logon/VisitRecorder.h"

#include "store/DataDocument.h"
#include "store/EntryStore.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Today and Now fall on different days, so a visit stamp can be told apart from the creation stamp
// that InitBlock sets from Today.
const QDate Today(2026, 5, 4);
const QDateTime Now(QDate(2026, 5, 6), QTime(13, 14, 15));

class VisitRecorderTest : public ::testing::Test
{
protected:
    VisitRecorderTest()
    {
        store.SetDataFile(home.file("data.qvkx"));
        store.SetToday([] { return Today; });
    }

    // Stores a new entry and returns the id the store gave it; the doNotTrack argument is stored
    // in bTrack. It uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in
    // functions that return void.
    int append(const QString& name, int count = 7, bool doNotTrack = false, const QString& hint = QString())
    {
        caBlock entry;
        InitBlock(entry, Today);
        entry.New = true;
        entry.name = name;
        entry.Count = count;
        entry.bTrack = doNotTrack;
        entry.hint = hint;
        EXPECT_TRUE(store.ReadWriteXMLBlock(entry));
        return entry.id;
    }

    // NodeIndex carries the id in. After the read it holds the entry's position in the list, which
    // the tests check.
    caBlock read(int id)
    {
        caBlock entry;
        entry.Read = 1;
        entry.NodeIndex = id;
        EXPECT_TRUE(store.ReadWriteXMLBlock(entry)) << "no entry with id " << id;
        return entry;
    }

    // Puts a new entry at the head of the list, as another command could while a log-on waits.
    void insertAtHead(int id, const QString& name)
    {
        DataDocument document;
        store.LoadDocument(document);
        // prepend_child puts the new link first, so every existing entry moves down one position
        // while its id stays the same.
        pugi::xml_node link = DataDocument::FindChild(document.Root(), "linkslist").prepend_child("link");
        DataDocument::SetAttribute(link, "id", QString::number(id));
        DataDocument::SetAttribute(link, "name", name);
        DataDocument::SetAttribute(link, "Count", "3");
        ASSERT_TRUE(store.SaveDocument(document));
    }

    // Gives the raw file bytes, so a test can show that nothing at all was rewritten.
    QByteArray fileBytes() const
    {
        QFile file(store.DataFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    testsupport::TempHome home;
    EntryStore store;
};

} // namespace

TEST_F(VisitRecorderTest, SetsTheLastVisitAndCountsUnlessTrackingIsOff)
{
    struct Case
    {
        bool dontTrackOption;
        bool entryDoNotTrack;
        int count;
    };
    // The count rises from 7 to 8 only when both flags are off. The last visit is set to Now in
    // all four cases.
    const Case cases[] = {{false, false, 8}, {true, false, 7}, {false, true, 7}, {true, true, 7}};
    for (const Case& c : cases) {
        const int id = append("site", 7, c.entryDoNotTrack);
        ASSERT_TRUE(RecordVisit(store, id, c.dontTrackOption, Now));
        const caBlock entry = read(id);
        EXPECT_EQ(entry.Count, c.count) << c.dontTrackOption << c.entryDoNotTrack;
        EXPECT_EQ(entry.dtLastV, Now) << c.dontTrackOption << c.entryDoNotTrack;
        EXPECT_EQ(entry.dtCreated, Today.startOfDay());
    }
}

TEST_F(VisitRecorderTest, FindsTheEntryAgainAfterTheListChanged)
{
    append("first");
    const int target = append("target");
    append("last");
    const caBlock atLogonStart = read(target);
    // The target sits at position 1, after "first" at 0.
    ASSERT_EQ(atLogonStart.NodeIndex, 1);

    // While the log-on waits: an entry arrives before the target and the target is edited.
    insertAtHead(100, "inserted");
    caBlock edited = read(target);
    // After the insert at the head, the target has moved to position 2.
    ASSERT_EQ(edited.NodeIndex, 2);
    edited.Read = 0;
    edited.name = "renamed meanwhile";
    ASSERT_TRUE(store.ReadWriteXMLBlock(edited));

    ASSERT_TRUE(RecordVisit(store, target, false, Now));

    const caBlock visited = read(target);
    EXPECT_EQ(visited.Count, 8);
    EXPECT_EQ(visited.dtLastV, Now);
    EXPECT_EQ(visited.name, "renamed meanwhile");
    // The entry now at the old position is untouched.
    const caBlock first = read(1);
    EXPECT_EQ(first.NodeIndex, atLogonStart.NodeIndex);
    EXPECT_EQ(first.name, "first");
    EXPECT_EQ(first.Count, 7);
    EXPECT_EQ(first.dtLastV, Today.startOfDay());
    EXPECT_EQ(read(100).Count, 3);
    EXPECT_EQ(store.ReadXMLCount(), 4);
}

TEST_F(VisitRecorderTest, AnEntryDeletedMeanwhileGetsNothingWritten)
{
    append("first");
    const int target = append("target");
    // Deleting by id leaves only "first" in the list.
    caBlock gone;
    gone.Deleted = true;
    gone.NodeIndex = target;
    ASSERT_TRUE(store.ReadWriteXMLBlock(gone));
    const QByteArray before = fileBytes();

    // An id that is no longer in the list makes RecordVisit return false, and the file must stay
    // byte for byte as it was.
    EXPECT_FALSE(RecordVisit(store, target, false, Now));

    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(read(1).Count, 7);
}

TEST_F(VisitRecorderTest, KeepsTheEntrysListHint)
{
    const int id = append("site", 7, false, "Comment text shown as tooltip");
    ASSERT_TRUE(RecordVisit(store, id, false, Now));
    DataDocument document;
    store.LoadDocument(document);
    // The only entry is the first link under linkslist.
    const pugi::xml_node link = DataDocument::FindChild(document.Root(), "linkslist").first_child();
    EXPECT_EQ(DataDocument::AttributeText(link, "hint"), "Comment text shown as tooltip");
    EXPECT_EQ(read(id).Count, 8);
}
