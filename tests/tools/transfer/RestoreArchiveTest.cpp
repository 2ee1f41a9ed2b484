#include "tools/transfer/RestoreArchive.h"

#include "ZipFixtures.h"
#include "store/DataDocument.h"
#include "store/DataFile.h"
#include "store/DataFileFixtures.h"
#include "store/EntryStore.h"
#include "store/RestoreCopy.h"
#include "support/FullDisk.h"
#include "tools/transfer/BackupArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Every file and link below folder, with its relative path.
QStringList everything(const QString& folder)
{
    QStringList all;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all.append(QDir(folder).relativeFilePath(it.next()));
    all.sort();
    return all;
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(11);
    for (char& b : bytes)
        b = static_cast<char>(generator.bounded(256));
    return bytes;
}

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put16(QByteArray& bytes, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

void put32(QByteArray& bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

// A zip archive built byte by byte: one stored member whose bytes every central directory entry
// names (so that they overlap, as in an archive made to fill the disk), each entry declaring
// `declared` as the size it unpacks to.
QByteArray handMadeZip(const QByteArray& data, const QList<QByteArray>& names, quint32 declared)
{
    const quint32 crc = crc32(data.left(declared));
    QByteArray zip;
    put32(zip, 0x04034b50);
    put16(zip, 20);
    put16(zip, 0);
    put16(zip, 0); // stored
    put16(zip, 0);
    put16(zip, 0x21);
    put32(zip, crc);
    put32(zip, static_cast<quint32>(data.size()));
    put32(zip, declared);
    put16(zip, static_cast<quint16>(names.first().size()));
    put16(zip, 0);
    zip.append(names.first());
    zip.append(data);
    const quint32 directory = static_cast<quint32>(zip.size());
    for (const QByteArray& name : names) {
        put32(zip, 0x02014b50);
        put16(zip, 20);
        put16(zip, 20);
        put16(zip, 0);
        put16(zip, 0);
        put16(zip, 0);
        put16(zip, 0x21);
        put32(zip, crc);
        put32(zip, static_cast<quint32>(data.size()));
        put32(zip, declared);
        put16(zip, static_cast<quint16>(name.size()));
        put16(zip, 0);
        put16(zip, 0);
        put16(zip, 0);
        put16(zip, 0);
        put32(zip, 0);
        put32(zip, 0); // every entry's bytes start at the one local header
        zip.append(name);
    }
    const quint32 directorySize = static_cast<quint32>(zip.size()) - directory;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, static_cast<quint16>(names.size()));
    put16(zip, static_cast<quint16>(names.size()));
    put32(zip, directorySize);
    put32(zip, directory);
    put16(zip, 0);
    return zip;
}

class RestoreArchiveTest : public ::testing::Test
{
protected:
    QString archive(const QVector<ZipMember>& members)
    {
        const QString path = work.filePath(QStringLiteral("archive%1.zip").arg(++m_archives));
        MakeZip(path, members);
        return path;
    }

    // The target folder lies inside work, so that anything that escapes it can be seen.
    QString target() const { return work.filePath("target"); }

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(target())); }

    QTemporaryDir work;
    int m_archives = 0;
};

TEST_F(RestoreArchiveTest, CraftedMembersEachHaveTheirOutcome)
{
    struct Case
    {
        const char* what;
        QVector<ZipMember> members;
        bool succeeded;
        QStringList files; // below work afterwards, the archive left out
        const char* said;  // in the message, or in the first member's reason
    };
    const mode_t link = S_IFLNK | 0777;
    const Case cases[] = {
        {"a plain data file", {{"a.qvkx", "A"}}, true, {"target", "target/a.qvkx"}, ""},
        {"a member in a subfolder",
         {{"sub/a.qvkx", "A"}},
         true,
         {"target", "target/sub", "target/sub/a.qvkx"},
         ""},
        {"upper-case extension", {{"A.QVKX", "A"}}, true, {"target", "target/A.QVKX"}, ""},
        {"a path going up", {{"../x.qvkx", "X"}}, false, {"target"}, ".."},
        {"a path going up inside", {{"sub/../../x.qvkx", "X"}}, false, {"target"}, ".."},
        {"backslashes going up", {{"..\\x.qvkx", "X"}}, false, {"target"}, ".."},
        {"an absolute path", {{"/tmp/quillaby-restore-test-x.qvkx", "X"}}, false, {"target"}, "absolute"},
        {"a symbolic link", {{"link.qvkx", "/etc/passwd", link}}, false, {"target"}, "symbolic link"},
        {"a named pipe", {{"pipe.qvkx", "", S_IFIFO | 0644}}, false, {"target"}, "not a regular file"},
        {"no data file at all",
         {{"readme.txt", "r"}, {"data.qvk", "d"}, {"folder.qvkx/", ""}},
         false,
         {"target"},
         "holds no data file"},
        {"good and bad",
         {{"../bad.qvkx", "B"}, {"good.qvkx", "G"}},
         true,
         {"target", "target/good.qvkx"},
         "These data files were not restored: \"../bad.qvkx\" (a path leading out of the folder"},
    };
    for (const Case& c : cases) {
        QDir(target()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(target()));
        const QString path = archive(c.members);
        const RestoreResult result = RestoreArchive::Restore(path, target(), {}, {});
        EXPECT_EQ(result.succeeded, c.succeeded) << c.what << ": " << result.message.toStdString();
        QStringList files = everything(work.path());
        files.removeIf([](const QString& f) { return f.endsWith(".zip"); });
        EXPECT_EQ(files, c.files) << c.what;
        const QString said =
            result.message + (result.members.isEmpty() ? QString() : result.members[0].reason);
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << c.what << ": " << said.toStdString();
        if (c.succeeded && !*c.said) {
            EXPECT_TRUE(result.message.isEmpty()) << c.what;
        }
        QFile::remove(path);
    }
    EXPECT_FALSE(QFileInfo::exists("/tmp/quillaby-restore-test-x.qvkx"));
}

