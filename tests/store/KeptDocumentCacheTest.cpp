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
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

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

TEST_F(KeptDocumentCacheTest, AChangeSavedWhileAnotherSaveWaitsLeavesEachSaveItsOwnOutcome)
{
    // The waiter stands for the event loop a log-on's visit save runs: a ping run that ends
    // meanwhile saves its dates, which first ends the waiting save. Each save reports how its own
    // write went; a directory at the temporary file's name makes one of them fail.
    const QString blocker = home.file("data.qvkz");
    const QDateTime pingDate(QDate(2026, 1, 2), QTime(3, 4, 5));
    const auto until = [](const std::function<bool()>& saved) {
        for (int i = 0; i < 30000 && !saved(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return saved();
    };
    const struct
    {
        bool visitFails;
        bool datesFail;
    } cases[] = {{false, false}, {false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "visit fails " << c.visitFails << ", dates fail " << c.datesFail);
        const int visited = append(store, "visited");
        const int pinged = append(store, "pinged");
        if (c.visitFails) {
            ASSERT_TRUE(QDir().mkdir(blocker));
        }
        std::optional<QString> datesError;
        bool datesSaved = false;
        int waits = 0;
        store.File().SetSaveWaiter([&](const std::function<bool()>& saved) {
            if (waits++ > 0) {
                EXPECT_TRUE(until(saved)) << "the dates' own save";
                return;
            }
            ASSERT_TRUE(until(saved)) << "the visit's save";
            if (c.visitFails)
                QDir().rmdir(blocker);
            if (c.datesFail)
                QDir().mkdir(blocker);
            try {
                datesSaved = store.WriteXMLDates("dtPing", {{pinged, pingDate}});
            } catch (const StoreError& error) {
                datesError = error.message();
            }
            if (c.datesFail)
                QDir().rmdir(blocker);
        });
        caBlock entry = entryOf(store, visited);
        entry.name = QStringLiteral("visited again");
        std::optional<QString> visitError;
        try {
            EXPECT_TRUE(store.ReadWriteXMLBlock(entry));
        } catch (const StoreError& error) {
            visitError = error.message();
        }
        store.File().SetSaveWaiter({});
        ASSERT_EQ(waits, 2) << "the dates were saved while the visit's save waited";

        EXPECT_EQ(visitError.has_value(), c.visitFails) << visitError.value_or("").toStdString();
        EXPECT_EQ(datesError.has_value(), c.datesFail) << datesError.value_or("").toStdString();
        EXPECT_EQ(datesSaved, !c.datesFail);
        for (const std::optional<QString>& error : {visitError, datesError}) {
            if (error) {
                EXPECT_FALSE(error->trimmed().isEmpty()) << "a failure says what failed";
            }
        }
        EXPECT_EQ(nameOf(visited), c.visitFails ? "visited" : "visited again");
        EXPECT_EQ(entryOf(store, pinged).dtPing == pingDate, !c.datesFail);
    }
}

TEST(StoreErrorText, AnErrorRaisedWithoutAReasonStillSaysWhatFailed)
{
    for (const QString& reason : {QString(), QStringLiteral("  ")}) {
        const StoreError error(reason);
        EXPECT_EQ(error.message(), "The data file could not be read or written.");
        EXPECT_STREQ(error.what(), "The data file could not be read or written.");
    }
    EXPECT_EQ(StoreError("The disk is full.").message(), "The disk is full.");
}
