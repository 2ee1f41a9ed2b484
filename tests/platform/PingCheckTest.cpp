/*
 * Tests PingCheck, which pings a host away from the caller's thread and reports a PingOutcome
 * through finished on the caller's thread. HeldPing holds the ping and HeldLookup holds the name
 * lookup; either one shows that the event loop keeps running, that a second Start is refused while
 * busy, and that a check keeps one worker across pings. A name that needs a name server is looked
 * up off the caller's thread, and other names are looked up on it. Tests that need a real ICMP
 * socket are skipped where the machine has none, and PingOutcomeOf is checked directly.
 */
#include "platform/PingCheck.h"

#include "platform/Ticmp.h"
#include "platform/TicmpEchoQueue.h"
#include "support/HeldPing.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>

namespace {

// Registered during static initialization, so gtest sets up this environment before the first test
// runs.
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new testsupport::ApplicationEnvironment);

// A name lookup that knows one name, for the loopback address, and answers a name that may block
// only once the test lets it; it notes the thread each name was asked on.
class HeldLookup : public TicmpLookup
{
public:
    explicit HeldLookup(bool mayBlock) : m_mayBlock(mayBlock) {}

    // The thread is noted and waiters are woken before any blocking. The wait checks m_released,
    // so a release before the call lets the lookup pass at once. Only KnownName resolves, to the
    // loopback address.
    std::optional<Host> ByName(const QString& name) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_askedOn = QThread::currentThread();
        m_asked = true;
        m_changed.notify_all();
        if (m_mayBlock)
            m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_released; });
        if (name != KnownName)
            return std::nullopt;
        return Host{name, htonl(INADDR_LOOPBACK)};
    }
    std::optional<QString> ByAddress(quint32) override { return std::nullopt; }
    // The flag given at construction. The tests show it decides whether the lookup runs on the
    // caller's thread or off it.
    bool MayBlock(const QString&) const override { return m_mayBlock; }

    void release()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    bool asked() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked;
    }
    QThread* askedOn() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_askedOn;
    }

    static inline const QString KnownName = QStringLiteral("site.quillaby.test");

private:
    const bool m_mayBlock;
    mutable std::mutex m_mutex;
    // A single condition variable signals both being asked and being released; each waiter checks
    // its own flag.
    std::condition_variable m_changed;
    bool m_asked = false;
    bool m_released = false;
    QThread* m_askedOn = nullptr;
};

// Marks the test skipped, giving the reason, when this thread has no ICMP echo queue.
void skipWithoutSocket()
{
    QString error;
    if (!TicmpEchoQueue::OfThisThread(error))
        GTEST_SKIP() << "no ICMP socket on this machine: " << error.toStdString();
}

class PingCheckTest : public ::testing::Test
{
protected:
    // Records the outcomes the check reports and the thread each arrived on.
    void listen(PingCheck& check)
    {
        // With receiver as the context, the lambda runs on the test thread even when finished is
        // emitted elsewhere, and deliveryThread records which thread that was.
        QObject::connect(&check, &PingCheck::finished, &receiver, [this](const PingOutcome& outcome) {
            outcomes.append(outcome);
            deliveryThread = QThread::currentThread();
        });
    }

    testsupport::TempHome home;
    QObject receiver;
    QList<PingOutcome> outcomes;
    QThread* deliveryThread = nullptr;
};

TEST_F(PingCheckTest, SlowPingLeavesTheEventLoopRunning)
{
    testsupport::HeldPing echo;
    PingCheck check(nullptr, echo.function());
    listen(check);

    ASSERT_TRUE(check.Start(QStringLiteral("slow.quillaby.test"), 7000));
    // Start returned while the ping is held: the ping does not run on the caller's thread.
    EXPECT_FALSE(echo.answered());
    EXPECT_TRUE(check.Busy());
    // A second Start while the first ping is held is refused.
    EXPECT_FALSE(check.Start(QStringLiteral("other.quillaby.test"), 7000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return echo.started(); }, 30000));
    EXPECT_NE(echo.thread(), QThread::currentThread());
    EXPECT_EQ(echo.host(), QStringLiteral("slow.quillaby.test"));
    // The host and time-out given to Start reach the ping function unchanged.
    EXPECT_EQ(echo.timeOutMs(), 7000);

    // The event loop goes on while the ping waits: a timer of the caller's thread fires, and
    // nothing is reported yet.
    QTimer meanwhile;
    meanwhile.setSingleShot(true);
    QSignalSpy fired(&meanwhile, &QTimer::timeout);
    meanwhile.start(0);
    ASSERT_TRUE(fired.wait(30000));
    testsupport::DeliverPostedEvents();
    EXPECT_TRUE(outcomes.isEmpty());
    EXPECT_TRUE(check.Busy());

    echo.release();
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, 30000);
    // The ping answered only after release, never while it was still held.
    EXPECT_FALSE(echo.answeredUnreleased());
    EXPECT_EQ(deliveryThread, QThread::currentThread());
    EXPECT_EQ(outcomes[0].host, QStringLiteral("slow.quillaby.test"));
    EXPECT_TRUE(outcomes[0].answered);
    // The round trip is the one HeldPing reports: 3 when built without a value, as the 4 and 5
    // below come from the values given.
    EXPECT_EQ(outcomes[0].roundTripMs, 3);
    EXPECT_FALSE(check.Busy());
}