TEST_F(RestoreArchiveTest, RestoredFilesHoldTheMembersBytesAndNamesAreKept)
{
    const QString path = archive({{"sub/a.qvkx", "first"}, {"A.QVKX", QByteArray("\x00\x01\xFF", 3)}});
    const RestoreResult result = RestoreArchive::Restore(path, target(), {}, {});
    ASSERT_TRUE(result.succeeded);
    EXPECT_EQ(ReadFile(target() + "/sub/a.qvkx"), "first");
    EXPECT_EQ(ReadFile(target() + "/A.QVKX"), QByteArray("\x00\x01\xFF", 3));
    ASSERT_EQ(result.members.size(), 2);
    EXPECT_EQ(result.members[0].outcome, MemberOutcome::Restored);
    EXPECT_EQ(result.members[0].path, target() + "/sub/a.qvkx");
    // Owner-only: each holds every password of its collection.
    for (const char* name : {"/sub/a.qvkx", "/A.QVKX"}) {
        struct stat status;
        ASSERT_EQ(::stat(QFile::encodeName(target() + name).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u) << name;
    }
}

TEST_F(RestoreArchiveTest, LinksInTheTargetAreNeverFollowed)
{
    QTemporaryDir outside;
    WriteFile(outside.filePath("victim.qvkx"), "victim");
    ASSERT_TRUE(QFile::link(outside.path(), target() + "/sub"));
    ASSERT_TRUE(QFile::link(outside.filePath("victim.qvkx"), target() + "/x.qvkx"));
    const QString path = archive({{"sub/victim.qvkx", "evil"}, {"x.qvkx", "new"}});
    int asked = 0;
    const RestoreResult result = RestoreArchive::Restore(path, target(), {}, [&asked](const QString&, bool) {
        ++asked;
        return OverwriteAnswer::Yes;
    });
    ASSERT_TRUE(result.succeeded) << result.message.toStdString();
    ASSERT_EQ(result.members.size(), 2);
    EXPECT_EQ(result.members[0].outcome, MemberOutcome::Refused);
    EXPECT_TRUE(result.members[0].reason.contains("symbolic link"));
    // The link at x.qvkx is replaced by the file itself; what it pointed to stays.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(result.members[1].outcome, MemberOutcome::Restored);
    EXPECT_FALSE(QFileInfo(target() + "/x.qvkx").isSymLink());
    EXPECT_EQ(ReadFile(target() + "/x.qvkx"), "new");
    EXPECT_EQ(ReadFile(outside.filePath("victim.qvkx")), "victim");
    EXPECT_EQ(everything(outside.path()), QStringList{"victim.qvkx"});
}

TEST_F(RestoreArchiveTest, TheOverwriteQuestionsFourAnswers)
{
    struct Case
    {
        const char* what;
        QVector<OverwriteAnswer> answers;
        int asked;
        QByteArray a, b, c; // afterwards
    };
    using A = OverwriteAnswer;
    const Case cases[] = {
        {"yes each time", {A::Yes, A::Yes, A::Yes}, 3, "new a", "new b", "new c"},
        {"no each time", {A::No, A::No, A::No}, 3, "old a", "old b", "old c"},
        {"yes, then no, then yes", {A::Yes, A::No, A::Yes}, 3, "new a", "old b", "new c"},
        {"yes to all", {A::YesToAll}, 1, "new a", "new b", "new c"},
        {"no, then no to all", {A::No, A::NoToAll}, 2, "old a", "old b", "old c"},
        {"yes, then yes to all", {A::Yes, A::YesToAll}, 2, "new a", "new b", "new c"},
    };
    const QString path =
        archive({{"a.qvkx", "new a"}, {"b.qvkx", "new b"}, {"c.qvkx", "new c"}, {"d.qvkx", "new d"}});
    for (const Case& c : cases) {
        QDir(target()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(target()));
        for (const char* name : {"a", "b", "c"})
            WriteFile(target() + "/" + name + ".qvkx", QByteArray("old ") + name);
        ASSERT_EQ(::chmod(QFile::encodeName(target() + "/a.qvkx").constData(), 0640), 0);
        QStringList askedFor;
        const RestoreResult result =
            RestoreArchive::Restore(path, target(), {}, [&](const QString& file, bool isOpen) {
                EXPECT_FALSE(isOpen);
                askedFor.append(QFileInfo(file).fileName());
                return askedFor.size() <= c.answers.size() ? c.answers[askedFor.size() - 1] : A::No;
            });
        EXPECT_TRUE(result.succeeded) << c.what;
        EXPECT_EQ(askedFor.size(), c.asked) << c.what;
        EXPECT_EQ(askedFor, QStringList({"a.qvkx", "b.qvkx", "c.qvkx"}).mid(0, c.asked)) << c.what;
        EXPECT_EQ(ReadFile(target() + "/a.qvkx"), c.a) << c.what;
        EXPECT_EQ(ReadFile(target() + "/b.qvkx"), c.b) << c.what;
        EXPECT_EQ(ReadFile(target() + "/c.qvkx"), c.c) << c.what;
        EXPECT_EQ(ReadFile(target() + "/d.qvkx"), "new d") << c.what;
        struct stat status;
        ASSERT_EQ(::stat(QFile::encodeName(target() + "/a.qvkx").constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0640u) << c.what;
        EXPECT_EQ(everything(target()), (QStringList{"a.qvkx", "b.qvkx", "c.qvkx", "d.qvkx"})) << c.what;
    }
}

TEST_F(RestoreArchiveTest, TheOpenDataFileIsAlwaysAskedAboutAndItsReplacementReported)
{
    const QString open = target() + "/data.qvkx";
    const QString path = archive({{"other.qvkx", "new other"}, {"data.qvkx", "new data"}});
    struct Case
    {
        OverwriteAnswer first;
        OverwriteAnswer forOpen;
        int asked;
        QByteArray data;
        bool replaced;
    };
    using A = OverwriteAnswer;
    const Case cases[] = {
        {A::YesToAll, A::No, 2, "old data", false},
        {A::YesToAll, A::Yes, 2, "new data", true},
        {A::Yes, A::YesToAll, 2, "new data", true},
        {A::NoToAll, A::Yes, 1, "old data", false},
    };
    for (const Case& c : cases) {
        WriteFile(target() + "/other.qvkx", "old other");
        WriteFile(open, "old data");
        QVector<bool> openFlags;
        const RestoreResult result =
            RestoreArchive::Restore(path, target(), open, [&](const QString&, bool isOpen) {
                openFlags.append(isOpen);
                return openFlags.size() == 1 ? c.first : c.forOpen;
            });
        ASSERT_TRUE(result.succeeded);
        EXPECT_EQ(openFlags.size(), c.asked);
        if (c.asked == 2) {
            EXPECT_EQ(openFlags, (QVector<bool>{false, true}));
        }
        EXPECT_EQ(ReadFile(open), c.data);
        EXPECT_EQ(result.openDataFileReplaced, c.replaced);
    }
}

TEST_F(RestoreArchiveTest, AFailedExtractionLeavesTheOldFileWholeAndNoTemporaryFile)
{
    QByteArray big(100000, Qt::Uninitialized);
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7919) ^ (i >> 3));
    const QString path = archive({{"a.qvkx", big}});
    WriteFile(target() + "/a.qvkx", "old");
    RestoreResult result;
    {
        FileSizeLimit limit(20000);
        ASSERT_TRUE(limit.Active());
        result = RestoreArchive::Restore(path, target(), {},
                                         [](const QString&, bool) { return OverwriteAnswer::Yes; });
    }
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(result.message.contains(target() + "/a.qvkx")) << result.message.toStdString();
    EXPECT_EQ(ReadFile(target() + "/a.qvkx"), "old");
    EXPECT_EQ(everything(target()), QStringList{"a.qvkx"});
}

