/*
 * Tests that EntryDuplicateCheck flags an entry only when its name, website, folder and log-on
 * text each match those of a stored entry that is not deleted. The fixture writes four entries
 * into a data file in a scratch home, then marks the third one deleted in place. Each case builds
 * a fresh check on the same store and passes whether the entry is new and its own id. After each
 * case the store must keep no document. A second test counts progress calls.
 */
#include "main/editor/EntryDuplicateCheck.h"

#include "store/EntryStore.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The four fields the check compares, as written to the store.
struct Stored
{
    QString name;
    QString website;
    QString folder;
    QString pass;
    bool deleted = false;
};

class EntryDuplicateCheckTest : public ::testing::Test
{
protected:
    EntryDuplicateCheckTest()
    {
        store.SetDataFile(home.file("links.qvkx"));
        const Stored entries[] = {
            {"Bank", "https://bank.example/", "", "user=bob|pass=1|"},
            {"ab", "c", "/opt", "x=1|"},
            {"Gone", "https://gone.example/", "", ""},
            {"", "https://blank.example/", "", ""},
        };
        // Each entry is written as new, and its id goes into ids in this order, so ids.at(2) is
        // the entry named Gone.
        for (const Stored& entry : entries) {
            caBlock block;
            InitBlock(block);
            block.New = true;
            block.name = entry.name;
            block.website = entry.website;
            block.folder = entry.folder;
            block.pass = entry.pass;
            EXPECT_TRUE(store.ReadWriteXMLBlock(block));
            ids << block.id;
        }
        // Marked deleted as the tools mark entries, still in the file.
        caBlock gone;
        // The Gone entry is read back by its id before Deleted is set, and written to the same
        // node, so the file still holds four entries.
        gone.Read = 1;
        gone.NodeIndex = ids.at(2);
        EXPECT_TRUE(store.ReadWriteXMLBlock(gone));
        gone.Deleted = true;
        EXPECT_TRUE(store.WriteXMLData(gone.NodeIndex, gone));
    }

    TempHome home;
    FakeDialogService dialogs;
    EntryStore store;
    QList<int> ids;
};

TEST_F(EntryDuplicateCheckTest, ComparesTheFourFieldsOneByOneAmongLiveEntries)
{
    struct Case
    {
        const char* what;
        EntryIdentity entry;
        bool isNew;
        int ownIndex; // into ids; -1 for a new entry
        bool duplicate;
    };
    const Case cases[] = {
        {"new copy", {"Bank", "https://bank.example/", "", "user=bob|pass=1|"}, true, -1, true},
        {"new copy in other letter case",
         {"BANK", "HTTPS://Bank.Example/", "", "USER=BOB|PASS=1|"},
         true,
         -1,
         true},
        {"new, other log-on list",
         {"Bank", "https://bank.example/", "", "user=bob|pass=2|"},
         true,
         -1,
         false},
        {"new, other folder", {"Bank", "https://bank.example/", "/tmp", "user=bob|pass=1|"}, true, -1, false},
        {"text moved from name into site", {"a", "bc", "/opt", "x=1|"}, true, -1, false},
        {"text moved from folder into list", {"ab", "c", "/op", "tx=1|"}, true, -1, false},
        {"only ASCII letters ignore case", {"Äb", "c", "/opt", "x=1|"}, true, -1, false},
        {"a deleted entry is no duplicate", {"Gone", "https://gone.example/", "", ""}, true, -1, false},
        {"an entry is not its own duplicate",
         {"Bank", "https://bank.example/", "", "user=bob|pass=1|"},
         false,
         0,
         false},
        {"an entry changed into a copy of another",
         {"bank", "https://bank.example/", "", "user=bob|pass=1|"},
         false,
         1,
         true},
        {"a blank name repeats a blank name", {"", "https://blank.example/", "", ""}, true, -1, true},
    };
    for (const Case& c : cases) {
        EntryDuplicateCheck check(store);
        // A new entry gives 0 as its own id. A stored one gives its real id, so "Bank" checked as
        // itself is skipped but "bank" checked as entry 1 still matches Bank.
        const int ownId = c.ownIndex < 0 ? 0 : ids.at(c.ownIndex);
        EXPECT_EQ(check.CheckExist(c.entry, c.isNew, ownId), c.duplicate) << c.what;
        EXPECT_FALSE(store.HasKeptDocument()) << c.what << ": the snapshot is let go";
    }
}

TEST_F(EntryDuplicateCheckTest, ReportsProgressOncePerStoredEntry)
{
    EntryDuplicateCheck check(store);
    int calls = 0;
    check.Progress = [&calls] { ++calls; };
    EXPECT_FALSE(check.CheckExist({"new", "https://new.example/", "", ""}, true, 0));
    // Four calls, one for each stored entry. The deleted Gone entry is counted, though it is never
    // taken for a duplicate.
    EXPECT_EQ(calls, 4);
}

} // namespace
