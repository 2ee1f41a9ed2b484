/*
 * Tests the atomic file helpers from outside: replacing, copying, creating, and replacing with
 * content made in pieces. AtomicWrite swaps in a test write call to inject failures, or sets the
 * temporary path and modes. Each test builds a TempHome, writes an old file, runs one helper, then
 * checks the result and error text, the bytes at the target, and the exact folder listing, so a
 * leftover temporary file fails the test. Expected reasons are strerror texts of the errno set by
 * the injected write. One test mounts a small tmpfs for a real full disk and skips where mounting
 * is refused.
 */
#include "platform/AtomicFile.h"

#include "support/FullDisk.h"
#include "support/TempHome.h"
#include "support/WriteBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Returns "<missing>" for a file that cannot be opened, so an absent file never compares equal to
// expected content, not even to empty content.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Uses stat, which follows links, and keeps only the permission bits, setuid and sticky included;
// 0 means stat failed.
unsigned modeOf(const QString& path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Hidden and system entries are included so a dot-named temporary file left behind still shows up;
// sorting by name keeps list comparisons stable.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

TEST(AtomicFile, AFailingWriteLeavesTheOldFileWholeAndNoTemporaryFile)
{
    TempHome home;
    const QString path = home.file("options.ini");
    // Every failure case below must leave exactly these bytes at the path.
    WriteBytes(path, "old content\n");

    // Each case fails at another point of the replacement.
    struct Case
    {
        const char* what;
        // Stands in for ::write with the same contract: bytes written, or -1 with errno set.
        std::function<ssize_t(int, const void*, size_t)> write;
        QString expectedReason;
    };
    // Only the second case counts calls, and it runs once, so it starts from zero.
    int calls = 0;
    const Case cases[] = {
        {"the disk is full from the start",
         [](int, const void*, size_t) -> ssize_t {
             errno = ENOSPC;
             return -1;
         },
         QString::fromLocal8Bit(std::strerror(ENOSPC))},
        {"the disk fills up after a part was written",
         [&calls](int fd, const void* data, size_t size) -> ssize_t {
             // The first call is a short write of 3 bytes, so the helper must loop for the rest;
             // the second call then fails, after part of the new content already sits in the
             // temporary file.
             if (calls++ == 0)
                 return ::write(fd, data, std::min<size_t>(size, 3));
             errno = ENOSPC;
             return -1;
         },
         QString::fromLocal8Bit(std::strerror(ENOSPC))},
        {"the write takes nothing", [](int, const void*, size_t) -> ssize_t { return 0; },
         QString::fromLocal8Bit(std::strerror(EIO))},
    };
    // The third case returns 0 without setting errno; it is expected to fail with EIO's message.
    for (const Case& c : cases) {
        AtomicWrite how;
        how.write = c.write;
        QString error;
        EXPECT_FALSE(ReplaceFileAtomically(path, "new content that does not fit\n", &error, how)) << c.what;
        EXPECT_TRUE(error.contains(c.expectedReason)) << c.what << ": " << error.toStdString();
        EXPECT_EQ(readFile(path), "old content\n") << c.what;
        // Only the original name remains, so the temporary file was removed on every failure path.
        EXPECT_EQ(entries(home.path()), QStringList{"options.ini"}) << c.what;
    }

    // Interrupted writes are taken up again.
    bool interrupted = false;
    AtomicWrite how;
    // Only the first call fails with EINTR; success below shows the helper retries instead of
    // giving up.
    how.write = [&interrupted](int fd, const void* data, size_t size) -> ssize_t {
        if (!interrupted) {
            interrupted = true;
            errno = EINTR;
            return -1;
        }
        return ::write(fd, data, size);
    };
    // A null error pointer is accepted when no reason is wanted.
    ASSERT_TRUE(ReplaceFileAtomically(path, "new content\n", nullptr, how));
    EXPECT_EQ(readFile(path), "new content\n");
    EXPECT_EQ(entries(home.path()), QStringList{"options.ini"});
}

TEST(AtomicFile, SavingThroughALinkReplacesTheFileItNamesAndKeepsTheLink)
{
    TempHome home;
    ASSERT_TRUE(QDir().mkpath(home.file("real")));
    ASSERT_TRUE(QDir().mkpath(home.file("links")));
    const QString target = home.file("real/data.qvkx");
    WriteBytes(target, "old");
    // Sets mode 0640 (owner read and write, group read); it must survive the replacement, as
    // checked further down.
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup));
    // A relative link to a relative link to the file.
    ASSERT_EQ(::symlink("../real/data.qvkx", QFile::encodeName(home.file("links/first")).constData()), 0);
    // The chain is second, then first, then ../real/data.qvkx, each resolved against the links
    // folder.
    ASSERT_EQ(::symlink("first", QFile::encodeName(home.file("links/second")).constData()), 0);

    // The resolved path is joined without normalising, so the expected value keeps "links/..".
    EXPECT_EQ(ResolveSaveTarget(home.file("links/second")), home.file("links/../real/data.qvkx"));
    AtomicWrite how;
    // The temporary file sits beside the real target, and the listing of real/ afterwards shows it
    // was consumed.
    how.temporaryPath = home.file("real/data.qvkz");
    QString error;
    ASSERT_TRUE(ReplaceFileAtomically(home.file("links/second"), "new", &error, how)) << error.toStdString();

    EXPECT_TRUE(QFileInfo(home.file("links/second")).isSymLink());
    EXPECT_TRUE(QFileInfo(home.file("links/first")).isSymLink());
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(entries(home.file("real")), QStringList{"data.qvkx"});
    EXPECT_EQ(entries(home.file("links")), (QStringList{"first", "second"}));

    // A link to a file not yet there creates the file and keeps the link.
    ASSERT_EQ(::symlink("../real/new.ini", QFile::encodeName(home.file("links/dangling")).constData()), 0);
    // The dangling link's target does not exist yet; the file is created at the target and the
    // link stays a link.
    ASSERT_TRUE(ReplaceFileAtomically(home.file("links/dangling"), "created", nullptr));
    EXPECT_TRUE(QFileInfo(home.file("links/dangling")).isSymLink());
    EXPECT_EQ(readFile(home.file("real/new.ini")), "created");

    // Links in a circle are refused and left alone.
    ASSERT_EQ(::symlink("loop-b", QFile::encodeName(home.file("links/loop-a")).constData()), 0);
    ASSERT_EQ(::symlink("loop-a", QFile::encodeName(home.file("links/loop-b")).constData()), 0);
    // A loop of links makes the call fail, and neither link is replaced by a regular file.
    EXPECT_FALSE(ReplaceFileAtomically(home.file("links/loop-a"), "x", &error));
    EXPECT_TRUE(QFileInfo(home.file("links/loop-a")).isSymLink());
    EXPECT_TRUE(QFileInfo(home.file("links/loop-b")).isSymLink());
}

