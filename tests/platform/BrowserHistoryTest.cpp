/*
 * Tests ReadBrowserHistory and BrowserTimeToDateTime against a History database that the fixture
 * writes itself with Qt's SQLite driver under profile/Default/History. The fixture creates only
 * the urls table and fills rows through one named "writer" connection. That connection is removed
 * in TearDown, so each test can add it again. The tests cover reading every row in insertion
 * order, reading while another connection holds an exclusive lock with an uncommitted change, a
 * missing file and a file that is not a database, and converting the browser's microsecond count
 * from 1601 into UTC times.
 */
#include "platform/browser/BrowserHistory.h"

#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Registering at static initialisation puts the application environment in place before any test
// runs.
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new testsupport::ApplicationEnvironment);

struct Row
{
    QString url;
    QString title;
    int visits;
    qint64 lastVisit; // microseconds since 1601-01-01 UTC
};

// A history database as the browser keeps it, reduced to the table we read.
class BrowserHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_profile = m_home.file("profile");
        ASSERT_TRUE(QDir().mkpath(m_profile + "/Default"));
        m_history = m_profile + "/Default/History";
    }

    // The tests' QSqlDatabase copies are gone by then, so the named connection can be dropped and
    // added afresh in the next test.
    void TearDown() override { QSqlDatabase::removeDatabase("writer"); }

    QSqlDatabase writer()
    {
        // Reuses the named connection within a test, pointing it at this test's file each time.
        QSqlDatabase database = QSqlDatabase::contains("writer")
                                    ? QSqlDatabase::database("writer")
                                    : QSqlDatabase::addDatabase("QSQLITE", "writer");
        database.setDatabaseName(m_history);
        EXPECT_TRUE(database.open());
        return database;
    }

    void write(const QList<Row>& rows)
    {
        QSqlDatabase database = writer();
        QSqlQuery query(database);
        // Columns left out of the insert take their defaults, and the autoincrement id keeps rows
        // in insertion order, which the index checks below rely on.
        ASSERT_TRUE(
            query.exec("CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT, url LONGVARCHAR, title "
                       "LONGVARCHAR, visit_count INTEGER DEFAULT 0 NOT NULL, typed_count INTEGER DEFAULT 0 "
                       "NOT NULL, last_visit_time INTEGER NOT NULL, hidden INTEGER DEFAULT 0 NOT NULL)"));
        for (const Row& row : rows) {
            ASSERT_TRUE(query.prepare(
                "INSERT INTO urls(url, title, visit_count, last_visit_time) VALUES (?, ?, ?, ?)"));
            query.addBindValue(row.url);
            query.addBindValue(row.title);
            query.addBindValue(row.visits);
            query.addBindValue(row.lastVisit);
            ASSERT_TRUE(query.exec());
        }
    }

    testsupport::TempHome m_home;
    QString m_profile;
    QString m_history;
};

TEST_F(BrowserHistoryTest, ReadsEveryAddressWithItsTitleVisitsAndLastVisit)
{
    // 2024-03-01 12:34:56.789 UTC in the browser's count; 0 is a page never visited.
    const qint64 march =
        (QDateTime(QDate(2024, 3, 1), QTime(12, 34, 56, 789), QTimeZone::utc()).toMSecsSinceEpoch() +
         11644473600000LL) *
            1000 +
        123;
    // The Unix milliseconds plus 11644473600000 give milliseconds since 1601; times 1000 gives
    // microseconds, and the extra 123 microseconds fall below a millisecond, so the read time
    // compares equal to the millisecond value.
    write({{"https://example.org/login", QString::fromUtf8("Anmeldung – Ü"), 3, march},
           {"http://127.0.0.1/a?b=c", "", 1, 0}});

    QString error;
    const QList<BrowserHistoryItem> items = ReadBrowserHistory(m_profile, &error);
    ASSERT_EQ(items.size(), 2) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(items[0].url, "https://example.org/login");
    EXPECT_EQ(items[0].title, QString::fromUtf8("Anmeldung – Ü"));
    EXPECT_EQ(items[0].visitCount, 3);
    EXPECT_EQ(items[0].lastVisit, QDateTime(QDate(2024, 3, 1), QTime(12, 34, 56, 789), QTimeZone::utc()));
    EXPECT_EQ(items[0].lastVisit.timeSpec(), Qt::UTC);
    EXPECT_EQ(items[1].url, "http://127.0.0.1/a?b=c");
    // A last visit of 0 reads as an invalid time, not as the 1601 origin.
    EXPECT_FALSE(items[1].lastVisit.isValid());
}

TEST_F(BrowserHistoryTest, ReadsWhileTheBrowserHoldsTheFileLockedAndLeavesItAlone)
{
    write({{"https://example.org/", "Example", 1, 13300000000000000LL}});
    QSqlDatabase database = writer();
    QSqlQuery lock(database);
    // The exclusive transaction and its uncommitted update to 9 stay open through the read; the
    // reader sees visit count 1 and leaves the file's bytes unchanged.
    ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE"));
    ASSERT_TRUE(lock.exec("UPDATE urls SET visit_count = 9"));

    const QByteArray before = [this] {
        QFile file(m_history);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QString error;
    const QList<BrowserHistoryItem> items = ReadBrowserHistory(m_profile, &error);
    ASSERT_EQ(items.size(), 1) << error.toStdString();
    // The unfinished change is not seen.
    EXPECT_EQ(items[0].visitCount, 1);
    QFile file(m_history);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_TRUE(lock.exec("COMMIT"));
}

TEST_F(BrowserHistoryTest, NoHistoryGivesAnEmptyListAndAReason)
{
    QString error;
    // The profile folder exists but holds no History file; the result is an empty list with a
    // reason.
    EXPECT_TRUE(ReadBrowserHistory(m_profile, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());

    // Not a database at all.
    QFile file(m_history);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Plain text rather than SQLite content must also give an empty list and a reason.
    file.write("this is not a database, just text that is long enough to look like a header");
    file.close();
    error.clear();
    EXPECT_TRUE(ReadBrowserHistory(m_profile, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(BrowserTimeTest, CountsMicrosecondsFrom1601InUtc)
{
    EXPECT_FALSE(BrowserTimeToDateTime(0).isValid());
    // 11644473600000000 microseconds after 1601 is the Unix epoch.
    EXPECT_EQ(BrowserTimeToDateTime(11644473600000000LL),
              QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
    // One day plus 1999 microseconds lands on 1970-01-02 00:00:00.001: the microseconds are cut to
    // whole milliseconds, not rounded.
    EXPECT_EQ(BrowserTimeToDateTime(11644473600000000LL + 86400LL * 1000000 + 1999),
              QDateTime(QDate(1970, 1, 2), QTime(0, 0, 0, 1), QTimeZone::utc()));
}

} // namespace
