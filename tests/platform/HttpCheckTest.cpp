/*
 * Tests HttpCheck against a LocalHttpServer that records every request it gets. Each test starts
 * one check, waits for its finished signal and compares the reported status code with what the
 * server was told to answer. The run helper enforces the order a caller relies on: Start returns
 * true, finished comes later from the event loop and comes once, and the check is no longer Busy
 * by then. A code of 0 means there was no HTTP answer: the connection was refused, the time limit
 * ran out, or the address was turned away before any request was sent.
 */
#include "platform/HttpCheck.h"

#include "support/LocalHttpServer.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::LocalHttpServer;

namespace {

// Registered during static initialization, so gtest sets up this environment before the first test
// runs.
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new testsupport::ApplicationEnvironment);

class HttpCheckTest : public ::testing::Test
{
protected:
    // If the server is not listening, every check would report 0 and the tests would fail for the
    // wrong reason.
    void SetUp() override { ASSERT_TRUE(server.isListening()); }

    // Runs one check to its end; -1 when it never finished.
    int run(const QString& address, int timeLimitMs = 5000)
    {
        HttpCheck check;
        QSignalSpy finished(&check, &HttpCheck::finished);
        EXPECT_TRUE(check.Start(address, timeLimitMs));
        EXPECT_TRUE(finished.isEmpty()) << "finished must follow Start, not happen inside it";
        // The wait allows the check's own limit plus a wide margin, so a slow machine does not
        // turn a late but correct finish into -1.
        if (!finished.wait(timeLimitMs + 30000))
            return -1;
        // A second finished signal queued behind the first is counted only after posted events
        // have been delivered.
        testsupport::DeliverPostedEvents(); // a second signal would have come now
        EXPECT_EQ(finished.size(), 1);
        EXPECT_FALSE(check.Busy());
        // The first first() is the argument list of the first signal; the second first() is its
        // status code.
        return finished.first().first().toInt();
    }

    testsupport::TempHome home;
    LocalHttpServer server;
};

TEST_F(HttpCheckTest, ReportsTheStatusCodeAndJudgesIt)
{
    struct Case
    {
        int status;
        bool good;
    };
    // IsGood is not a plain range test: 200, 302 and 401 pass, while 404, 500, 0 and 301 fail.
    for (const Case& c :
         {Case{200, true}, Case{302, true}, Case{401, true}, Case{404, false}, Case{500, false}}) {
        SCOPED_TRACE(c.status);
        // Each status gets its own path, so the server can give each case its own answer.
        const QString path = QStringLiteral("/status%1").arg(c.status);
        server.setResponse(path, c.status, "page");
        const int status = run(server.url(path).toString());
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(HttpCheck::IsGood(status), c.good);
    }
    for (const LocalHttpServer::Request& request : server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("User-Agent"), "Mozilla/4.0 (compatible; Grevalle)");
    }
    // Five cases give five requests, so the check sends no retry and no extra request.
    EXPECT_EQ(server.requests().size(), 5);
    EXPECT_FALSE(HttpCheck::IsGood(0));
    EXPECT_FALSE(HttpCheck::IsGood(301));
}

TEST_F(HttpCheckTest, RedirectIsTheAnswerAndNotFollowed)
{
    LocalHttpServer::Response moved;
    moved.status = 302;
    // Location names a path the server does serve, so a redirect that was followed would show up
    // as a second request.
    moved.headers = {{"Location", server.url(QStringLiteral("/target")).toEncoded()}};
    server.setResponse(QStringLiteral("/moved"), moved);
    server.setResponse(QStringLiteral("/target"), 200, "target");

    EXPECT_EQ(run(server.url(QStringLiteral("/moved")).toString()), 302);
    // Lets any request set off by the 302 reach the server before the requests are counted.
    testsupport::DeliverPostedEvents();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].target, "/moved");
}

TEST_F(HttpCheckTest, RefusedConnectionGivesZero)
{
    // Nothing listens on closedPort, so the connection is refused and the check reports 0.
    EXPECT_EQ(run(QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::closedPort())), 0);
}

TEST_F(HttpCheckTest, ServerThatNeverAnswersGivesZeroAtTheTimeLimit)
{
    LocalHttpServer::Response never;
    // A held response is accepted but gets no answer until release is called.
    never.held = true;
    server.setResponse(QStringLiteral("/late"), never);
    // Started before the check, a timer of half the limit fires before the check's own (timers
    // fire in the order they are due): the check must still be waiting then.
    constexpr int limitMs = 400;
    // It starts as true, so the test also fails if the half timer never fires at all.
    bool finishedAtHalf = true;
    QTimer half;
    // A precise timer keeps the 200 ms mark from drifting toward the check's own 400 ms limit.
    half.setTimerType(Qt::PreciseTimer);
    half.setSingleShot(true);
    half.start(limitMs / 2);

    HttpCheck check;
    QSignalSpy finished(&check, &HttpCheck::finished);
    QObject::connect(&half, &QTimer::timeout, [&] { finishedAtHalf = !finished.isEmpty(); });
    ASSERT_TRUE(check.Start(server.url(QStringLiteral("/late")).toString(), limitMs));
    ASSERT_TRUE(finished.wait(30000));
    // The half timer must have fired before the check finished, which shows that finishedAtHalf
    // really was set.
    EXPECT_FALSE(half.isActive());
    EXPECT_FALSE(finishedAtHalf) << "gave up before the time limit";
    EXPECT_EQ(finished.first().first().toInt(), 0);
}

TEST_F(HttpCheckTest, OnlyWebAddressesAreRequested)
{
    const QString port = QString::number(server.port());
    // The addresses are ftp, file, mailto, one with no scheme, http with no host, and an empty
    // string. All must give 0, and none may reach the server, not even the ftp address that points
    // at its port.
    for (const QString& address :
         {QStringLiteral("ftp://127.0.0.1:%1/file").arg(port), QStringLiteral("file:///etc/hostname"),
          QStringLiteral("mailto:someone@127.0.0.1"), QStringLiteral("127.0.0.1:%1/page").arg(port),
          QStringLiteral("http://"), QString()}) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(run(address), 0);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpCheckTest, CheckDestroyedInFlightStaysSilent)
{
    LocalHttpServer::Response late;
    late.held = true;
    server.setResponse(QStringLiteral("/late"), late);
    int emitted = 0;
    {
        HttpCheck check;
        QObject::connect(&check, &HttpCheck::finished, [&emitted] { ++emitted; });
        ASSERT_TRUE(check.Start(server.url(QStringLiteral("/late")).toString(), 5000));
        // A second Start while the first request is in flight is refused.
        EXPECT_FALSE(check.Start(server.url(QStringLiteral("/late")).toString(), 5000));
        // Waiting until the server holds the request means the check is destroyed while its
        // request is truly open.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 30000);
    }
    // The answer comes after the check has gone, and whatever it sets off has been delivered.
    EXPECT_EQ(server.release(), 1);
    testsupport::DeliverPostedEvents();
    // The answer arrives after the check is gone, and no finished signal may come from it.
    EXPECT_EQ(emitted, 0);
}

} // namespace
