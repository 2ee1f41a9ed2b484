/*
 * Drives a CdpConnection over two real pipes, with the fixture playing the browser's end: it reads
 * what the connection writes and writes raw NUL-ended JSON back. SetUp makes both pipes and gives
 * the connection the read end of one and the write end of the other, keeping the opposite ends for
 * itself. Commands sent with Send or Call are gathered by peerReceive, which keeps the event loop
 * running while it polls. Answers and events go in through peerWrite and come out through reply
 * callbacks, eventReceived or closed. Each test checks one concern: framing, matching answers to
 * commands, large messages, a vanished peer, or a time limit.
 */
#include "platform/browser/CdpConnection.h"

#include "support/QtPrinters.h"
#include "support/TestApplication.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

// Registered once for the whole test binary; gtest takes ownership of the environment object.
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new testsupport::ApplicationEnvironment);

QByteArray json(const QJsonObject& object)
{
    // Compact JSON holds no NUL byte, so appending one '\0' to this text makes exactly one frame.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The browser's side of the two pipes, played by the test.
class CdpConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int toUs[2];
        int toPeer[2];
        // O_CLOEXEC keeps these descriptors out of any child process the test run starts.
        ASSERT_EQ(::pipe2(toUs, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(toPeer, O_CLOEXEC), 0);
        // toUs[1] and toPeer[0] are the peer's ends; toUs[0] and toPeer[1] go to the connection,
        // and the fixture never closes those two itself.
        m_peerWrite = toUs[1];
        // This end is made non-blocking next, so a read with nothing pending returns at once and
        // peerReceive can go on running the event loop.
        m_peerRead = toPeer[0];
        ::fcntl(m_peerRead, F_SETFL, ::fcntl(m_peerRead, F_GETFL) | O_NONBLOCK);
        m_connection = std::make_unique<CdpConnection>(toUs[0], toPeer[1]);
    }

    void TearDown() override
    {
        // The connection goes first, so it is gone before the far sides of its pipes close.
        m_connection.reset();
        closePeer();
        if (m_peerRead >= 0)
            ::close(m_peerRead);
    }

    // Closing the peer's write end gives the connection end-of-file, as a browser exit would.
    // Setting -1 makes a later call, such as the one in TearDown, a no-op.
    void closePeer()
    {
        if (m_peerWrite >= 0)
            ::close(m_peerWrite);
        m_peerWrite = -1;
    }

    void peerWrite(const QByteArray& bytes)
    {
        // The descriptor blocks, so a write larger than the free pipe space waits until the
        // connection reads; nothing reads while this call waits, which is why large messages are
        // written in parts.
        ASSERT_EQ(::write(m_peerWrite, bytes.constData(), size_t(bytes.size())), bytes.size());
    }

    // The commands that have reached the peer, gathered while the event loop runs until count
    // of them are complete.
    QList<QJsonObject> peerReceive(int count)
    {
        QList<QJsonObject> messages;
        QDeadlineTimer deadline(30000);
        // Gives up after 30 s and returns however many messages it has, so callers assert the
        // count. Bytes after the last NUL stay in m_peerInbox for the next call.
        while (messages.size() < count && !deadline.hasExpired()) {
            char chunk[65536];
            const ssize_t n = ::read(m_peerRead, chunk, sizeof chunk);
            if (n > 0)
                m_peerInbox.append(chunk, n);
            qsizetype end;
            while ((end = m_peerInbox.indexOf('\0')) >= 0) {
                // Example: an inbox of "{a}\0{b" yields {a} and leaves "{b" for when its NUL
                // arrives.
                messages.append(QJsonDocument::fromJson(m_peerInbox.left(end)).object());
                m_peerInbox.remove(0, end + 1);
            }
            // qWait runs the event loop, letting the connection flush queued output before the
            // next read.
            if (n <= 0)
                QTest::qWait(5);
        }
        return messages;
    }

    std::unique_ptr<CdpConnection> m_connection;
    int m_peerWrite = -1;
    int m_peerRead = -1;
    QByteArray m_peerInbox;
};

