// The store works on the document the data file keeps between operations. These are the faults
// such a cache invites: a write over a file another program changed, a failed save whose change
// stays visible, reads that miss a write, list rows of an old version.
#include "DataFileFixtures.h"
#include "store/EntryLists.h"
#include "store/EntryStore.h"
#include "store/StoreError.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QDate kToday(2026, 12, 12);

class KeptDocumentCacheTest : public ::testing::Test
{
protected:
    KeptDocumentCacheTest() : lists(store)
    {
        store.SetDataFile(home.file("data.qvkx"));
        store.SetToday([] { return kToday; });
        other.SetDataFile(home.file("data.qvkx"));
        other.SetToday([] { return kToday; });
    }

    static int append(EntryStore& into, const QString& name)
    {
        caBlock block;
        InitBlock(block, kToday);
        block.New = true;
        block.name = name;
        EXPECT_TRUE(into.ReadWriteXMLBlock(block));
        return block.id;
    }

    // The entry with the id, ready to be written back.
    static caBlock entryOf(EntryStore& from, int id)
    {
        caBlock block;
        block.Read = 1;
        block.NodeIndex = id;
        EXPECT_TRUE(from.ReadWriteXMLBlock(block)) << "no entry with id " << id;
        block.Read = 0;
        return block;
    }

    // The entry's name, or "-" when no entry has the id.
    QString nameOf(int id)
    {
        caBlock block;
        block.Read = 1;
        block.NodeIndex = id;
        return store.ReadWriteXMLBlock(block) ? block.name : QStringLiteral("-");
    }

    QStringList rowNames()
    {
        lists.ReadXMLList(true);
        QStringList names;
        for (const EntryRow& row : lists.Rows())
            names << row.name;
        return names;
    }

    TempHome home;
    EntryStore store;
    // Another program working on the same file.
    EntryStore other;
    EntryLists lists;
};

} // namespace

TEST_F(KeptDocumentCacheTest, AFileChangedBehindTheStoresBackIsReadAgainBeforeAWrite)
{
    const int first = append(store, "first");
    EXPECT_EQ(rowNames(), QStringList{"first"});
    const int outside = append(other, "outside");

    const int mine = append(store, "mine");
    EXPECT_NE(mine, outside) << "the counter is the file's, not the kept one's";
    EXPECT_EQ(nameOf(outside), "outside") << "the other program's entry was not written over";
    EXPECT_EQ(nameOf(first), "first");
    EXPECT_EQ(other.ReadXMLCount(), 3);

    // The same after an update and a delete made elsewhere.
    caBlock renamed = entryOf(other, first);
    renamed.name = QStringLiteral("renamed outside");
    ASSERT_TRUE(other.ReadWriteXMLBlock(renamed));
    caBlock removed;
    removed.Deleted = true;
    removed.NodeIndex = outside;
    ASSERT_TRUE(other.ReadWriteXMLBlock(removed));
    append(store, "after");
    EXPECT_EQ(rowNames(), (QStringList{"after", "mine", "renamed outside"}));
}

TEST_F(KeptDocumentCacheTest, AFailedSaveLeavesNoPhantomChange)
{
    const int kept = append(store, "kept");
    EXPECT_EQ(rowNames(), QStringList{"kept"});
    const QByteArray before = ReadFile(store.DataFile());

    struct Failure
    {
        const char* what;
        std::function<void()> make;
        std::function<void()> undo;
    };
    const QString temporary = home.file("data.qvkz");
    const QString path = store.DataFile();
    const Failure failures[] = {
        {"the temporary file cannot be made", [&] { ASSERT_TRUE(QDir().mkdir(temporary)); },
         [&] { ASSERT_TRUE(QDir().rmdir(temporary)); }},
        {"the file is read-only", [&] { ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner)); },
         [&] { ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)); }},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.what);
        failure.make();
        const auto attempt = [](const std::function<bool()>& write) {
            try {
                return write();
            } catch (const StoreError&) {
                return false;
            }
        };

        caBlock added;
        InitBlock(added, kToday);
        added.New = true;
        added.name = QStringLiteral("phantom");
        EXPECT_FALSE(attempt([&] { return store.ReadWriteXMLBlock(added); }));
        caBlock changed = entryOf(store, kept);
        changed.name = QStringLiteral("phantom name");
        EXPECT_FALSE(attempt([&] { return store.ReadWriteXMLBlock(changed); }));
        EXPECT_FALSE(attempt([&] { return store.WriteXMLData(0, changed); }));
        caBlock removed;
        removed.Deleted = true;
        removed.NodeIndex = kept;
        EXPECT_FALSE(attempt([&] { return store.ReadWriteXMLBlock(removed); }));

        EXPECT_EQ(ReadFile(path), before);
        EXPECT_EQ(store.ReadXMLCount(), 1);
        EXPECT_EQ(nameOf(kept), "kept");
        EXPECT_EQ(rowNames(), QStringList{"kept"});
        EXPECT_FALSE(store.CheckExist("phantom", "", "", ""));
        failure.undo();
    }
    // The next save starts from the file, not from a change that was never saved.
    const int next = append(store, "next");
    EXPECT_EQ(rowNames(), (QStringList{"kept", "next"}));
    EXPECT_EQ(next, 3);
}

