// The capture log: its filter, its file lines and its callback.
#include "capture/CaptureLog.h"

#include "support/FullDisk.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A fixed moment for the log's clock, so every line's time prefix is known in advance; the 42
// milliseconds show up zero-padded to three digits as ".042".
QDateTime fixedTime()
{
    return QDateTime(QDate(2024, 1, 31), QTime(13, 5, 9, 42));
}

// Returns the whole file, or the marker "<missing>" when it cannot be opened, so a file that was
// never made can be compared as a plain value.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(CaptureLogTest, ALineIsTheLocalTimeAndTheText)
{
    // The expected line is the local time as year-month-day hour:minute:second.millisecond, then "
    // - ", then the text, with no line ending.
    EXPECT_EQ(TLog::FormatLine(fixedTime(), QStringLiteral("hello")), "2024-01-31 13:05:09.042 - hello");

    QTemporaryDir folder;
    TLog log(true);
    log.SetClock(fixedTime);
    log.SetLogFileName(folder.filePath("logs/capture.log")); // the folder is made
    log.WriteEntry(LogEntryType::Detail, QStringLiteral("first"));
    log.WriteEntry(LogEntryType::Error, QStringLiteral("second"));
    // Each entry in the file ends with CR LF. Under the default option both the Detail and the
    // Error entry are written here.
    EXPECT_EQ(contents(folder.filePath("logs/capture.log")),
              "2024-01-31 13:05:09.042 - first\r\n2024-01-31 13:05:09.042 - second\r\n");
}

// The log must write a line whole or not at all, and it must still work after a write has failed.
TEST(CaptureLogTest, ALineThatDoesNotGoInWholeLeavesNothingOfItself)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("f.log");
    TLog log(true);
    log.SetClock(fixedTime);
    log.SetLogFileName(path);
    log.WriteEntry(LogEntryType::Detail, QStringLiteral("first"));
    const QByteArray before = contents(path);
    {
        // Room for a part of the next line only.
        testsupport::FileSizeLimit limit(rlim_t(before.size()) + 10);
        // Without a limit in force the long line would fit, and the test would prove nothing.
        ASSERT_TRUE(limit.Active());
        log.WriteEntry(LogEntryType::Error, QStringLiteral("a line longer than the room that is left"));
    }
    // The limit leaves room for 10 more bytes, and the next line is longer than that. The expected
    // file is the first line alone, with no part of the failed line.
    EXPECT_EQ(contents(path), before);
    // Once the limit's scope has ended, the next entry is appended as usual right after the first
    // line.
    log.WriteEntry(LogEntryType::Detail, QStringLiteral("third"));
    EXPECT_EQ(contents(path), before + "2024-01-31 13:05:09.042 - third\r\n");
}

TEST(CaptureLogTest, TheOptionFiltersEntriesByType)
{
    struct Case
    {
        quint8 option;
        quint8 type;
        bool written;
    };
    // Option 0 writes Success and Detail but not Error or Warning. Option 1 writes Error but not
    // Success. Option 2 writes both, and option 7 writes Warning.
    const Case cases[] = {
        {0, LogEntryType::Error, false},  {0, LogEntryType::Warning, false}, {0, LogEntryType::Success, true},
        {0, LogEntryType::Detail, true},  {1, LogEntryType::Success, false}, {1, LogEntryType::Error, true},
        {2, LogEntryType::Success, true}, {2, LogEntryType::Error, true},    {7, LogEntryType::Warning, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        TLog log(true);
        log.SetClock(fixedTime);
        log.SetLogFileName(folder.filePath("f.log"));
        log.SetLogFileOption(c.option);
        log.WriteEntry(c.type, QStringLiteral("entry"));
        // A file that was never created counts as not written. On failure the option and type are
        // printed as numbers.
        EXPECT_EQ(contents(folder.filePath("f.log")) != "<missing>", c.written)
            << int(c.option) << " " << int(c.type);
    }
}

TEST(CaptureLogTest, WithoutAFileEntriesGoToTheCallback)
{
    QTemporaryDir folder;
    TLog log(false);
    std::vector<TLogEntryInfo> received;
    // Copies each entry out of its unique_ptr so it outlives the call.
    log.SetCallback([&](std::unique_ptr<TLogEntryInfo> entry) { received.push_back(*entry); });
    log.SetDefaultFileName(folder.filePath("default.log"));
    log.WriteEntry(LogEntryType::Warning, QStringLiteral("to the callback"));
    ASSERT_EQ(received.size(), 1U);
    EXPECT_EQ(received[0].EntryType, LogEntryType::Warning);
    EXPECT_EQ(received[0].Text, QStringLiteral("to the callback"));

    // With a file name, entries other than details go to the file instead.
    log.SetLogFileName(folder.filePath("named.log"));
    log.SetClock(fixedTime);
    log.WriteEntry(LogEntryType::Error, QStringLiteral("to the file"));
    log.WriteEntry(LogEntryType::Detail, QStringLiteral("detail"));
    EXPECT_EQ(contents(folder.filePath("named.log")), "2024-01-31 13:05:09.042 - to the file\r\n");
    // Even with a file name set, the Detail entry went to the callback and not to the file.
    ASSERT_EQ(received.size(), 2U);
    EXPECT_EQ(received[1].Text, QStringLiteral("detail"));
    EXPECT_EQ(contents(folder.filePath("default.log")), "<missing>");

    // A file that cannot be written and a callback that throws are swallowed.
    log.SetLogFileName(QStringLiteral("/proc/none/x.log"));
    // This path cannot be created. The test passes only if neither this call nor the throwing
    // callback below lets an exception out of WriteEntry.
    log.WriteEntry(LogEntryType::Error, QStringLiteral("lost"));
    log.SetCallback([](std::unique_ptr<TLogEntryInfo>) { throw std::runtime_error("callback failed"); });
    log.WriteEntry(LogEntryType::Detail, QStringLiteral("lost too"));
}

TEST(CaptureLogTest, TheDefaultFileIsTheProgramsPathWithLog)
{
    TLog log(true);
    EXPECT_TRUE(log.DefaultFileName().endsWith(QLatin1String(".log")));
    // A new log uses option 2 and has no file name set until SetLogFileName is called.
    EXPECT_EQ(log.LogFileOption(), 2);
    EXPECT_TRUE(log.LogFileName().isEmpty());
}

} // namespace