TEST_F(PingCheckTest, LaterPingsRunOnTheSameWorker)
{
    // A tool pings many hosts in a row through a few checks: each check keeps its one worker.
    testsupport::HeldPing first(4), second(5);
    PingCheck check(nullptr, first.function());
    listen(check);
    ASSERT_TRUE(check.Start(QStringLiteral("first.quillaby.test"), 7000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.started(); }, 30000));
    // QPointer becomes null if the worker thread is deleted between pings, and the check on
    // worker.isNull() catches that.
    const QPointer<QThread> worker = first.thread();
    first.release();
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, 30000);

    // The ping function is swapped between pings while the same check and worker are kept.
    check.SetPingFunction(second.function());
    ASSERT_TRUE(check.Start(QStringLiteral("second.quillaby.test"), 6000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.started(); }, 30000));
    ASSERT_FALSE(worker.isNull());
    EXPECT_EQ(second.thread(), worker.data());
    EXPECT_NE(second.thread(), QThread::currentThread());
    EXPECT_EQ(second.host(), QStringLiteral("second.quillaby.test"));
    EXPECT_EQ(second.timeOutMs(), 6000);
    second.release();
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 2, 30000);
    EXPECT_EQ(outcomes[0].roundTripMs, 4);
    EXPECT_EQ(outcomes[1].host, QStringLiteral("second.quillaby.test"));
    EXPECT_EQ(outcomes[1].roundTripMs, 5);
    EXPECT_EQ(deliveryThread, QThread::currentThread());
    EXPECT_FALSE(check.Busy());
}

TEST_F(PingCheckTest, PingsTheLoopbackAddress)
{
    PingCheck check;
    listen(check);
    ASSERT_TRUE(check.Start(QStringLiteral("127.0.0.1"), 7000));
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, 10000);

    const PingOutcome& outcome = outcomes[0];
    EXPECT_EQ(outcome.host, QStringLiteral("127.0.0.1"));
    if (!outcome.setupError.isEmpty()) {
        EXPECT_FALSE(outcome.answered);
        // Without an ICMP socket, the outcome carries a setup error and is unanswered, so the test
        // is skipped.
        GTEST_SKIP() << "no ICMP socket on this machine: " << outcome.setupError.toStdString();
    }
    EXPECT_TRUE(outcome.answered);
    EXPECT_GE(outcome.roundTripMs, 0);
    // The round trip must lie between 0 and the 7000 ms time-out.
    EXPECT_LE(outcome.roundTripMs, 7000) << "an answer counts only within the time-out";
}

TEST_F(PingCheckTest, ANameIsLookedUpBesideTheEventLoopAndThenPinged)
{
    skipWithoutSocket();
    const auto lookup = std::make_shared<HeldLookup>(true);
    // The check shares ownership of the lookup, so the test can still release it and read what it
    // noted.
    PingCheck check(nullptr, std::shared_ptr<TicmpLookup>(lookup));
    listen(check);

    ASSERT_TRUE(check.Start(HeldLookup::KnownName, 7000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lookup->asked(); }, 30000));
    EXPECT_NE(lookup->askedOn(), QThread::currentThread());
    // The event loop goes on while the name server keeps the look-up waiting.
    QTimer meanwhile;
    meanwhile.setSingleShot(true);
    QSignalSpy fired(&meanwhile, &QTimer::timeout);
    meanwhile.start(0);
    ASSERT_TRUE(fired.wait(30000));
    testsupport::DeliverPostedEvents();
    EXPECT_TRUE(outcomes.isEmpty());
    EXPECT_TRUE(check.Busy());

    lookup->release();
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, 30000);
    EXPECT_EQ(deliveryThread, QThread::currentThread());
    EXPECT_EQ(outcomes[0].host, HeldLookup::KnownName);
    EXPECT_TRUE(outcomes[0].answered);
    EXPECT_TRUE(outcomes[0].setupError.isEmpty());
    EXPECT_FALSE(check.Busy());
}

