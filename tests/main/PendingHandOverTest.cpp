/*
 * Tests `PendingHandOver`, which holds one file path handed to the running program until no work
 * is under way. `Take` stores a path and remembers the one it displaced. `TakeWhenFree` returns
 * and clears the path only when the given `WorkUnderWay` shows no dialog count, no "Add using
 * Browser" and no nested event loop. `NoticeText` builds the sentence telling the user what must
 * end first.
 */
#include "main/PendingHandOver.h"

#include <gtest/gtest.h>

namespace {

TEST(PendingHandOverTest, TheFileWaitsWhileAnyWorkIsUnderWayAndIsTakenOnceNoneIs)
{
    const struct
    {
        const char* name;
        WorkUnderWay work;
    } holding[] = {
        {"a dialog", {1, false, false}},         {"a dialog over a dialog", {2, false, false}},
        {"Add using Browser", {0, true, false}}, {"a command in its nested event loop", {0, false, true}},
        {"all of them", {3, true, true}},
    };
    for (const auto& c : holding) {
        SCOPED_TRACE(c.name);
        PendingHandOver pending;
        pending.Take("/home/ann/b.qvkx");
        EXPECT_TRUE(pending.TakeWhenFree(c.work).isEmpty());
        EXPECT_TRUE(pending.Waiting());
        EXPECT_EQ(pending.File(), "/home/ann/b.qvkx");
    }

    // A default-constructed `WorkUnderWay` stands for nothing under way.
    PendingHandOver pending;
    EXPECT_FALSE(pending.Waiting());
    EXPECT_TRUE(pending.TakeWhenFree({}).isEmpty()) << "nothing waits";
    pending.Take("/home/ann/b.qvkx");
    EXPECT_EQ(pending.TakeWhenFree({}), "/home/ann/b.qvkx");
    EXPECT_FALSE(pending.Waiting());
    // The path is cleared once handed out, so a second call returns empty.
    EXPECT_TRUE(pending.TakeWhenFree({}).isEmpty()) << "taken once";
}

TEST(PendingHandOverTest, AFileHandedOverWhileAnotherWaitsTakesItsPlace)
{
    PendingHandOver pending;
    pending.Take("/home/ann/a.qvkx");
    EXPECT_TRUE(pending.Replaced().isEmpty());
    pending.Take("/home/ann/b.qvkx");
    EXPECT_EQ(pending.File(), "/home/ann/b.qvkx");
    EXPECT_EQ(pending.Replaced(), "/home/ann/a.qvkx");
    // The same file again replaces nothing: the one it took the place of is still told.
    pending.Take("/home/ann/b.qvkx");
    EXPECT_EQ(pending.Replaced(), "/home/ann/a.qvkx");
    EXPECT_EQ(pending.TakeWhenFree({}), "/home/ann/b.qvkx");

    // A file handed over after one was opened replaces nothing.
    pending.Take("/home/ann/c.qvkx");
    EXPECT_TRUE(pending.Replaced().isEmpty());
}

TEST(PendingHandOverTest, TheNoticeSaysWhichFileOpensAndWhatTheUserEndsForIt)
{
    const struct
    {
        WorkUnderWay work;
        const char* expected;
    } cases[] = {
        {{1, false, false}, "The file /home/ann/b.qvkx will open once the open dialog is closed."},
        {{2, false, true}, "The file /home/ann/b.qvkx will open once the open dialogs are closed."},
        {{0, true, false}, "The file /home/ann/b.qvkx will open once \"Add using Browser\" has ended."},
        {{1, true, false},
         "The file /home/ann/b.qvkx will open once the open dialog is closed and \"Add using Browser\" has "
         "ended."},
        {{0, false, true}, "The file /home/ann/b.qvkx will open once the work under way has ended."},
    };
    PendingHandOver pending;
    for (const auto& c : cases) {
        pending.Take("/home/ann/b.qvkx");
        EXPECT_EQ(pending.NoticeText(c.work).toStdString(), c.expected);
    }
    // A path with a space goes into the notice unquoted. A replaced file adds a second sentence
    // naming the file that will not open.
    pending.Take("/home/ann/c d.qvkx");
    EXPECT_EQ(pending.NoticeText({1, false, false}).toStdString(),
              "The file /home/ann/c d.qvkx will open once the open dialog is closed. It takes the place of "
              "/home/ann/b.qvkx, which will not open.");
    pending.TakeWhenFree({});
    // `TakeWhenFree({})` has opened the file, so no notice is given.
    EXPECT_TRUE(pending.NoticeText({1, false, false}).isEmpty()) << "no file waits";
}

} // namespace
