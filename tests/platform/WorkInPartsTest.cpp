/*
 * Checks RunInParts, which calls the work once for each part index, runs part 0 on the caller's
 * thread, and rethrows a part's exception only after every part has ended. When no thread can be
 * started, every part runs in turn on the caller's thread. PartsWorthRunning picks a part count
 * from the size, a minimum part size and a cap.
 */
#include "platform/WorkInParts.h"

#include "support/NoNewThreads.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

TEST(WorkInPartsTest, EveryPartRunsOnceAndTheFirstOnTheCallersThread)
{
    // Zero parts must make no call at all, so firstOn is checked only when there are parts.
    for (const std::size_t parts : {0, 1, 2, 4, 7}) {
        SCOPED_TRACE(parts);
        // Atomic counters, since parts may run at the same time on different threads.
        std::vector<std::atomic<int>> runs(parts);
        std::thread::id firstOn;
        RunInParts(parts, [&](std::size_t part) {
            ++runs[part];
            if (part == 0)
                firstOn = std::this_thread::get_id();
        });
        for (const std::atomic<int>& run : runs)
            EXPECT_EQ(run, 1);
        if (parts > 0)
            EXPECT_EQ(firstOn, std::this_thread::get_id());
    }
}

TEST(WorkInPartsTest, APartThatFailsIsThrownOnOnlyOnceEveryPartHasEnded)
{
    // The last part waits until the failing part has thrown: if the failure came back at once,
    // the call would return while a part still runs.
    std::mutex mutex;
    // Part 2 blocks until part 1 has marked its failure, so it is still running when part 1
    // throws.
    std::condition_variable thrown;
    bool failed = false;
    std::atomic<bool> lastEnded = false;
    const auto work = [&](std::size_t part) {
        if (part == 1) {
            {
                std::lock_guard lock(mutex);
                failed = true;
            }
            thrown.notify_all();
            throw std::runtime_error("part 1");
        }
        if (part == 2) {
            std::unique_lock lock(mutex);
            // The predicate makes the wait return even if the notification came before part 2
            // began waiting.
            thrown.wait(lock, [&] { return failed; });
            lastEnded = true;
        }
    };
    EXPECT_THROW(RunInParts(3, work), std::runtime_error);
    // lastEnded can only be true here if RunInParts waited for part 2 before rethrowing part 1's
    // exception.
    EXPECT_TRUE(lastEnded);
}

// With no thread to be had, the parts run one after the other on the caller's thread.
TEST(WorkInPartsTest, PartsWhoseThreadCannotBeStartedRunOnTheCallersThread)
{
    constexpr std::size_t kParts = 4;
    std::vector<int> runs(kParts);
    std::vector<std::thread::id> ranOn(kParts);
    {
        testsupport::NoNewThreads none;
        ASSERT_TRUE(none.Active());
        // Proves that thread creation really fails inside this scope before RunInParts is tried.
        ASSERT_THROW(std::thread([] {}).join(), std::system_error);
        RunInParts(kParts, [&](std::size_t part) {
            ++runs[part];
            ranOn[part] = std::this_thread::get_id();
        });
    }
    for (std::size_t part = 0; part < kParts; ++part) {
        EXPECT_EQ(runs[part], 1) << part;
        EXPECT_EQ(ranOn[part], std::this_thread::get_id()) << part;
    }
}

TEST(WorkInPartsTest, PartsWorthRunningKeepsEachPartLargeEnoughAndTheirNumberBounded)
{
    // hardware_concurrency may return 0, so at least one processor is assumed.
    const std::size_t processors = std::max(1U, std::thread::hardware_concurrency());
    struct Case
    {
        std::size_t size;
        std::size_t most;
        std::size_t expected;
    };
    const Case cases[] = {
        {0, 4, 1},
        {99, 4, 1},
        {100, 4, 1},
        {299, 4, std::min<std::size_t>(2, processors)},
        {400, 4, std::min<std::size_t>(4, processors)},
        {100000, 4, std::min<std::size_t>(4, processors)},
        {100000, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Parts are size / 100, at least 1, capped by most and the processors: 299 gives 2, 400
        // gives 4, and 99 or 0 give 1.
        EXPECT_EQ(PartsWorthRunning(c.size, 100, c.most), c.expected);
    }
}