TEST_F(PingCheckTest, ANameThatNeedsNoNameServerIsLookedUpOnTheChecksThread)
{
    skipWithoutSocket();
    const auto lookup = std::make_shared<HeldLookup>(false);
    PingCheck check(nullptr, std::shared_ptr<TicmpLookup>(lookup));
    listen(check);

    ASSERT_TRUE(check.Start(HeldLookup::KnownName, 7000));
    // Here the lookup ran inside Start, on the caller's thread, yet the outcome is still not
    // reported from within Start.
    EXPECT_EQ(lookup->askedOn(), QThread::currentThread());
    EXPECT_TRUE(outcomes.isEmpty()) << "the outcome comes from the event loop, not from Start";
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, 30000);
    EXPECT_TRUE(outcomes[0].answered);
}

TEST_F(PingCheckTest, AnUnknownNameGoesUnanswered)
{
    skipWithoutSocket();
    for (const bool mayBlock : {true, false}) {
        const auto lookup = std::make_shared<HeldLookup>(mayBlock);
        // Released in advance, so the blocking lookup answers at once instead of waiting 30 s.
        lookup->release();
        PingCheck check(nullptr, std::shared_ptr<TicmpLookup>(lookup));
        listen(check);
        // Each pass builds a new check, and the previous one's connection ended when it was
        // destroyed. Clearing the list means outcomes[0] belongs to this pass.
        outcomes.clear();

        ASSERT_TRUE(check.Start(QStringLiteral("nowhere.quillaby.test"), 7000));
        EXPECT_TRUE(outcomes.isEmpty()) << mayBlock;
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, 30000);
        EXPECT_EQ(outcomes[0].host, QStringLiteral("nowhere.quillaby.test")) << mayBlock;
        EXPECT_FALSE(outcomes[0].answered) << mayBlock;
        // An unknown name gives an unanswered outcome with 0 ms and no setup error.
        EXPECT_EQ(outcomes[0].roundTripMs, 0) << mayBlock;
        EXPECT_TRUE(outcomes[0].setupError.isEmpty()) << mayBlock;
        EXPECT_FALSE(check.Busy()) << mayBlock;
    }
}

TEST_F(PingCheckTest, OutcomeOfACheckDestroyedEarlyIsDropped)
{
    testsupport::HeldPing echo;
    auto check = std::make_unique<PingCheck>(nullptr, echo.function());
    listen(*check);
    ASSERT_TRUE(check->Start(QStringLiteral("127.0.0.1"), 7000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return echo.started(); }, 30000));
    // The worker's end is told on this thread after anything the worker posted before it.
    bool workerEnded = false;
    // Because this is a queued connection through receiver, it runs on this thread after anything
    // the worker posted earlier.
    QObject::connect(echo.thread(), &QThread::finished, &receiver, [&workerEnded] { workerEnded = true; });

    // The check is destroyed while its ping is still held, and only then is the ping released.
    check.reset();
    echo.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return workerEnded; }, 30000));
    testsupport::DeliverPostedEvents();
    // The worker still ran the ping to its end, but its outcome must not reach the listener.
    EXPECT_TRUE(echo.answered());
    EXPECT_TRUE(outcomes.isEmpty());
}

TEST(PingOutcomeTest, AnsweredOnlyWithAReplyWhoseTtlIsNotZero)
{
    // The function Ticmp uses to open a socket always fails with EACCES, so every case carries the
    // same permission error.
    const Ticmp icmp(nullptr, [](int, int, int) {
        errno = EACCES;
        return -1;
    });
    TicmpReply zeroTtl;
    zeroTtl.RoundTripTime = 12;
    zeroTtl.Options.Ttl = 0;
    TicmpReply answered;
    answered.RoundTripTime = 12;
    answered.Options.Ttl = 64;

    struct Case
    {
        const TicmpReply* reply;
        bool answered;
        int roundTripMs;
    };
    // With no reply the outcome is unanswered. A reply with TTL 0 is unanswered with 0 ms despite
    // its 12 ms round trip. Only a reply with TTL 64 is answered, and it reports 12 ms.
    for (const Case& c : {Case{nullptr, false, 0}, Case{&zeroTtl, false, 0}, Case{&answered, true, 12}}) {
        const PingOutcome outcome = PingOutcomeOf(QStringLiteral("example.test"), icmp, c.reply);
        EXPECT_EQ(outcome.host, QStringLiteral("example.test"));
        EXPECT_EQ(outcome.answered, c.answered);
        EXPECT_EQ(outcome.roundTripMs, c.roundTripMs);
        EXPECT_EQ(outcome.setupError, QStringLiteral("Cannot open an ICMP socket: Permission denied"));
    }
}

} // namespace