TEST_F(CdpConnectionTest, CommandsGoOutAsNulEndedJsonAndAnswersFindTheirCommands)
{
    QList<CdpReply> first, second;
    const int firstId = m_connection->Send("Page.navigate", {{"url", "http://127.0.0.1/a"}}, "S1",
                                           [&](const CdpReply& r) { first.append(r); });
    const int secondId =
        m_connection->Send("Browser.getVersion", {}, {}, [&](const CdpReply& r) { second.append(r); });
    // Ids must differ, because answers are matched to their callbacks by id alone.
    ASSERT_NE(firstId, secondId);

    const QList<QJsonObject> sent = peerReceive(2);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value("id").toInt(), firstId);
    EXPECT_EQ(sent[0].value("method").toString(), "Page.navigate");
    EXPECT_EQ(sent[0].value("sessionId").toString(), "S1");
    EXPECT_EQ(sent[0].value("params").toObject().value("url").toString(), "http://127.0.0.1/a");
    // With an empty session id, the key is left out rather than sent empty.
    EXPECT_FALSE(sent[1].contains("sessionId"));

    // Answered in the other order, the second with an error.
    peerWrite(
        json({{"id", secondId}, {"error", QJsonObject{{"code", -32000}, {"message", "No such thing"}}}}) +
        '\0' + json({{"id", firstId}, {"result", QJsonObject{{"loaderId", "L1"}}}, {"sessionId", "S1"}}) +
        '\0');
    // Both answers arrive in one write, second command first, so matching must follow the id and
    // not the order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.size() + second.size() == 2; }, 30000));
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(first[0].ok);
    EXPECT_EQ(first[0].result.value("loaderId").toString(), "L1");
    ASSERT_EQ(second.size(), 1);
    EXPECT_FALSE(second[0].ok);
    // The error's "message" field becomes the reply's error text; its code is not checked.
    EXPECT_EQ(second[0].error, "No such thing");
}

TEST_F(CdpConnectionTest, EventsArriveWholeAndInOrderHoweverTheBytesAreCut)
{
    QStringList seen;
    QObject::connect(m_connection.get(), &CdpConnection::eventReceived,
                     [&](const QString& method, const QJsonObject& params, const QString& sessionId) {
                         seen.append(method + "/" + params.value("n").toString() + "/" + sessionId);
                     });
    const QByteArray stream =
        json({{"method", "A.one"}, {"params", QJsonObject{{"n", "1"}}}}) + '\0' +
        json({{"method", "A.two"}, {"params", QJsonObject{{"n", "2 \u00e9"}}}, {"sessionId", "S"}}) + '\0' +
        json({{"method", "A.three"}, {"params", QJsonObject{{"n", "3"}}}}) + '\0';
    // Cut inside the second message and right after a NUL.
    const qsizetype cut1 = stream.indexOf("A.two") + 2;
    // Searching from size-2 skips the NUL that ends the stream and finds the one that ends the
    // second message; +1 makes the third write start exactly at "A.three". The first write ends
    // two bytes into "A.two".
    const qsizetype cut2 = stream.lastIndexOf('\0', stream.size() - 2) + 1;
    peerWrite(stream.left(cut1));
    // One event must come out of a write that ends inside the next message, so a complete frame is
    // not held back by the partial one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 1; }, 30000));
    peerWrite(stream.mid(cut1, cut2 - cut1));
    peerWrite(stream.mid(cut2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 3; }, 30000));
    // A missing sessionId arrives as an empty string, and the non-ASCII character must survive
    // UTF-8 decoding.
    EXPECT_EQ(seen, QStringList({"A.one/1/", QString::fromUtf8("A.two/2 \u00e9/S"), "A.three/3/"}));
}

TEST_F(CdpConnectionTest, LargeMessagesPassBothWays)
{
    const QString big(300000, QLatin1Char('x'));
    // Ours is far larger than the pipe holds, so it goes out in parts as the peer reads.
    m_connection->Send("Big.command", {{"text", big}});
    const QList<QJsonObject> sent = peerReceive(1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value("params").toObject().value("text").toString(), big);

    QString received;
    QObject::connect(m_connection.get(), &CdpConnection::eventReceived,
                     [&](const QString&, const QJsonObject& params, const QString&) {
                         received = params.value("text").toString();
                     });
    const QByteArray message = json({{"method", "Big.event"}, {"params", QJsonObject{{"text", big}}}}) + '\0';
    // The peer's writes would block on a full pipe, so it writes piecewise while we read.
    for (qsizetype offset = 0; offset < message.size(); offset += 32768) {
        peerWrite(message.mid(offset, 32768));
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == big.size(); }, 30000));
}