TEST_F(KeptDocumentCacheTest, ReadsAfterWritesSeeTheWrites)
{
    const int a = append(store, "a");
    const int b = append(store, "b");
    EXPECT_EQ(nameOf(b), "b");
    EXPECT_TRUE(store.CheckExist("b", "", "", ""));

    caBlock entry = entryOf(store, a);
    entry.name = QStringLiteral("a2");
    ASSERT_TRUE(store.ReadWriteXMLBlock(entry));
    EXPECT_EQ(nameOf(a), "a2");

    entry.Count = 9;
    ASSERT_TRUE(store.WriteXMLData(entry.NodeIndex, entry));
    EXPECT_EQ(entryOf(store, a).Count, 9);

    caBlock removed;
    removed.Deleted = true;
    removed.NodeIndex = b;
    ASSERT_TRUE(store.ReadWriteXMLBlock(removed));
    EXPECT_EQ(nameOf(b), "-");
    EXPECT_EQ(store.ReadXMLCount(), 1);

    store.MasterPassword = QStringLiteral("secret");
    append(store, "c");
    store.MasterPassword.clear();
    store.ReadXMLAdmin();
    EXPECT_EQ(store.MasterPassword, "secret");

    // What another program reads is what the store read back: the file holds every write.
    EXPECT_EQ(other.ReadXMLCount(), 2);
    const caBlock fromFile = entryOf(other, a);
    EXPECT_EQ(fromFile.name, "a2");
    EXPECT_EQ(fromFile.Count, 9);
}

TEST_F(KeptDocumentCacheTest, AHeldSnapshotDoesNotChangeWithLaterWrites)
{
    append(store, "a");
    const std::shared_ptr<const DataDocument> held = store.File().ReadShared();
    append(store, "b");
    EXPECT_EQ(DataDocument::FindChild(held->Root(), "linkslist").select_nodes("link").size(), 1u);
    EXPECT_EQ(store.ReadXMLCount(), 2);
}

TEST_F(KeptDocumentCacheTest, ListRowsFollowAChangeOfTheFile)
{
    append(store, "Bank");
    append(store, "Mail");
    lists.SetSearchText(QStringLiteral("a"));
    EXPECT_EQ(rowNames(), (QStringList{"Bank", "Mail"}));

    // The store's own write.
    append(store, "Shop");
    lists.SetSearchText(QString());
    EXPECT_EQ(rowNames(), (QStringList{"Bank", "Mail", "Shop"}));

    // Another program's write, and a file put back by hand.
    append(other, "Alpha");
    EXPECT_EQ(rowNames(), (QStringList{"Alpha", "Bank", "Mail", "Shop"}));
    WriteFile(store.DataFile(),
              HandBuiltDataFile(
                  "<root><linkslist><link id='1' name='zeta' hint='z'/>"
                  "<link id='2' name='Eta' website='http://e' dtLastV='01/02/2009'/></linkslist></root>"));
    EXPECT_EQ(rowNames(), (QStringList{"Eta", "zeta"}));
    EXPECT_EQ(lists.Rows()[0].Tooltip(), "Name: Eta\rURL: http://e\rComment: \rLastVisit:01/02/2009");
    EXPECT_EQ(lists.EntryCount(), 2);

    // The sort direction and the search key apply to the new rows.
    lists.SetEntriesAscending(false);
    EXPECT_EQ(rowNames(), (QStringList{"zeta", "Eta"}));
    lists.SetSearchText(QStringLiteral("ET"));
    EXPECT_EQ(rowNames(), (QStringList{"zeta", "Eta"}));
    lists.SetSearchText(QStringLiteral("z"));
    EXPECT_EQ(rowNames(), QStringList{"zeta"});

    // A file that is gone leaves no rows of the old one.
    ASSERT_TRUE(QFile::remove(store.DataFile()));
    lists.SetSearchText(QString());
    EXPECT_EQ(rowNames(), QStringList{});
}

TEST_F(KeptDocumentCacheTest, ACallWhileASaveRunsWaitsForIt)
{
    const int a = append(store, "a");
    // The waiter stands for an event loop in which the window reads while the save goes on.
    QString seen;
    store.File().SetSaveWaiter([&](const std::function<bool()>& saved) {
        seen = nameOf(a);
        EXPECT_TRUE(saved()) << "the read waited for the save to end";
    });
    caBlock entry = entryOf(store, a);
    entry.name = QStringLiteral("renamed");
    EXPECT_TRUE(store.ReadWriteXMLBlock(entry));
    EXPECT_EQ(seen, "renamed");

    // A save that fails is reported by the write that started it, even when a read in between
    // ended it; the read saw the file as it is.
    ASSERT_TRUE(QDir().mkdir(home.file("data.qvkz")));
    entry.name = QStringLiteral("phantom");
    EXPECT_THROW(store.ReadWriteXMLBlock(entry), StoreError);
    EXPECT_EQ(seen, "renamed");
    store.File().SetSaveWaiter({});
    EXPECT_EQ(nameOf(a), "renamed");
}