TEST_F(RestoreArchiveTest, UnreadableArchivesAndMissingInputsAreTold)
{
    WriteFile(work.filePath("not.zip"), "THIS IS NOT A ZIP FILE");
    for (const QString& path : {work.filePath("not.zip"), work.filePath("missing.zip")}) {
        const RestoreResult result = RestoreArchive::Restore(path, target(), {}, {});
        EXPECT_FALSE(result.succeeded);
        EXPECT_TRUE(result.message.contains("cannot be read")) << result.message.toStdString();
    }
    EXPECT_EQ(RestoreArchive::Restore({}, target(), {}, {}).message,
              QStringLiteral("Please enter a filename"));
    EXPECT_EQ(RestoreArchive::Restore(work.filePath("not.zip"), {}, {}, {}).message,
              QStringLiteral("Please enter a Directory Name"));
    const RestoreResult noFolder =
        RestoreArchive::Restore(archive({{"a.qvkx", "A"}}), work.filePath("none"), {}, {});
    EXPECT_FALSE(noFolder.succeeded);
    EXPECT_TRUE(noFolder.message.contains("cannot be opened"));
    EXPECT_TRUE(everything(target()).isEmpty());
}

} // namespace

namespace {

TEST_F(RestoreArchiveTest, ArchivesThatWouldFillTheDiskAreRefusedBeforeAnythingIsWritten)
{
    QVector<ZipMember> many;
    many.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        many.append({QByteArray::number(i) + ".qvkx", QByteArray()});
    QList<QByteArray> overlapping;
    for (int i = 0; i < 50; ++i)
        overlapping.append("copy" + QByteArray::number(i) + ".qvkx");
    const QString overlap = work.filePath("overlap.zip");
    WriteFile(overlap, handMadeZip(randomBytes(4000), overlapping, 4000));

    struct Case
    {
        const char* what;
        QString archive;
        const char* said;
    };
    const Case cases[] = {
        // 64 MiB of zeros pack into some 64 KB.
        {"a zip bomb", archive({{"bomb.qvkx", QByteArray(64 << 20, '\0')}}), "would unpack to more than"},
        {"members sharing their bytes", overlap, "overlap one another"},
        {"100,000 members", archive(many), "holds 100000 members"},
    };
    for (const Case& c : cases) {
        ASSERT_LT(QFileInfo(c.archive).size(), 12 << 20) << c.what;
        int asked = 0;
        int pieces = 0;
        const RestoreResult result = RestoreArchive::Restore(
            c.archive, target(), {},
            [&asked](const QString&, bool) {
                ++asked;
                return OverwriteAnswer::Yes;
            },
            [&pieces](qint64, qint64) {
                ++pieces;
                return true;
            });
        EXPECT_FALSE(result.succeeded) << c.what;
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.said)))
            << c.what << ": " << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QStringLiteral("nothing was restored"))) << c.what;
        EXPECT_EQ(pieces, 0) << c.what;
        EXPECT_EQ(asked, 0) << c.what;
        EXPECT_TRUE(everything(target()).isEmpty()) << c.what;
    }
}