TEST(AtomicFile, AFixedTemporaryNameNeverFollowsALinkLeftThere)
{
    TempHome home;
    const QString path = home.file("data.qvkx");
    const QString elsewhere = home.file("elsewhere.txt");
    WriteBytes(path, "old");
    WriteBytes(elsewhere, "not ours");
    // A link planted at the fixed temporary name points at an unrelated file; success must leave
    // that file untouched and the link gone.
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(),
                        QFile::encodeName(home.file("data.qvkz")).constData()),
              0);
    AtomicWrite how;
    how.temporaryPath = home.file("data.qvkz");
    ASSERT_TRUE(ReplaceFileAtomically(path, "new", nullptr, how));
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(readFile(elsewhere), "not ours");
    EXPECT_FALSE(QFileInfo::exists(home.file("data.qvkz")));
}

TEST(AtomicFile, PermissionsOfNewAndReplacedFiles)
{
    TempHome home;
    const QString path = home.file("copy.qvkx");
    WriteBytes(path, "old");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    AtomicWrite how;
    // The file starts read-only for its owner (0400); with keepExistingMode off, even a copy onto
    // itself ends at newFileMode 0600 with the same bytes.
    how.newFileMode = 0600;
    how.keepExistingMode = false;
    ASSERT_TRUE(CopyFileAtomically(path, path, nullptr, how));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(readFile(path), "old");
    QString error;
    // A missing source fails before the destination is touched.
    EXPECT_FALSE(CopyFileAtomically(home.file("absent"), path, &error, how));
    EXPECT_EQ(readFile(path), "old");
}

TEST(AtomicFile, AFullFileSystemLeavesTheOldFileWhole)
{
    TempHome home;
    SmallTmpfs disk(home.file("disk"));
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.Refusal().toStdString()
                     << "); the injected failures above still run";
    const QString path = home.file("disk/options.ini");
    WriteBytes(path, "old content\n");
    // Once the disk is filled, 5000 more bytes cannot fit, and the listing shows only the
    // harness's filler and the old file.
    ASSERT_TRUE(disk.Fill());
    QString error;
    EXPECT_FALSE(ReplaceFileAtomically(path, QByteArray(5000, 'n'), &error));
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << error.toStdString();
    EXPECT_EQ(readFile(path), "old content\n");
    EXPECT_EQ(entries(home.file("disk")), (QStringList{"filler", "options.ini"}));
}