TEST_F(CdpConnectionTest, ABrowserThatGoesAwayEndsWaitsAtOnce)
{
    QSignalSpy closed(m_connection.get(), &CdpConnection::closed);
    // Zero delay means the close happens inside Call's own wait, after the command is sent.
    QTimer::singleShot(0, [this] { closePeer(); });
    const CdpReply reply = m_connection->Call("Browser.getVersion", {}, {}, 20000);
    EXPECT_FALSE(reply.ok);
    // Ended by the close, not by its time limit.
    EXPECT_FALSE(reply.error.isEmpty());
    // "did not answer" belongs to the time-limit error (see the next test), so its absence shows
    // the close ended the wait.
    EXPECT_FALSE(reply.error.contains("did not answer")) << reply.error.toStdString();
    EXPECT_FALSE(m_connection->IsOpen());
    EXPECT_EQ(closed.count(), 1);

    // Once closed, nothing waits at all: a timer due at once has not fired when they return, so
    // no event loop ran inside them.
    bool loopRan = false;
    // A zero-delay timer fires the next time any event loop runs; if it is still false afterwards,
    // none of the three calls below ran one.
    QTimer::singleShot(0, [&loopRan] { loopRan = true; });
    // On a closed connection, Send gives -1 instead of an id.
    EXPECT_EQ(m_connection->Send("Browser.getVersion"), -1);
    const CdpReply late = m_connection->Call("Browser.getVersion", {}, {}, 20000);
    EXPECT_FALSE(late.ok);
    EXPECT_FALSE(late.error.contains("did not answer")) << late.error.toStdString();
    EXPECT_FALSE(m_connection->WaitUntil([] { return false; }, 20000));
    EXPECT_FALSE(loopRan);
    // The later calls do not emit closed a second time.
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(CdpConnectionTest, AnUnansweredCallGivesUpAtItsLimitAndALateAnswerIsDropped)
{
    // Started before the call, a timer of half the limit fires before the call's own (timers fire
    // in the order they are due): the call must still be waiting then.
    constexpr int limitMs = 400;
    bool waitingAtHalf = false;
    bool returned = false;
    QTimer half;
    // A precise timer, so the check at 200 ms does not drift toward the 400 ms limit.
    half.setTimerType(Qt::PreciseTimer);
    half.setSingleShot(true);
    QObject::connect(&half, &QTimer::timeout, [&] { waitingAtHalf = !returned; });
    half.start(limitMs / 2);
    const CdpReply reply = m_connection->Call("Slow.command", {}, {}, limitMs);
    returned = true;
    EXPECT_TRUE(waitingAtHalf) << "gave up before its limit";
    EXPECT_FALSE(reply.ok);
    // The text names the method and the limit in milliseconds.
    EXPECT_EQ(reply.error, "The browser did not answer Slow.command within 400 ms.");

    const QList<QJsonObject> sent = peerReceive(1);
    ASSERT_EQ(sent.size(), 1);
    // Answers the id that already timed out; it must be dropped, not passed to the next call's
    // callback.
    peerWrite(json({{"id", sent[0].value("id").toInt()}, {"result", QJsonObject{}}}) + '\0');
    // The connection stays usable: the next command is answered as usual.
    QTimer::singleShot(0, [this] {
        const QList<QJsonObject> next = peerReceive(1);
        if (!next.isEmpty())
            peerWrite(json({{"id", next[0].value("id").toInt()}, {"result", QJsonObject{{"v", 7}}}}) + '\0');
    });
    const CdpReply next = m_connection->Call("Next.command", {}, {}, 5000);
    EXPECT_TRUE(next.ok);
    EXPECT_EQ(next.result.value("v").toInt(), 7);
}

} // namespace