TEST_F(RestoreArchiveTest, AMemberThatUnpacksToMoreThanItsDeclaredSizeIsNotWritten)
{
    const QString liar = work.filePath("liar.zip");
    WriteFile(liar, handMadeZip(randomBytes(3000), {"liar.qvkx"}, 10));
    WriteFile(target() + "/liar.qvkx", "old");
    const RestoreResult result = RestoreArchive::Restore(
        liar, target(), {}, [](const QString&, bool) { return OverwriteAnswer::Yes; });
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(result.message.contains(target() + "/liar.qvkx")) << result.message.toStdString();
    EXPECT_EQ(ReadFile(target() + "/liar.qvkx"), "old");
    EXPECT_EQ(everything(target()), QStringList{"liar.qvkx"});
}

TEST_F(RestoreArchiveTest, ACancelStopsBeforeTheNextPieceAndLeavesTheFileAsItWas)
{
    const QByteArray big = randomBytes(300000);
    const QString path = archive({{"first.qvkx", "small"}, {"big.qvkx", big}, {"last.qvkx", "never"}});
    WriteFile(target() + "/big.qvkx", "old");
    QList<qint64> seen;
    const qint64 total = 5 + big.size() + 5;
    const RestoreResult result = RestoreArchive::Restore(
        path, target(), {}, [](const QString&, bool) { return OverwriteAnswer::Yes; },
        [&seen, total](qint64 written, qint64 all) {
            EXPECT_EQ(all, total);
            seen.append(written);
            // The user cancels once the big file has begun.
            return written <= 5;
        });
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(result.cancelled);
    ASSERT_EQ(seen.size(), 2) << "no piece is written after the cancel";
    EXPECT_EQ(seen[0], 5);
    EXPECT_GT(seen[1], 5);
    EXPECT_LT(seen[1], total);
    EXPECT_TRUE(result.message.contains("cancelled")) << result.message.toStdString();
    EXPECT_EQ(ReadFile(target() + "/first.qvkx"), "small");
    EXPECT_EQ(ReadFile(target() + "/big.qvkx"), "old");
    EXPECT_EQ(everything(target()), (QStringList{"big.qvkx", "first.qvkx"}));
}

