#include "tools/transfer/RestoreArchive.h"

#include "ZipFixtures.h"
#include "store/DataFileFixtures.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
         ""},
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
        ASSERT_EQ(::chmod(QFile::encodeName(target() + "/a.qvkx").constData(), 0600), 0);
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
        EXPECT_EQ(status.st_mode & 0777, 0600u) << c.what;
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
