// The ping tool's run on a real data file: which host is pinged, what each row reads, which
// entries get a new dtPing, that the dates are saved once at the end to the entries found by id,
// progress, and Stop.
#include "tools/ping/PingRun.h"

#include "FakePing.h"
#include "ToolFixtures.h"
#include "logon/VisitRecorder.h"
#include "store/StoreError.h"
#include "support/LoopbackPing.h"

#include <QSignalSpy>
#include <QTest>
#include <array>
#include <ctime>

using namespace toolfixtures;

namespace {

const QDateTime RunTime(QDate(2026, 1, 2), QTime(3, 4, 5));

class PingRunTest : public ToolSessionTest
{
protected:
    // The text of each entry's row, by position, as the run left it.
    void record(PingRun& run)
    {
        QObject::connect(&run, &PingRun::EntryStarted,
                         [this](int index, const QString& text) { rows[index] = text; });
        QObject::connect(&run, &PingRun::EntryPinged,
                         [this](int index, const QString& text) { rows[index] = text; });
    }

    // Three entries whose hosts answer in 5, 6 and 7 ms.
    std::array<int, 3> threeAnsweredEntries()
    {
        std::array<int, 3> ids{};
        const char* names[] = {"first", "second", "third"};
        for (int i = 0; i < 3; ++i) {
            const QString host = QStringLiteral("www.%1.com").arg(QLatin1String(names[i]));
            ids[i] = add(QLatin1String(names[i]), QStringLiteral("http://") + host + QLatin1Char('/'));
            echo.answer(host, 5 + i);
        }
        return ids;
    }

    FakePing echo;
    QHash<int, QString> rows;
};

} // namespace