TEST_F(RestoreArchiveTest, WhatARestoreKilledMidwayLeftIsClearedByTheNextRestoreAndByOpeningTheFile)
{
    const QByteArray big = DataFileMember(300000);
    const QString path = archive({{"data.qvkx", big}});
    const QString data = target() + "/data.qvkx";
    for (int round = 0; round < 2; ++round) {
        WriteFile(data, "old");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Killed once the first piece is on the disk.
            RestoreArchive::Restore(
                path, target(), {}, [](const QString&, bool) { return OverwriteAnswer::Yes; },
                [](qint64, qint64) -> bool { ::_exit(0); });
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const QStringList files = everything(target());
        ASSERT_EQ(files.size(), 2);
        ASSERT_EQ(files[0], "data.qvkx");
        EXPECT_TRUE(RestoreCopy::IsCopyOf("data.qvkx", files[1])) << files[1].toStdString();
        const QString left = target() + "/" + files[1];
        struct stat mode;
        ASSERT_EQ(::stat(QFile::encodeName(left).constData(), &mode), 0);
        EXPECT_EQ(mode.st_mode & 0777, 0600u) << "the half-written copy was readable by others";
        EXPECT_EQ(ReadFile(data), "old");

        if (round == 0) {
            const RestoreResult again = RestoreArchive::Restore(
                path, target(), {}, [](const QString&, bool) { return OverwriteAnswer::Yes; });
            ASSERT_TRUE(again.succeeded) << again.message.toStdString();
            EXPECT_EQ(ReadFile(data), big);
        } else {
            DataFile file;
            file.SetPath(data);
        }
        EXPECT_EQ(everything(target()), QStringList{"data.qvkx"}) << "round " << round;
    }
}

