/*
 * Checks how the backup zip of a data file is named, what it holds, and what becomes of the day's
 * archive when a backup is repeated or fails. ArchiveName joins a folder with the data file's name
 * and the day. BackUp writes that archive and returns a BackupResult whose saved, message, detail
 * and archive fields are read here. RestoreArchive::Restore, and when installed the unzip tool,
 * read the archive back. The fixture fills the data file with 100000 seeded random bytes, which a
 * restore must return byte for byte.
 */
#include "tools/transfer/BackupArchive.h"

#include "ZipFixtures.h"
#include "store/DataFileFixtures.h"
#include "support/FullDisk.h"
#include "tools/transfer/RestoreArchive.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A fixed day keeps archive names known in advance: 2009-12-31 becomes 12-31-09.
const QDate kNewYearsEve(2009, 12, 31);

// Seed 7 gives the same bytes on every run. Random bytes barely compress, so the archive stays
// near 100000 bytes and the 20000-byte limit below cuts its writing short.
QByteArray incompressible(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& b : bytes)
        b = static_cast<char>(generator.bounded(256));
    return bytes;
}

TEST(BackupArchiveTest, TheArchiveIsNamedAfterTheDataFileAndTheDay)
{
    // The name is the data file's name without its last suffix, followed by MM-dd-yy. For example,
    // my.data.qvkx gives my.data12-31-09.zip, and a name with no suffix is kept whole.
    const std::tuple<QString, QString, QString> cases[] = {
        {"/media/usb", "/home/ann/qvk-data.qvkx", "/media/usb/qvk-data12-31-09.zip"},
        {"/media/usb/", "/home/ann/qvk-data.qvkx", "/media/usb/qvk-data12-31-09.zip"},
        // A folder text that names a file is still taken as a folder.
        {"/save/old.zip", "/home/ann/qvk-data.qvkx", "/save/old.zip/qvk-data12-31-09.zip"},
        {"/save", "/home/ann/my.data.qvkx", "/save/my.data12-31-09.zip"},
        {"/save", "/home/ann/plain", "/save/plain12-31-09.zip"},
    };
    for (const auto& [folder, dataFile, archive] : cases)
        EXPECT_EQ(BackupArchive::ArchiveName(folder, dataFile, kNewYearsEve), archive);
    // Month, day and year are each two zero-padded digits: 5 March 2026 gives 03-05-26.
    EXPECT_EQ(BackupArchive::ArchiveName("/s", "/d/x.qvkx", QDate(2026, 3, 5)), "/s/x03-05-26.zip");
}

class BackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dataFile = data.filePath("qvk-data.qvkx");
        content = incompressible(100000);
        WriteFile(dataFile, content);
        archive = BackupArchive::ArchiveName(target.path(), dataFile, kNewYearsEve);
    }

    // Hidden files are listed too, so a leftover temporary file in the folder would fail the
    // comparisons.
    QStringList targetFiles() const { return QDir(target.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir data;
    QTemporaryDir target;
    QString dataFile;
    QByteArray content;
    QString archive;
};

TEST_F(BackupTest, TheArchiveHoldsTheDataFileAloneUnderItsBareNameAndRestoresByteIdentical)
{
    const BackupResult result = BackupArchive::BackUp(target.path(), dataFile, kNewYearsEve);
    ASSERT_TRUE(result.saved) << result.detail.toStdString();
    EXPECT_EQ(result.archive, archive);
    EXPECT_EQ(result.message,
              QStringLiteral("File has been backed up. \rThe filename is \"%1\"").arg(archive));
    EXPECT_EQ(ZipMemberNames(archive), QStringList{"qvk-data.qvkx"});
    EXPECT_EQ(targetFiles(), QStringList{"qvk-data12-31-09.zip"});

    QTemporaryDir restored;
    const RestoreResult back = RestoreArchive::Restore(archive, restored.path(), {}, {});
    ASSERT_TRUE(back.succeeded) << back.message.toStdString();
    EXPECT_EQ(ReadFile(restored.filePath("qvk-data.qvkx")), content);
}

TEST_F(BackupTest, AnyUnzipToolListsTheOneMember)
{
    const QString unzip = QStandardPaths::findExecutable("unzip");
    if (unzip.isEmpty())
        GTEST_SKIP() << "unzip is not installed";
    ASSERT_TRUE(BackupArchive::BackUp(target.path(), dataFile, kNewYearsEve).saved);
    QProcess process;
    process.start(unzip, {"-l", archive});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    const QString listing = QString::fromUtf8(process.readAllStandardOutput());
    // The member line gives size, date, time and the bare member name. The totals line below must
    // count 100000 bytes in one file.
    EXPECT_TRUE(listing.contains(QRegularExpression("\\s100000\\s+\\S+\\s+\\S+\\s+qvk-data\\.qvkx\\n")))
        << listing.toStdString();
    EXPECT_TRUE(listing.contains(QRegularExpression("\\s100000\\s+1 file\\n"))) << listing.toStdString();

    QProcess test;
    // unzip -t checks each member against its stored CRC, so exit code 0 means the archive reads
    // back whole.
    test.start(unzip, {"-tq", archive});
    ASSERT_TRUE(test.waitForFinished(30000));
    EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().toStdString();
}

TEST_F(BackupTest, ASecondBackupOfTheDayReplacesTheFirst)
{
    ASSERT_TRUE(BackupArchive::BackUp(target.path(), dataFile, kNewYearsEve).saved);
    WriteFile(dataFile, "changed");
    ASSERT_TRUE(BackupArchive::BackUp(target.path(), dataFile, kNewYearsEve).saved);
    QTemporaryDir restored;
    ASSERT_TRUE(RestoreArchive::Restore(archive, restored.path(), {}, {}).succeeded);
    EXPECT_EQ(ReadFile(restored.filePath("qvk-data.qvkx")), "changed");
    // Both backups of the same day share one name, so a single archive remains, holding the newer
    // content.
    EXPECT_EQ(targetFiles(), QStringList{"qvk-data12-31-09.zip"});
}

TEST_F(BackupTest, AFailedBackupLeavesTheEarlierArchiveOfTheDayWholeAndSaysSo)
{
    ASSERT_TRUE(BackupArchive::BackUp(target.path(), dataFile, kNewYearsEve).saved);
    const QByteArray earlier = ReadFile(archive);

    // The disk fills while the archive is written.
    {
        // The ASSERT on Active stops the test rather than letting it pass without a limit in
        // force.
        FileSizeLimit limit(20000);
        ASSERT_TRUE(limit.Active());
        const BackupResult result = BackupArchive::BackUp(target.path(), dataFile, kNewYearsEve);
        EXPECT_FALSE(result.saved);
        EXPECT_EQ(result.message, kBackupFailed);
        EXPECT_FALSE(result.detail.isEmpty());
    }
    // The earlier archive's bytes survive the failed write, and no partial file is left beside it.
    EXPECT_EQ(ReadFile(archive), earlier);
    EXPECT_EQ(targetFiles(), QStringList{"qvk-data12-31-09.zip"});

    // The data file cannot be read.
    QFile::remove(dataFile);
    const BackupResult missing = BackupArchive::BackUp(target.path(), dataFile, kNewYearsEve);
    EXPECT_FALSE(missing.saved);
    EXPECT_EQ(missing.message, kBackupFailed);
    EXPECT_EQ(ReadFile(archive), earlier);
    EXPECT_EQ(targetFiles(), QStringList{"qvk-data12-31-09.zip"});
}

TEST_F(BackupTest, AMissingFolderFailsAndAnEmptyOneAsksForOne)
{
    const BackupResult missing = BackupArchive::BackUp(target.filePath("none"), dataFile, kNewYearsEve);
    EXPECT_FALSE(missing.saved);
    EXPECT_EQ(missing.message, QStringLiteral("Could Not Save Zip File"));
    // An empty folder text gets its own message, distinct from the one for a folder that does not
    // exist.
    const BackupResult empty = BackupArchive::BackUp(QString(), dataFile, kNewYearsEve);
    EXPECT_FALSE(empty.saved);
    EXPECT_EQ(empty.message, QStringLiteral("Please enter a directory"));
    EXPECT_TRUE(targetFiles().isEmpty());
}

} // namespace