TEST(PingRunRules, HostOfAnEntrysAddress)
{
    struct Case
    {
        const char* website;
        const char* host;
    };
    const Case cases[] = {
        {"http://www.example.com/path?q=1", "www.example.com"},
        {"https://user:pw@shop.example.org:8443/x", "shop.example.org"},
        {"www.example.de", "www.example.de"},
        // Addresses without a domain ending or web prefix are no web addresses to the tool.
        {"http://127.0.0.1/", ""},
        {"http://localhost:8080/", ""},
        {"/usr/bin/quillaby", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PingRun::HostToPing(QString::fromUtf8(c.website)), QString::fromUtf8(c.host)) << c.website;
}

TEST(PingRunRules, PercentRoundsToTheNearestAndIsFullForNoEntries)
{
    const int cases[][3] = {{0, 3, 0}, {1, 3, 33}, {2, 3, 67}, {1, 2, 50}, {3, 3, 100}, {0, 0, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(PingRun::Percent(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}

TEST_F(PingRunTest, PingsTheLoopbackAnUnresolvableHostAndSkipsAProgramPath)
{
    const int loopback = add(QStringLiteral("Loopback"),
                             QStringLiteral("http://") + testsupport::LoopbackWebName + "/index.html");
    const int nowhere = add(QStringLiteral("Nowhere"), QStringLiteral("http://www.nowhere.invalid/"));
    const int program = add(QStringLiteral("Program"), QStringLiteral("/usr/bin/quillaby-helper"));
    const caBlock before[] = {*onDisk(loopback), *onDisk(nowhere), *onDisk(program)};

    PingRun run(session, testsupport::LoopbackEcho(), [] { return RunTime; });
    record(run);
    QString setupError;
    QObject::connect(&run, &PingRun::SetupFailed, [&](const QString& error) { setupError = error; });
    QSignalSpy finished(&run, &PingRun::Finished);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(finished.wait(30000));
    if (!setupError.isEmpty())
        GTEST_SKIP() << "no ICMP socket on this machine: " << setupError.toStdString();

    EXPECT_EQ(finished.at(0).at(0).toBool(), false);
    bool isNumber = false;
    const int roundTrip = rows.value(0).toInt(&isNumber);
    EXPECT_TRUE(isNumber) << rows.value(0).toStdString();
    EXPECT_GE(roundTrip, 0);
    EXPECT_EQ(rows.value(1), "No answer!");
    EXPECT_EQ(rows.value(2), "Not URL");

    // Only the answered entry has a new dtPing; nothing else of any entry changed.
    caBlock expected = before[0];
    expected.dtPing = RunTime;
    EXPECT_EQ(*onDisk(loopback), expected);
    EXPECT_EQ(*onDisk(nowhere), before[1]);
    EXPECT_EQ(*onDisk(program), before[2]);
}

TEST_F(PingRunTest, DatesAreSavedOnceAtTheEndToTheEntriesFoundAgainById)
{
    const auto [first, second, third] = threeAnsweredEntries();
    echo.close();

    PingRun run(session, echo.function(), [] { return RunTime; });
    record(run);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return echo.waiting() == 3; }, 30000));
    EXPECT_EQ(rows.value(0), "wait...");

    // While the run is under way the file changes: the second entry is renamed, the first one
    // deleted, so that every later entry stands one place further up.
    caBlock renamed = *onDisk(second);
    renamed.name = QStringLiteral("second, renamed");
    ASSERT_TRUE(session.UpdateEntry(renamed));
    ASSERT_TRUE(session.DeleteEntry(first));
    const QByteArray changedFile = fileBytes();

    QList<bool> fileUnchangedAtAnswer;
    QObject::connect(&run, &PingRun::EntryPinged,
                     [&] { fileUnchangedAtAnswer << (fileBytes() == changedFile); });
    QSignalSpy finished(&run, &PingRun::Finished);
    echo.open();
    ASSERT_TRUE(finished.wait(30000));

    EXPECT_EQ(fileUnchangedAtAnswer, QList<bool>({true, true, true})) << "no save before the run's end";
    EXPECT_FALSE(onDisk(first).has_value()) << "a deleted entry is not written back";
    const caBlock secondNow = *onDisk(second);
    EXPECT_EQ(secondNow.name, "second, renamed");
    EXPECT_EQ(secondNow.dtPing, RunTime);
    EXPECT_EQ(onDisk(third)->dtPing, RunTime);
    EXPECT_EQ(session.Store().ReadXMLCount(), 2);
}

TEST_F(PingRunTest, StopEndsTheRunAtOnceAndSavesWhatWasAnswered)
{
    const auto [first, second, third] = threeAnsweredEntries();

    // One ping at a time; the gate closes once the first has answered.
    PingRun run(
        session, echo.function(), [] { return RunTime; }, 1);
    record(run);
    const QMetaObject::Connection closing =
        QObject::connect(&run, &PingRun::EntryPinged, [&] { echo.close(); });
    QSignalSpy progressed(&run, &PingRun::Progressed);
    QSignalSpy finished(&run, &PingRun::Finished);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return echo.waiting() == 1; }, 30000));
    ASSERT_EQ(rows.value(1), "wait...");

    run.Stop();
    EXPECT_FALSE(run.Running());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(rows.value(0), "5");
    EXPECT_EQ(rows.value(1), "wait...");
    EXPECT_FALSE(rows.contains(2));
    EXPECT_EQ(onDisk(first)->dtPing, RunTime);
    EXPECT_EQ(onDisk(second)->dtPing, OldDate());
    EXPECT_EQ(onDisk(third)->dtPing, OldDate());
    ASSERT_EQ(progressed.size(), 2);
    EXPECT_EQ(progressed.at(0), QVariantList({0, 3}));
    EXPECT_EQ(progressed.at(1), QVariantList({1, 3}));

    // The held ping's answer, when it comes, goes nowhere; a new run covers every entry again.
    QObject::disconnect(closing);
    echo.open();
    rows.clear();
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(rows.value(2), "7");
    EXPECT_EQ(onDisk(third)->dtPing, RunTime);
}