TEST_F(RestoreArchiveTest, WhatNoRestoreLeftBesideTheFileIsKept)
{
    const QByteArray restored = DataFileMember(1000);
    const QString path = archive({{"data.qvkx", restored}});
    const QString data = target() + "/data.qvkx";
    // A saved report of the same name, and under a name the restore's copies take a file or a
    // folder of the user's.
    const QString report = target() + "/data.qvkr";
    WriteFile(report, QByteArray("QVKR\r\n\x1a\n", 8) + randomBytes(200));
    const QByteArray reportBytes = ReadFile(report);
    const auto yes = [](const QString&, bool) { return OverwriteAnswer::Yes; };
    const QString earlier = "data.qvkx.quillaby-restore";
    const QString ownName = RestoreCopy::NameFor("data.qvkx", 42);
    const struct
    {
        const char* what;
        QString name;
        std::function<void(const QString&)> make;
        std::function<bool(const QString&)> stillThere;
    } cases[] = {
        {"a file under the name earlier versions wrote under", earlier,
         [](const QString& at) { WriteFile(at, "my own notes"); },
         [](const QString& at) { return ReadFile(at) == "my own notes"; }},
        {"a folder under the name earlier versions wrote under", earlier,
         [](const QString& at) { ASSERT_TRUE(QDir().mkdir(at)); },
         [](const QString& at) { return QFileInfo(at).isDir(); }},
        {"a file under a copy's name", ownName, [](const QString& at) { WriteFile(at, "my own notes"); },
         [](const QString& at) { return ReadFile(at) == "my own notes"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString taken = target() + "/" + c.name;
        WriteFile(data, "old");
        c.make(taken);
        const RestoreResult result = RestoreArchive::Restore(path, target(), {}, yes);
        ASSERT_TRUE(result.succeeded) << result.message.toStdString();
        EXPECT_EQ(ReadFile(data), restored);
        EXPECT_TRUE(c.stillThere(taken));
        EXPECT_EQ(ReadFile(report), reportBytes);
        EXPECT_EQ(everything(target()), (QStringList{"data.qvkr", "data.qvkx", c.name}));
        ASSERT_TRUE(QFileInfo(taken).isDir() ? QDir().rmdir(taken) : QFile::remove(taken));
    }
}

// A data file of `count` entries named after tag, written at path; its bytes. Which one lies in a
// place afterwards, and whether it is whole, both show by reading it.
QByteArray writeCollection(const QString& path, const QString& tag, int count)
{
    {
        EntryStore store;
        store.SetDataFile(path);
        caBlock block;
        InitBlock(block, QDate(2026, 12, 12));
        block.New = true;
        block.name = tag;
        EXPECT_TRUE(store.ReadWriteXMLBlock(block));
    }
    DataDocument document;
    DataFile file;
    file.SetPath(path);
    file.Read(document);
    pugi::xml_node list = DataDocument::FindChild(document.Root(), "linkslist");
    for (int i = 1; i < count; ++i) {
        pugi::xml_node link = list.append_child("link");
        DataDocument::SetAttribute(link, "id", QString::number(2 * i + 1));
        DataDocument::SetAttribute(link, "name", QStringLiteral("%1 %2").arg(tag).arg(i));
    }
    EXPECT_TRUE(file.Write(document));
    return ReadFile(path);
}

int entriesIn(const QString& path)
{
    EntryStore store;
    store.SetDataFile(path);
    return store.ReadXMLCount();
}

TEST_F(RestoreArchiveTest, ABackupOfAHundredThousandEntriesRestoresWhole)
{
    const QString original = work.filePath("big.qvkx");
    writeCollection(original, "Site", 100000);
    const BackupResult backup = BackupArchive::BackUp(work.path(), original, QDate(2026, 12, 13));
    ASSERT_TRUE(backup.saved) << backup.detail.toStdString();

    qint64 last = 0;
    const RestoreResult result =
        RestoreArchive::Restore(backup.archive, target(), {}, {}, [&last](qint64 written, qint64) {
            last = written;
            return true;
        });
    ASSERT_TRUE(result.succeeded) << result.message.toStdString();
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_EQ(last, QFileInfo(original).size());
    EXPECT_EQ(ReadFile(target() + "/big.qvkx"), ReadFile(original));
    EXPECT_EQ(entriesIn(target() + "/big.qvkx"), 100000);
}

// A restore run by another process, as another instance of the program runs it, held at a point
// of its writing until the test lets it go on.
class RestoreInAnotherProcess
{
public:
    enum class HoldAt
    {
        // Its first piece is written.
        Midway,
        // Every byte is written; next come the checks and the rename.
        AllWritten
    };

    RestoreInAnotherProcess(const QString& archive, const QString& target, HoldAt at, const QString& told)
        : m_told(told)
    {
        if (::pipe(m_held) != 0 || ::pipe(m_go) != 0)
            return;
        m_child = ::fork();
        if (m_child != 0)
            return;
        bool held = false;
        const RestoreResult result = RestoreArchive::Restore(
            archive, target, {}, [](const QString&, bool) { return OverwriteAnswer::Yes; },
            [&](qint64 written, qint64 total) {
                if (!held && (at == HoldAt::Midway || written == total)) {
                    held = true;
                    char byte = 1;
                    if (::write(m_held[1], &byte, 1) != 1 || ::read(m_go[0], &byte, 1) != 1)
                        ::_exit(2);
                }
                return true;
            });
        QFile file(told);
        if (file.open(QIODevice::WriteOnly))
            file.write(result.message.toUtf8());
        file.close();
        ::_exit(result.succeeded && held ? 0 : 1);
    }
    RestoreInAnotherProcess(const RestoreInAnotherProcess&) = delete;
    RestoreInAnotherProcess& operator=(const RestoreInAnotherProcess&) = delete;
    ~RestoreInAnotherProcess()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        for (int fd : {m_held[0], m_held[1], m_go[0], m_go[1]})
            if (fd >= 0)
                ::close(fd);
    }

    // Whether it has come to where it is held.
    bool WaitUntilHeld()
    {
        char byte = 0;
        return m_child > 0 && ::read(m_held[0], &byte, 1) == 1;
    }

    // Lets it go on and waits for its end: whether it reported success, and what it told.
    bool Finish(QString* told)
    {
        char byte = 1;
        if (m_child <= 0 || ::write(m_go[1], &byte, 1) != 1)
            return false;
        int status = 0;
        const bool ended = ::waitpid(m_child, &status, 0) == m_child;
        m_child = -1;
        *told = QString::fromUtf8(ReadFile(m_told));
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    QString m_told;
    int m_held[2] = {-1, -1};
    int m_go[2] = {-1, -1};
    pid_t m_child = -1;
};

TEST_F(RestoreArchiveTest, TwoRestoresAtOnceAndAnOpeningMeanwhileEachLeaveAWholeFile)
{
    const QString data = target() + "/data.qvkx";
    const QByteArray old = writeCollection(work.filePath("old.qvkx"), "Old", 10);
    // Several pieces of the restore's writing each.
    const QByteArray first = writeCollection(work.filePath("first.qvkx"), "First", 5000);
    const QByteArray second = writeCollection(work.filePath("second.qvkx"), "Second", 4000);
    ASSERT_GT(first.size(), 3 * 65536);
    ASSERT_GT(second.size(), 3 * 65536);
    const QString firstArchive = archive({{"data.qvkx", first}});
    const QString secondArchive = archive({{"data.qvkx", second}});
    const auto yes = [](const QString&, bool) { return OverwriteAnswer::Yes; };
    const auto restoredAll = [](const RestoreResult& result) {
        return result.succeeded && result.message.isEmpty() && result.members.size() == 1 &&
               result.members[0].outcome == MemberOutcome::Restored;
    };

    using HoldAt = RestoreInAnotherProcess::HoldAt;
    enum class Meanwhile
    {
        // A restore here runs from start to end.
        SecondRestoreWhole,
        // A restore here writes its first piece; the other one ends; this one goes on.
        FirstEndsWhileSecondIsMidway,
        // The data file is opened here.
        FileOpened
    };
    const struct
    {
        const char* what;
        HoldAt at;
        Meanwhile meanwhile;
    } cases[] = {
        {"a second restore runs whole while the first is midway", HoldAt::Midway,
         Meanwhile::SecondRestoreWhole},
        {"a second restore runs whole while the first has written all", HoldAt::AllWritten,
         Meanwhile::SecondRestoreWhole},
        {"the first renames its copy while a second restore is midway", HoldAt::AllWritten,
         Meanwhile::FirstEndsWhileSecondIsMidway},
        {"the first ends while a second restore is midway", HoldAt::Midway,
         Meanwhile::FirstEndsWhileSecondIsMidway},
        {"the file is opened while the restore is midway", HoldAt::Midway, Meanwhile::FileOpened},
        {"the file is opened while the restore has written all", HoldAt::AllWritten, Meanwhile::FileOpened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(target()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(target()));
        WriteFile(data, old);
        RestoreInAnotherProcess firstRun(firstArchive, target(), c.at, work.filePath("told"));
        ASSERT_TRUE(firstRun.WaitUntilHeld());

        bool firstSucceeded = false;
        QString firstTold;
        QByteArray last = first;
        switch (c.meanwhile) {
        case Meanwhile::SecondRestoreWhole: {
            const RestoreResult result = RestoreArchive::Restore(secondArchive, target(), {}, yes);
            EXPECT_TRUE(restoredAll(result)) << result.message.toStdString();
            EXPECT_TRUE(ReadFile(data) == second);
            firstSucceeded = firstRun.Finish(&firstTold);
            break;
        }
        case Meanwhile::FirstEndsWhileSecondIsMidway: {
            QByteArray whenFirstEnded;
            const RestoreResult result =
                RestoreArchive::Restore(secondArchive, target(), {}, yes, [&](qint64, qint64) {
                    if (whenFirstEnded.isNull()) {
                        firstSucceeded = firstRun.Finish(&firstTold);
                        whenFirstEnded = ReadFile(data);
                    }
                    return true;
                });
            EXPECT_TRUE(restoredAll(result)) << result.message.toStdString();
            // What the first restore put in place, as it ended, is its own file whole.
            EXPECT_EQ(whenFirstEnded.size(), first.size());
            EXPECT_TRUE(whenFirstEnded == first);
            last = second;
            break;
        }
        case Meanwhile::FileOpened:
            EXPECT_EQ(entriesIn(data), 10);
            firstSucceeded = firstRun.Finish(&firstTold);
            break;
        }
        EXPECT_TRUE(firstSucceeded) << firstTold.toStdString();
        EXPECT_TRUE(firstTold.isEmpty()) << firstTold.toStdString();
        EXPECT_EQ(ReadFile(data).size(), last.size());
        EXPECT_TRUE(ReadFile(data) == last);
        EXPECT_EQ(entriesIn(data), last == first ? 5000 : 4000);
        EXPECT_EQ(everything(target()), QStringList{"data.qvkx"});
    }
}

TEST_F(RestoreArchiveTest, ACopyThatSomethingElseChangedOnceWrittenIsNeverPutInPlace)
{
    const QString data = target() + "/data.qvkx";
    const QByteArray restored = DataFileMember(300000);
    const QString path = archive({{"data.qvkx", restored}});
    const QByteArray foreign = DataFileMember(1000, 7);
    const struct
    {
        const char* what;
        // Done to the copy at its name once every byte is written.
        std::function<void(const QString& copy)> change;
        bool copyStays;
    } cases[] = {
        {"removed", [](const QString& copy) { ASSERT_TRUE(QFile::remove(copy)); }, false},
        {"replaced by another file",
         [&](const QString& copy) {
             WriteFile(work.filePath("foreign"), foreign);
             ASSERT_EQ(::rename(QFile::encodeName(work.filePath("foreign")).constData(),
                                QFile::encodeName(copy).constData()),
                       0);
         },
         true},
        {"cut short",
         [](const QString& copy) { ASSERT_EQ(::truncate(QFile::encodeName(copy).constData(), 10), 0); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(target()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(target()));
        WriteFile(data, "old");
        QString copy;
        const RestoreResult result = RestoreArchive::Restore(
            path, target(), {}, [](const QString&, bool) { return OverwriteAnswer::Yes; },
            [&](qint64 written, qint64 total) {
                if (written == total) {
                    QStringList files = everything(target());
                    files.removeAll("data.qvkx");
                    EXPECT_EQ(files.size(), 1);
                    copy = target() + "/" + files.value(0);
                    c.change(copy);
                }
                return true;
            });
        EXPECT_FALSE(result.succeeded);
        EXPECT_TRUE(result.message.contains(data)) << result.message.toStdString();
        EXPECT_EQ(ReadFile(data), "old");
        if (c.copyStays) {
            // Not the restore's own: it is left where it is.
            EXPECT_EQ(ReadFile(copy), foreign);
        }
    }
}

TEST_F(RestoreArchiveTest, TheOpenDataFileIsKnownByEveryNameItIsReadThrough)
{
    const QString elsewhere = work.filePath("elsewhere");
    const QString real = elsewhere + "/real.qvkx";
    const QString data = target() + "/data.qvkx";
    const QString folderLink = work.filePath("folder-link");
    const QString path = archive({{"data.qvkx", "new"}});
    const auto link = [](const QString& to, const QString& at) { ASSERT_TRUE(QFile::link(to, at)); };
    const struct
    {
        const char* what;
        // Makes the files; gives the path the window opened.
        std::function<QString()> make;
        bool isOpen;
    } cases[] = {
        {"the file itself",
         [&] {
             WriteFile(data, "old");
             return data;
         },
         true},
        {"a link in the target to a file elsewhere",
         [&] {
             WriteFile(real, "old");
             link(real, data);
             return data;
         },
         true},
        {"a link in the target through a second link, both relative",
         [&] {
             WriteFile(real, "old");
             link("real.qvkx", elsewhere + "/middle.qvkx");
             link("../elsewhere/middle.qvkx", data);
             return data;
         },
         true},
        {"a link elsewhere to the file in the target",
         [&] {
             WriteFile(data, "old");
             link(data, elsewhere + "/link.qvkx");
             return elsewhere + "/link.qvkx";
         },
         true},
        {"the file in the target reached through a link to the folder",
         [&] {
             WriteFile(data, "old");
             link(target(), folderLink);
             return folderLink + "/data.qvkx";
         },
         true},
        // What the restore replaces is another name; the file the window reads stays.
        {"the file elsewhere, with a link in the target to it",
         [&] {
             WriteFile(real, "old");
             link(real, data);
             return real;
         },
         false},
        {"the file elsewhere, with a second name of it in the target",
         [&] {
             WriteFile(real, "old");
             EXPECT_EQ(::link(QFile::encodeName(real).constData(), QFile::encodeName(data).constData()), 0);
             return real;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(target()).removeRecursively();
        QDir(elsewhere).removeRecursively();
        QFile::remove(folderLink);
        ASSERT_TRUE(QDir().mkpath(target()));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        const QString open = c.make();
        QVector<bool> asked;
        const RestoreResult result =
            RestoreArchive::Restore(path, target(), open, [&](const QString&, bool isOpen) {
                asked.append(isOpen);
                return OverwriteAnswer::Yes;
            });
        ASSERT_TRUE(result.succeeded) << result.message.toStdString();
        EXPECT_EQ(asked, QVector<bool>{c.isOpen});
        EXPECT_EQ(result.openDataFileReplaced, c.isOpen);
        // Told replaced exactly when what the window reads is the restored file.
        EXPECT_EQ(ReadFile(open), c.isOpen ? "new" : "old");
        // The name in the target is replaced itself, never the file a link there leads to.
        EXPECT_FALSE(QFileInfo(data).isSymLink());
        EXPECT_EQ(ReadFile(data), "new");
        if (QFileInfo::exists(real)) {
            EXPECT_EQ(ReadFile(real), "old");
        }
    }
}

} // namespace
