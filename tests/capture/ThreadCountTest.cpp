// The gate on the number of capture threads.
#include "capture/ThreadCount.h"

#include <future>
#include <gtest/gtest.h>

namespace {

TEST(ThreadCountTest, ALimitOfZeroOrLessRefusesAtOnce)
{
    TThreadCount gate;
    EXPECT_FALSE(gate.Increment(0));
    EXPECT_FALSE(gate.Increment(-3));
    EXPECT_EQ(gate.Count(), 0);
    EXPECT_TRUE(gate.AllIdle());
}

TEST(ThreadCountTest, ASecondThreadWaitsForTheSlotOfTheFirst)
{
    TThreadCount gate;
    ASSERT_TRUE(gate.Increment(1));
    EXPECT_FALSE(gate.AllIdle());

    std::promise<void> asking;
    auto second = std::async(std::launch::async, [&] {
        asking.set_value();
        return gate.Increment(1);
    });
    asking.get_future().wait();
    // The slot is taken: the second thread can only be waiting, however long it has been.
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
    TThreadCount gate;
    auto first = std::async(std::launch::async, [&] { return gate.Increment(2); });
    auto second = std::async(std::launch::async, [&] { return gate.Increment(2); });
    ASSERT_EQ(first.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_EQ(second.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    EXPECT_EQ(gate.Count(), 2);
}

} // namespace