TEST_F(PingRunTest, ARunEndingWhileAVisitIsSavedLeavesEachSaveItsOwnOutcome)
{
    // A log-on from the tray while the ping tool runs: the log-on saves the visit while the event
    // loop goes on (the waiter below stands for that loop), and the run ends meanwhile and saves
    // its dates. Each save reports its own outcome, and both changes are in the file.
    const auto [first, second, third] = threeAnsweredEntries();
    const int visited = add(QStringLiteral("visited"), QStringLiteral("/usr/bin/quillaby-helper"));
    echo.close();
    PingRun run(session, echo.function(), [] { return RunTime; });
    QStringList saveFailures;
    QObject::connect(&run, &PingRun::SaveFailed, [&](const QString& message) { saveFailures << message; });
    QSignalSpy finished(&run, &PingRun::Finished);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return echo.waiting() == 3; }, 30000));

    int waits = 0;
    session.Store().File().SetSaveWaiter([&](const std::function<bool()>& saved) {
        const bool visit = waits++ == 0;
        if (visit)
            echo.open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return saved() && (!visit || !finished.isEmpty()); }, 30000));
    });
    const QDateTime visitTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    bool recorded = false;
    try {
        recorded = RecordVisit(session.Store(), visited, false, visitTime);
    } catch (const StoreError& error) {
        ADD_FAILURE() << "the visit's save reported \"" << error.message().toStdString() << "\"";
    }
    session.Store().File().SetSaveWaiter({});
    ASSERT_EQ(waits, 2) << "the run's dates were saved while the visit's save waited";

    EXPECT_TRUE(recorded);
    EXPECT_TRUE(saveFailures.isEmpty()) << saveFailures.join(' ').toStdString();
    EXPECT_EQ(onDisk(visited)->Count, 1);
    EXPECT_EQ(onDisk(visited)->dtLastV, visitTime);
    for (const int id : {first, second, third})
        EXPECT_EQ(onDisk(id)->dtPing, RunTime) << id;
}

TEST_F(PingRunTest, DatesOfAFileTheSessionHasLeftAreWrittenIntoNoOtherFile)
{
    threeAnsweredEntries();
    // Another file, whose entries have the same ids.
    const QString other = home.file(QStringLiteral("other.qvd"));
    {
        Session making;
        making.CreateFile(other, QStringLiteral("Other1"));
        for (const char* name : {"one", "two", "three"}) {
            caBlock entry;
            InitBlock(entry);
            entry.name = QLatin1String(name);
            entry.dtPing = OldDate();
            ASSERT_NE(making.AppendEntry(entry), 0);
        }
    }
    QFile otherFile(other);
    ASSERT_TRUE(otherFile.open(QIODevice::ReadOnly));
    const QByteArray otherBefore = otherFile.readAll();
    otherFile.close();
    const QByteArray ownBefore = fileBytes();

    echo.hold(QStringLiteral("www.third.com"));
    PingRun run(session, echo.function(), [] { return RunTime; });
    QSignalSpy finished(&run, &PingRun::Finished);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.Done() == 2; }, 30000));
    ASSERT_TRUE(session.OpenFile(other));
    run.Stop();
    ASSERT_EQ(finished.size(), 1);

    ASSERT_TRUE(otherFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(otherFile.readAll() == otherBefore) << "the first file's dates went into the other";
    EXPECT_TRUE(fileBytes() == ownBefore) << "the dates of a file no longer open are forgotten";
}

// The process's time zone for a test's time, the one before restored after.
class LocalZone
{
public:
    explicit LocalZone(const char* zone) : m_before(qgetenv("TZ")), m_hadOne(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (m_hadOne)
            qputenv("TZ", m_before);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    const QByteArray m_before;
    const bool m_hadOne;
};

TEST_F(PingRunTest, WithoutAClockGivenAnAnswerIsStampedWithTheLocalTime)
{
    // A zone whose offset is no whole number of hours: a stamp in any other zone shows.
    const LocalZone zone("Asia/Kolkata");
    const auto [first, second, third] = threeAnsweredEntries();
    PingRun run(session, echo.function());
    QSignalSpy finished(&run, &PingRun::Finished);
    // The file keeps whole seconds.
    const QDateTime started = QDateTime::currentDateTime();
    const QDateTime before = started.addMSecs(-started.time().msec());
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(finished.wait(30000));
    const QDateTime after = QDateTime::currentDateTime();

    for (const int id : {first, second, third}) {
        const QDateTime stamp = onDisk(id)->dtPing;
        EXPECT_GE(stamp, before) << stamp.toString(Qt::ISODate).toStdString();
        EXPECT_LE(stamp, after) << stamp.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(PingRunTest, AFileWithoutEntriesEndsAtOnceAndWritesNothing)
{
    const QByteArray file = fileBytes();
    PingRun run(session, echo.function());
    QSignalSpy progressed(&run, &PingRun::Progressed);
    QSignalSpy finished(&run, &PingRun::Finished);
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(progressed.last(), QVariantList({0, 0}));
    EXPECT_EQ(fileBytes(), file);
    EXPECT_TRUE(echo.hosts().isEmpty());
}
