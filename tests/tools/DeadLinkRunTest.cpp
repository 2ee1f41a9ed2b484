// The dead-link run against a local HTTP server on a real data file: which answers count as dead,
// redirects, the time limit, a closed port, the user agent, the dates in the file, and Stop.
#include "tools/deadlinks/DeadLinkRun.h"

#include "ToolFixtures.h"
#include "support/LocalHttpServer.h"

#include <QSignalSpy>
#include <QTest>

using namespace toolfixtures;
using testsupport::LocalHttpServer;

namespace {

// Every tested entry's dtHttp is stamped with this time, so the checks can compare exact values.
const QDateTime RunTime(QDate(2026, 1, 2), QTime(3, 4, 5));
// Long enough for any local answer on a busy machine, short enough for a test to wait out.
constexpr int TestTimeLimitMs = 3000;

// A 302 answer whose Location header is the given address, relative or absolute.
LocalHttpServer::Response redirectTo(const QByteArray& location)
{
    LocalHttpServer::Response response;
    response.status = 302;
    response.headers = {{"Location", location}};
    return response;
}

class DeadLinkRunTest : public ToolSessionTest
{
protected:
    DeadLinkRunTest()
    {
        // /ok answers 200 and /auth answers 401; the run counts both as alive.
        server.setResponse(QStringLiteral("/ok"), 200, "fine");
        server.setResponse(QStringLiteral("/auth"), 401, "who are you");
        server.setResponse(QStringLiteral("/moved"), redirectTo("/ok"));
        server.setResponse(QStringLiteral("/moved-away"), redirectTo("/missing"));
        // /loop redirects to itself, so it only ends when the redirect limit is reached.
        server.setResponse(QStringLiteral("/loop"), redirectTo("/loop"));
        server.setResponse(QStringLiteral("/to-ftp"), redirectTo("ftp://127.0.0.1/ok"));
        LocalHttpServer::Response hang;
        // A held answer is never sent until release(), so a request here waits for the time limit
        // or for Stop.
        hang.held = true;
        server.setResponse(QStringLiteral("/hang"), hang);
    }

    QString url(const QString& path) const { return server.url(path).toString(); }

    // Only entry names are kept; tests sort them because the order of the answers varies.
    void record(DeadLinkRun& run)
    {
        QObject::connect(&run, &DeadLinkRun::DeadFound,
                         [this](const ToolEntry& entry) { dead << entry.name; });
    }

    LocalHttpServer server;
    QStringList dead;
};

} // namespace

TEST(DeadLinkRules, AliveOnlyOn200And401)
{
    for (int code : {200, 401})
        EXPECT_TRUE(DeadLinkRun::IsAlive(code)) << code;
    // Status 0, with no HTTP answer at all, also counts as dead.
    for (int code : {0, 204, 301, 302, 403, 404, 500})
        EXPECT_FALSE(DeadLinkRun::IsAlive(code)) << code;
    EXPECT_EQ(DeadLinkRun::RequestAddress(QStringLiteral(" www.example.com/a ")), "http://www.example.com/a");
    EXPECT_EQ(DeadLinkRun::RequestAddress(QStringLiteral("https://x.example.org/")),
              "https://x.example.org/");
}

