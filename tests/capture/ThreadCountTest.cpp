// The gate on the number of capture threads.
#include "capture/ThreadCount.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

namespace {

TEST(ThreadCountTest, ALimitOfZeroOrLessRefusesAtOnce)
{
    TThreadCount gate;
    EXPECT_FALSE(gate.Increment(0));
    EXPECT_FALSE(gate.Increment(-3));
    EXPECT_EQ(gate.Count(), 0);
    EXPECT_TRUE(gate.AllIdle());
}

// What a thread at a full gate did, as the gate's wait hook and the thread itself tell it.
struct Seen
{
    std::mutex lock;
    std::condition_variable changed;
    int waits = 0; // slices of waiting begun
    bool returned = false;

    void note(const std::function<void()>& change)
    {
        std::lock_guard guard(lock);
        change();
        changed.notify_all();
    }
    // Waits until done holds; the limit matters only when the gate is broken.
    bool until(const std::function<bool()>& done)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(30), done);
    }
};

TEST(ThreadCountTest, ASecondThreadWaitsForTheSlotOfTheFirst)
{
    Seen seen;
    TThreadCount gate([&seen] { seen.note([&seen] { ++seen.waits; }); });
    ASSERT_TRUE(gate.Increment(1));
    EXPECT_FALSE(gate.AllIdle());

    auto second = std::async(std::launch::async, [&] {
        const bool taken = gate.Increment(1);
        seen.note([&seen] { seen.returned = true; });
        return taken;
    });
    // A second slice of waiting shows that the thread waits on while the slot stays taken, rather
    // than giving up or taking it after one slice.
    ASSERT_TRUE(seen.until([&seen] { return seen.waits >= 2 || seen.returned; }));
    {
        std::lock_guard guard(seen.lock);
        EXPECT_FALSE(seen.returned) << "Increment returned while the only slot was taken";
        EXPECT_GE(seen.waits, 2);
    }
    EXPECT_EQ(gate.Count(), 1);

    gate.Decrement();
    ASSERT_EQ(second.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(second.get());
    EXPECT_EQ(gate.Count(), 1);
    EXPECT_FALSE(gate.AllIdle());

    gate.Decrement();
    EXPECT_EQ(gate.Count(), 0);
    EXPECT_TRUE(gate.AllIdle());
    gate.Decrement(); // nothing to give back
    EXPECT_EQ(gate.Count(), 0);
}

TEST(ThreadCountTest, TwoSlotsLetTwoThreadsIn)
{
    std::atomic<int> waits{0};
    TThreadCount gate([&waits] { ++waits; });
    auto first = std::async(std::launch::async, [&] { return gate.Increment(2); });
    auto second = std::async(std::launch::async, [&] { return gate.Increment(2); });
    ASSERT_EQ(first.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_EQ(second.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    EXPECT_EQ(gate.Count(), 2);
    EXPECT_EQ(waits.load(), 0) << "a free slot is taken without waiting";
}

} // namespace
