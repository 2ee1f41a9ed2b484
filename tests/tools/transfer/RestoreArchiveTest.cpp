#include "tools/transfer/RestoreArchive.h"

#include "ZipFixtures.h"
#include "store/DataDocument.h"
#include "store/DataFile.h"
#include "store/DataFileFixtures.h"
#include "store/EntryStore.h"
#include "support/FullDisk.h"
#include "tools/transfer/BackupArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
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
    const QString left = target() + "/data.qvkx.quillaby-restore";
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
        ASSERT_EQ(everything(target()), (QStringList{"data.qvkx", "data.qvkx.quillaby-restore"}));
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
    // A saved report of the same name, and under the restore's own name a file or a folder of the
    // user's.
    const QString report = target() + "/data.qvkr";
    WriteFile(report, QByteArray("QVKR\r\n\x1a\n", 8) + randomBytes(200));
    const QByteArray reportBytes = ReadFile(report);
    const QString taken = target() + "/data.qvkx.quillaby-restore";
    const auto yes = [](const QString&, bool) { return OverwriteAnswer::Yes; };
    const struct
    {
        const char* what;
        std::function<void()> make;
        std::function<bool()> stillThere;
    } cases[] = {
        {"a file", [&] { WriteFile(taken, "my own notes"); },
         [&] { return ReadFile(taken) == "my own notes"; }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(taken)); }, [&] { return QFileInfo(taken).isDir(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(data, "old");
        c.make();
        const RestoreResult refused = RestoreArchive::Restore(path, target(), {}, yes);
        EXPECT_FALSE(refused.succeeded);
        EXPECT_TRUE(refused.message.contains(
            "\"data.qvkx.quillaby-restore\", the name it is written under first, is taken by a file or "
            "folder that no restore left"))
            << refused.message.toStdString();
        EXPECT_EQ(ReadFile(data), "old");
        EXPECT_TRUE(c.stillThere());
        EXPECT_EQ(ReadFile(report), reportBytes);
        ASSERT_TRUE(QFileInfo(taken).isDir() ? QDir().rmdir(taken) : QFile::remove(taken));
    }

    const RestoreResult result = RestoreArchive::Restore(path, target(), {}, yes);
    ASSERT_TRUE(result.succeeded) << result.message.toStdString();
    EXPECT_EQ(ReadFile(data), restored);
    EXPECT_EQ(ReadFile(report), reportBytes);
    EXPECT_EQ(everything(target()), (QStringList{"data.qvkr", "data.qvkx"}));
}

TEST_F(RestoreArchiveTest, ABackupOfAHundredThousandEntriesRestoresWhole)
{
    const QString original = work.filePath("big.qvkx");
    {
        EntryStore store;
        store.SetDataFile(original);
        caBlock block;
        InitBlock(block, QDate(2026, 12, 12));
        block.New = true;
        block.name = QStringLiteral("first");
        ASSERT_TRUE(store.ReadWriteXMLBlock(block));
    }
    {
        DataDocument document;
        DataFile file;
        file.SetPath(original);
        file.Read(document);
        pugi::xml_node list = DataDocument::FindChild(document.Root(), "linkslist");
        for (int i = 1; i < 100000; ++i) {
            pugi::xml_node link = list.append_child("link");
            DataDocument::SetAttribute(link, "id", QString::number(2 * i + 1));
            DataDocument::SetAttribute(link, "name", QStringLiteral("Site %1").arg(i));
        }
        ASSERT_TRUE(file.Write(document));
    }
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
    EntryStore restored;
    restored.SetDataFile(target() + "/big.qvkx");
    EXPECT_EQ(restored.ReadXMLCount(), 100000);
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