TEST_F(DeadLinkRunTest, ListsTheDeadAndStampsEveryTestedEntry)
{
    ASSERT_TRUE(server.isListening());
    const QStringList paths = {"/ok",         "/auth", "/missing", "/moved",
                               "/moved-away", "/loop", "/to-ftp",  "/hang"};
    QHash<QString, int> ids;
    for (const QString& path : paths)
        ids.insert(path, add(path.mid(1), url(path)));
    ids.insert("closed", add(QStringLiteral("closed"),
                             QStringLiteral("http://127.0.0.1:%1/ok").arg(LocalHttpServer::closedPort())));
    // A local program path rather than a web address; the run counts it but never requests it.
    const int program = add(QStringLiteral("program"), QStringLiteral("/usr/bin/quillaby-helper"));
    const caBlock programBefore = *onDisk(program);
    const caBlock okBefore = *onDisk(ids["/ok"]);

    DeadLinkRun run(
        session, [] { return RunTime; }, TestTimeLimitMs);
    record(run);
    QStringList checked;
    QObject::connect(&run, &DeadLinkRun::Checking, [&](const QString& website) { checked << website; });
    QSignalSpy finished(&run, &DeadLinkRun::Finished);
    QSignalSpy progressed(&run, &DeadLinkRun::Progressed);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(finished.wait(30000));
    // The Finished argument is false for a run that ended by itself and true after Stop.
    EXPECT_FALSE(finished.at(0).at(0).toBool());

    dead.sort();
    // Dead are: the closed port, the held answer that ran out of time, the redirect loop, the
    // unregistered path, the redirect that leads to it, and the redirect to an ftp address. The
    // three alive ones are /ok, /auth and /moved, which lands on /ok.
    EXPECT_EQ(dead, QStringList({"closed", "hang", "loop", "missing", "moved-away", "to-ftp"}));
    EXPECT_EQ(run.DeadCount(), 6);
    EXPECT_EQ(checked.size(), 9) << "the program path is not requested";
    // The final progress is 10 of 10, so the skipped program entry still counts toward the total.
    EXPECT_EQ(progressed.last(), QVariantList({10, 10}));

    // Every request carried the user agent; a redirect loop is followed five times, no more.
    int loopRequests = 0;
    for (const LocalHttpServer::Request& request : server.requests()) {
        EXPECT_EQ(request.header("User-Agent"), "Mozilla/4.0 (compatible; Grevalle)");
        if (request.target == "/loop")
            ++loopRequests;
    }
    // Six requests to /loop: the first one plus five followed redirects.
    EXPECT_EQ(loopRequests, 6);

    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        EXPECT_EQ(onDisk(it.value())->dtHttp, RunTime) << it.key().toStdString();
    caBlock okExpected = okBefore;
    okExpected.dtHttp = RunTime;
    EXPECT_EQ(*onDisk(ids["/ok"]), okExpected) << "nothing but dtHttp changes";
    EXPECT_EQ(*onDisk(program), programBefore);
    // Releasing the held /hang request lets the server finish before it is torn down.
    server.release();
}

TEST_F(DeadLinkRunTest, ChecksOverlapAndStopEndsTheRunAtOnce)
{
    const int ok = add(QStringLiteral("ok"), url("/ok"));
    const int hang1 = add(QStringLiteral("hang 1"), url("/hang"));
    const int hang2 = add(QStringLiteral("hang 2"), url("/hang"));
    const QByteArray fileBefore = fileBytes();

    // A 60 s limit keeps the held requests from timing out while the test waits.
    DeadLinkRun run(
        session, [] { return RunTime; }, 60000);
    record(run);
    QSignalSpy finished(&run, &DeadLinkRun::Finished);
    ASSERT_TRUE(run.Start());
    // Both hanging requests wait at the server at once, and the third entry was answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 2 && run.Done() == 1; }, 30000));
    EXPECT_EQ(fileBytes(), fileBefore) << "nothing is saved before the run ends";

    // Stop takes effect before it returns: the run is no longer running and Finished has fired
    // once, with true.
    run.Stop();
    EXPECT_FALSE(run.Running());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(dead.isEmpty());
    // The answered entry is saved on Stop, while the unanswered ones keep their old date.
    EXPECT_EQ(onDisk(ok)->dtHttp, RunTime);
    EXPECT_EQ(onDisk(hang1)->dtHttp, OldDate());
    EXPECT_EQ(onDisk(hang2)->dtHttp, OldDate());

    // The cancelled requests never report.
    server.release();
    // Handling queued events here would let any late reply of a cancelled request reach the run.
    QTest::qWait(0);
    testsupport::DeliverPostedEvents();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(dead.isEmpty());
}

TEST_F(DeadLinkRunTest, AnEntryDeletedDuringTheRunIsNotWrittenBack)
{
    const int gone = add(QStringLiteral("gone"), url("/hang"));
    const int kept = add(QStringLiteral("kept"), url("/auth"));
    DeadLinkRun run(
        session, [] { return RunTime; }, 60000);
    QSignalSpy finished(&run, &DeadLinkRun::Finished);
    ASSERT_TRUE(run.Start());
    // Wait until "kept" is answered and "gone" is held, so the delete falls in the middle of the
    // run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1 && run.Done() == 1; }, 30000));
    ASSERT_TRUE(session.DeleteEntry(gone));
    server.release();
    ASSERT_TRUE(finished.wait(30000));
    // When its late answer arrives, the deleted entry is not written back into the file.
    EXPECT_FALSE(onDisk(gone).has_value());
    EXPECT_EQ(onDisk(kept)->dtHttp, RunTime);
    EXPECT_EQ(session.Store().ReadXMLCount(), 1);
}
