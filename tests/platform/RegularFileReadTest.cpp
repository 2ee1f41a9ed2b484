/*
 * Checks ReadRegularFile, which reads a path up to a byte bound and reports an outcome, a reason
 * and the bytes it got. The first test builds a named pipe, links to it and to /dev/zero, a folder
 * and a listening Unix socket in a temporary home, and expects each to be refused as NotAFile with
 * no bytes. A link to an ordinary file, by contrast, is followed and read. The second test checks
 * the bound at its edges, including /proc files whose reported size is 0 although they hold text.
 * Every read goes through readBeside, so each one runs inside ReadFreeingPipe.
 */
#include "platform/RegularFileRead.h"

#include "support/ReadFreeingPipe.h"
#include "support/TempHome.h"
#include "support/WriteBytes.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Makes link a symbolic link to target; a failed ASSERT inside a void helper only returns from the
// helper, so the calling test carries on.
void makeLink(const QString& target, const QString& link)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// Hands ReadFreeingPipe the path and a lambda that makes the real ReadRegularFile call, with path
// and bound captured by value, and returns its result unchanged.
RegularFileRead readBeside(const QString& path, qint64 mostBytes)
{
    return ReadFreeingPipe(path, [path, mostBytes] { return ReadRegularFile(path, mostBytes); });
}

} // namespace

TEST(RegularFileRead, WhatIsNoRegularFileIsRefusedWithoutWaitingOrReadingAndALinkToAFileIsFollowed)
{
    TempHome home;
    const QString pipe = home.file("pipe.qvkr");
    // A FIFO with no writer, which is why the test asks for no waiting: a plain blocking open for
    // reading would wait for a writer that never comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    makeLink(pipe, home.file("to-pipe.qvkr"));
    // /dev/zero never reaches an end of file, so a read that followed this link instead of
    // refusing it could not finish by reaching the end.
    makeLink("/dev/zero", home.file("zero.qvkr"));
    ASSERT_TRUE(QDir(home.path()).mkdir("folder.qvkr"));
    const QString socketPath = home.file("socket.qvkr");
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(socketPath);
    // sun_path must keep room for the terminating zero, which address{} already cleared, so a name
    // that fills the whole array is rejected here.
    ASSERT_LT(size_t(socketName.size()), sizeof address.sun_path);
    std::copy(socketName.begin(), socketName.end(), address.sun_path);
    // bind creates the socket file at socketPath, and listen keeps it a live socket until close
    // below.
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening, 1), 0);
    WriteBytes(home.file("report.qvkr"), "the report's bytes");
    makeLink(home.file("report.qvkr"), home.file("to-report.qvkr"));

    const struct
    {
        const char* what;
        QString path;
        const char* why;
    } refused[] = {
        {"a named pipe", pipe, "it is a named pipe, not a file"},
        {"a link to a named pipe", home.file("to-pipe.qvkr"), "it is a named pipe, not a file"},
        {"a link to a device that never ends", home.file("zero.qvkr"), "it is a device, not a file"},
        {"a device", "/dev/null", "it is a device, not a file"},
        {"a folder", home.file("folder.qvkr"), "it is a folder, not a file"},
        {"a socket", socketPath, "it is a socket, not a file"},
    };
    for (const auto& c : refused) {
        // A bound of 1 << 20 bytes is far above anything here, so any refusal comes from the kind
        // of file and never from its size.
        const RegularFileRead read = readBeside(c.path, 1 << 20);
        EXPECT_EQ(read.outcome, RegularFileRead::Outcome::NotAFile) << c.what;
        EXPECT_EQ(read.why.toStdString(), c.why) << c.what;
        EXPECT_TRUE(read.bytes.isEmpty()) << c.what;
    }
    ::close(listening);

    const RegularFileRead linked = readBeside(home.file("to-report.qvkr"), 1 << 20);
    EXPECT_EQ(linked.outcome, RegularFileRead::Outcome::Read);
    EXPECT_EQ(linked.bytes, "the report's bytes");

    const RegularFileRead missing = readBeside(home.file("missing.qvkr"), 1 << 20);
    EXPECT_EQ(missing.outcome, RegularFileRead::Outcome::Missing);
    // For a missing path, why carries the system's error text.
    EXPECT_EQ(missing.why.toStdString(), "No such file or directory");
}

TEST(RegularFileRead, AFileIsReadToItsEndUpToTheBoundAndNeverPastItWhateverItsSizeSays)
{
    TempHome home;
    const QByteArray hundred(100, 'x');
    WriteBytes(home.file("hundred"), hundred);
    WriteBytes(home.file("empty"), QByteArray());
    // A file the system gives a size of 0 that holds a few hundred bytes: the process's own map.
    const QString map = QStringLiteral("/proc/self/maps");
    QFile mapFile(map);
    ASSERT_TRUE(mapFile.open(QIODevice::ReadOnly));
    // The system reports size 0 for this file, yet reading yields more than 64 bytes; the 64-byte
    // case below relies on both facts.
    ASSERT_EQ(mapFile.size(), 0);
    ASSERT_GT(mapFile.readAll().size(), 64);
    // Reading through a link also checks that the link is followed to a /proc file.
    makeLink(map, home.file("map.qvkr"));

    // The bound is inclusive: 100 bytes against a bound of 100 read fine, against 99 they are
    // TooLarge, and 0 bytes against a bound of 0 read fine.
    const struct
    {
        const char* what;
        QString path;
        qint64 mostBytes;
        RegularFileRead::Outcome outcome;
    } cases[] = {
        {"a file of the bound's size", home.file("hundred"), 100, RegularFileRead::Outcome::Read},
        {"a file one byte larger than the bound", home.file("hundred"), 99,
         RegularFileRead::Outcome::TooLarge},
        {"an empty file and a bound of nothing", home.file("empty"), 0, RegularFileRead::Outcome::Read},
        {"a file of size 0 that holds more than the bound", home.file("map.qvkr"), 64,
         RegularFileRead::Outcome::TooLarge},
        {"a file of size 0 that holds less than the bound", home.file("map.qvkr"), 1 << 20,
         RegularFileRead::Outcome::Read},
        // The process's own memory, whose first page no process has: its read fails.
        {"a file that cannot be read", "/proc/self/mem", 1 << 20, RegularFileRead::Outcome::Unreadable},
    };
    for (const auto& c : cases) {
        const RegularFileRead read = readBeside(c.path, c.mostBytes);
        EXPECT_EQ(read.outcome, c.outcome) << c.what;
        // A TooLarge result hands back no partial bytes.
        if (c.outcome == RegularFileRead::Outcome::TooLarge) {
            EXPECT_TRUE(read.bytes.isEmpty()) << c.what;
        }
        if (c.outcome == RegularFileRead::Outcome::Unreadable) {
            EXPECT_EQ(read.why.toStdString(), "Input/output error") << c.what;
        }
    }
    // With size equal to the bound, the exact 100 bytes come back.
    EXPECT_EQ(readBeside(home.file("hundred"), 100).bytes, hundred);
    // Read to its end although its size said nothing: it holds the test's own program.
    const RegularFileRead whole = readBeside(home.file("map.qvkr"), 1 << 20);
    EXPECT_TRUE(whole.bytes.endsWith('\n'));
    // The map lists the running test's own executable, so finding its name shows the read went
    // past the reported size of 0.
    EXPECT_TRUE(whole.bytes.contains("test_platform_RegularFileReadTest"))
        << whole.bytes.left(300).toStdString();
}
