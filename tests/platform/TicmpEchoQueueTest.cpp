// Echoes whose replies are read from the event loop of the thread that sent them, against this
// machine's loopback: each reply reaches its own echo, an echo sent from another's answer goes
// out at once, a time-out is told, a cancelled echo is told nothing, and the thread's shared
// socket closes once nobody holds it.
#include "platform/TicmpEchoQueue.h"

#include "support/TestApplication.h"

#include <QDir>
#include <QTest>
#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <vector>

namespace {

const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new testsupport::ApplicationEnvironment);

const QByteArray Data(56, char(0xAA));
const quint32 Loopback = htonl(INADDR_LOOPBACK);

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

class TicmpEchoQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        queue = TicmpEchoQueue::OfThisThread(error);
        if (!queue)
            GTEST_SKIP() << "no ICMP socket on this machine: " << error.toStdString();
    }

    std::shared_ptr<TicmpEchoQueue> queue;
};

TEST_F(TicmpEchoQueueTest, EchoesAtOnceEachGetTheReplyOfTheirOwnHost)
{
    // Every 127.x address answers on the loopback, from itself: a reply handed to another
    // host's echo leaves an echo unanswered.
    constexpr int Echoes = 48;
    constexpr int Hosts = 12;
    std::vector<std::optional<TicmpEchoSocket::Echo>> told(Echoes);
    int toldCount = 0;
    for (int i = 0; i < Echoes; ++i) {
        const std::optional<quint16> echo =
            queue->Send(htonl(INADDR_LOOPBACK + quint32(i % Hosts)), Data, 64, 20000,
                        [&, i](std::optional<TicmpEchoSocket::Echo> reply) {
                            told[size_t(i)] = reply;
                            ++toldCount;
                        });
        ASSERT_TRUE(echo.has_value()) << i;
    }
    EXPECT_EQ(toldCount, 0) << "told before the event loop ran";

    ASSERT_TRUE(QTest::qWaitFor([&] { return toldCount == Echoes; }, 30000));
    for (int i = 0; i < Echoes; ++i) {
        ASSERT_TRUE(told[size_t(i)].has_value()) << i;
        EXPECT_NE(told[size_t(i)]->ttl, 0) << i;
        EXPECT_GE(told[size_t(i)]->roundTripMs, 0) << i;
    }
}

TEST_F(TicmpEchoQueueTest, AnEchoSentFromAnotherOnesAnswerIsAnsweredToo)
{
    // As the ping tool does: each answer starts the next echo, from inside the reading.
    constexpr int Chain = 50;
    int answered = 0;
    bool ended = false;
    std::function<void(std::optional<TicmpEchoSocket::Echo>)> next;
    next = [&](std::optional<TicmpEchoSocket::Echo> reply) {
        if (!reply || ++answered == Chain) {
            ended = true;
            // The last holder lets go while the queue is telling it.
            queue.reset();
            return;
        }
        ASSERT_TRUE(queue->Send(Loopback, Data, 64, 20000, next).has_value());
    };
    ASSERT_TRUE(queue->Send(Loopback, Data, 64, 20000, next).has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000));
    EXPECT_EQ(answered, Chain);
}

TEST_F(TicmpEchoQueueTest, AnEchoWithoutTimeIsToldItsTimeOutAndACancelledOneNothing)
{
    // With no time to wait, even the loopback's reply comes too late.
    QList<int> told;
    const std::optional<quint16> cancelled =
        queue->Send(Loopback, Data, 64, 0, [&](std::optional<TicmpEchoSocket::Echo>) { told << 1; });
    ASSERT_TRUE(cancelled.has_value());
    queue->Cancel(*cancelled);
    ASSERT_TRUE(queue
                    ->Send(Loopback, Data, 64, 0,
                           [&](std::optional<TicmpEchoSocket::Echo> reply) { told << (reply ? 2 : -2); })
                    .has_value());

    // The cancelled echo's deadline came first: had it been told, it would have been by now.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 30000));
    EXPECT_EQ(told, QList<int>({-2}));
}

TEST_F(TicmpEchoQueueTest, WhileOneWhoIsToldWaitsInAnEventLoopOfItsOwnOtherEchoesGoOn)
{
    // As a window that shows a message box about its ping does. Here the first one told waits for
    // an echo that times out and for one that is answered meanwhile.
    bool timedOut = false;
    bool answered = false;
    bool waitedFor = false;
    const auto waitInALoopOfItsOwn = [&](std::optional<TicmpEchoSocket::Echo>) {
        // Its time-out comes only well after the wait below has given up.
        ASSERT_TRUE(queue->Send(Loopback, Data, 64, 120000, [&](std::optional<TicmpEchoSocket::Echo> reply) {
            answered = reply.has_value();
        }));
        waitedFor = QTest::qWaitFor([&] { return timedOut && answered; }, 30000);
    };
    ASSERT_TRUE(queue->Send(Loopback, Data, 64, 0, waitInALoopOfItsOwn).has_value());
    ASSERT_TRUE(queue->Send(Loopback, Data, 64, 0, [&](std::optional<TicmpEchoSocket::Echo> reply) {
        timedOut = !reply.has_value();
    }));

    ASSERT_TRUE(QTest::qWaitFor([&] { return waitedFor; }, 60000));
    EXPECT_TRUE(timedOut);
    EXPECT_TRUE(answered);
}

TEST_F(TicmpEchoQueueTest, TheThreadsQueueIsSharedAndItsSocketClosesWithTheLastHolder)
{
    queue.reset();
    testsupport::DeliverPostedEvents();
    const int before = openDescriptors();

    QString error;
    std::shared_ptr<TicmpEchoQueue> first = TicmpEchoQueue::OfThisThread(error);
    std::shared_ptr<TicmpEchoQueue> second = TicmpEchoQueue::OfThisThread(error);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first, second);
    EXPECT_EQ(openDescriptors(), before + 1);

    first.reset();
    second.reset();
    testsupport::DeliverPostedEvents();
    EXPECT_EQ(openDescriptors(), before);
}

TEST(TicmpEchoQueueSetupTest, ASocketThatCannotBeOpenedIsToldAndSendsNothing)
{
    const std::shared_ptr<TicmpEchoQueue> queue = TicmpEchoQueue::Make([](int, int, int) {
        errno = EACCES;
        return -1;
    });
    EXPECT_FALSE(queue->IsOpen());
    EXPECT_EQ(queue->Error(), QStringLiteral("Cannot open an ICMP socket: Permission denied"));
    bool told = false;
    EXPECT_FALSE(queue->Send(Loopback, Data, 64, 1000, [&](auto) { told = true; }).has_value());
    testsupport::DeliverPostedEvents();
    EXPECT_FALSE(told);
}

} // namespace
