#include "platform/PingCheck.h"

#include "platform/Ticmp.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new testsupport::ApplicationEnvironment);

class PingCheckTest : public ::testing::Test
{
protected:
    // Records the outcomes the check reports and the thread each arrived on.
    void listen(PingCheck& check)
    {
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
    std::atomic<QThread*> pingThread = nullptr;
    PingCheck check(nullptr, [&pingThread](const QString& host, int timeOutMs) {
        pingThread = QThread::currentThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return PingOutcome{host, true, timeOutMs / 1000, QString()};
    });
    listen(check);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);

    ASSERT_TRUE(check.Start(QStringLiteral("slow.quillaby.test"), 7000));
    EXPECT_TRUE(check.Busy());
    EXPECT_FALSE(check.Start(QStringLiteral("other.quillaby.test"), 7000));

    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, 5000);
    EXPECT_GE(ticks, 5) << "the event loop stalled while the ping ran";
    EXPECT_NE(pingThread.load(), QThread::currentThread());
    EXPECT_EQ(deliveryThread, QThread::currentThread());
    EXPECT_EQ(outcomes[0].host, QStringLiteral("slow.quillaby.test"));
    EXPECT_EQ(outcomes[0].roundTripMs, 7);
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
        GTEST_SKIP() << "no ICMP socket on this machine: " << outcome.setupError.toStdString();
    }
    EXPECT_TRUE(outcome.answered);
    EXPECT_GE(outcome.roundTripMs, 0);
    EXPECT_LT(outcome.roundTripMs, 1000);
}

TEST_F(PingCheckTest, OutcomeOfACheckDestroyedEarlyIsDropped)
{
    std::atomic<bool> release = false;
    std::atomic<bool> pinged = false;
    auto check = std::make_unique<PingCheck>(nullptr, [&](const QString& host, int) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pinged = true;
        return PingOutcome{host, true, 1, QString()};
    });
    listen(*check);
    ASSERT_TRUE(check->Start(QStringLiteral("127.0.0.1"), 7000));

    check.reset();
    release = true;
    QTRY_VERIFY_WITH_TIMEOUT(pinged, 5000);
    // Time for the worker to hand over (or not) and for anything it posted to arrive.
    QTest::qWait(200);
    EXPECT_TRUE(outcomes.isEmpty());
}

TEST(PingOutcomeTest, AnsweredOnlyWithAReplyWhoseTtlIsNotZero)
{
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
    for (const Case& c : {Case{nullptr, false, 0}, Case{&zeroTtl, false, 0}, Case{&answered, true, 12}}) {
        const PingOutcome outcome = PingOutcomeOf(QStringLiteral("example.test"), icmp, c.reply);
        EXPECT_EQ(outcome.host, QStringLiteral("example.test"));
        EXPECT_EQ(outcome.answered, c.answered);
        EXPECT_EQ(outcome.roundTripMs, c.roundTripMs);
        EXPECT_EQ(outcome.setupError, QStringLiteral("Cannot open an ICMP socket: Permission denied"));
    }
}

} // namespace