TEST(AtomicFile, ContentMadeInPiecesReplacesTheFileOnlyWhenAllOfItWasMade)
{
    TempHome home;
    const QString path = home.file("data.qvkx");
    WriteBytes(path, "old content\n");

    // The content cannot be made, or a write fails half-way: nothing of the new content stays.
    struct Case
    {
        const char* what;
        std::function<bool(const PieceSink&)> fill;
        QString expectedReason;
    };
    const Case cases[] = {
        {"the maker gives up after a piece", [](const PieceSink& write) { return write("new ", 4) && false; },
         QStringLiteral("could not be made")},
        {"the maker throws after a piece",
         [](const PieceSink& write) -> bool {
             // The exception leaves ReplaceFileAtomicallyInPieces, so no error text is checked;
             // the catch below accepts it only for this case.
             write("new ", 4);
             throw std::runtime_error("no more");
         },
         QString()},
        {"the disk fills up after a piece",
         [](const PieceSink& write) {
             const bool first = write("new ", 4);
             // Under the alternating write below, call 1 writes "new " and call 2 fails with
             // ENOSPC, so first is true and second is false.
             const bool second = write("content", 7);
             // A failed write refuses every piece after it.
             return first && !second && !write("!", 1);
         },
         QString::fromLocal8Bit(std::strerror(ENOSPC))},
    };
    int calls = 0;
    for (const Case& c : cases) {
        AtomicWrite how;
        how.write = [&calls](int fd, const void* data, size_t size) -> ssize_t {
            // Odd-numbered calls write for real and even ones fail, so each case fails on its
            // second write.
            if (++calls % 2 == 1)
                return ::write(fd, data, size);
            errno = ENOSPC;
            return -1;
        };
        QString error;
        try {
            EXPECT_FALSE(ReplaceFileAtomicallyInPieces(path, c.fill, &error, how)) << c.what;
            EXPECT_TRUE(error.contains(c.expectedReason)) << c.what << ": " << error.toStdString();
        } catch (const std::runtime_error&) {
            EXPECT_STREQ(c.what, "the maker throws after a piece");
        }
        // Restarts the count so the next case again has its first write succeed.
        calls = 0;
        EXPECT_EQ(readFile(path), "old content\n") << c.what;
        EXPECT_EQ(entries(home.path()), QStringList{"data.qvkx"}) << c.what;
    }

    // Made in full: the pieces in order, shown as written before they replace the file, whose
    // space is given back aside.
    AtomicWrite how;
    how.releaseReplacedAside = true;
    QByteArray seen;
    // Runs on the finished temporary file before it replaces the target: pread copies it whole
    // from offset 0, and the target still holds the old content, so the replacement comes after
    // this point.
    how.written = [&seen, &path](int fd, off_t size) {
        seen = QByteArray(static_cast<qsizetype>(size), '\0');
        ASSERT_EQ(::pread(fd, seen.data(), static_cast<size_t>(size), 0), size);
        EXPECT_EQ(readFile(path), "old content\n");
    };
    // 13 bytes repeated 50000 times gives 650000 bytes.
    const QByteArray content = QByteArray("new content, ").repeated(50000);
    ASSERT_TRUE(ReplaceFileAtomicallyInPieces(
        path,
        [&content](const PieceSink& write) {
            // Pieces of 4099 bytes: 158 full ones cover 647642 bytes and a last piece of 2358
            // makes 159 pieces; a refused piece ends the maker with false.
            for (qsizetype at = 0; at < content.size(); at += 4099) {
                if (!write(content.constData() + at,
                           static_cast<std::size_t>(std::min<qsizetype>(4099, content.size() - at))))
                    return false;
            }
            return true;
        },
        nullptr, how));
    // The temporary file held the pieces in order and in full.
    EXPECT_EQ(seen, content);
    EXPECT_EQ(readFile(path), content);
    EXPECT_EQ(entries(home.path()), QStringList{"data.qvkx"});
}

TEST(AtomicFile, ANewFileIsCreatedWholeOnlyWhereNothingIs)
{
    TempHome home;
    WriteBytes(home.file("taken"), "someone else's\n");
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(home.file("dangling")).constData()), 0);

    // A write that fails half-way leaves no file at all, neither the new name nor a temporary one.
    int calls = 0;
    AtomicWrite failing;
    // The first call writes half of what is asked (6 of the 12 bytes), so the helper must call
    // again, and that call fails with ENOSPC.
    failing.write = [&calls](int fd, const void* data, size_t size) -> ssize_t {
        if (++calls > 1) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, data, size / 2);
    };
    struct Case
    {
        const char* what;
        QString name;
        AtomicWrite how;
        // Three outcomes are told apart: written, refused because something is already at the
        // name, and failed while writing.
        FileWriteOutcome outcome;
    };
    // A dangling link counts as something already there; it is not followed, so its target is
    // never created.
    const Case cases[] = {
        {"a free name", "new", {}, FileWriteOutcome::Written},
        {"a file there", "taken", {}, FileWriteOutcome::Exists},
        {"a link there, even one to nothing", "dangling", {}, FileWriteOutcome::Exists},
        {"a write that fails", "failed", failing, FileWriteOutcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_EQ(CreateFileAtomically(home.file(c.name), "new content\n", &error, c.how), c.outcome);
        if (c.outcome == FileWriteOutcome::Failed) {
            EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << error.toStdString();
        }
    }
    EXPECT_EQ(readFile(home.file("new")), "new content\n");
    EXPECT_EQ(readFile(home.file("taken")), "someone else's\n");
    EXPECT_EQ(QFileInfo(home.file("dangling")).symLinkTarget(), home.file("nowhere"));
    EXPECT_FALSE(QFileInfo::exists(home.file("nowhere")));
    // No "failed" file and no temporary name remain after the half-done write.
    EXPECT_EQ(entries(home.path()), (QStringList{"dangling", "new", "taken"}));
}
