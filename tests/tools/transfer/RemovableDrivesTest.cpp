/*
 * Tests removable-drive discovery and DriveProbe against a made-up /sys/block, /dev and mount
 * table built in temporary folders, plus the last-error record. RemovableDrives takes the sys root
 * and a mount-table path and returns the mount points of removable disks and their partitions.
 * DriveProbe is given a mount table. SetDrive maps a path to the mount it lies on, and ProbeDrive
 * tests that mount with a real write, calling OnProbeError on failure and trying again while the
 * handler sets retry. Failures go through RecordLastError and are read back with LastErrorCode and
 * LastErrorText.
 */
#include "tools/transfer/RemovableDrives.h"

#include "store/DataFileFixtures.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A made-up system: /sys/block with removable and fixed disks and their partitions, /dev with a
// label link, and a mount table.
class RemovableDrivesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // sda is fixed. sdb and mmcblk0 are removable with one partition each. sr0 is removable
        // with no partition and is never mounted.
        disk("sda", "0\n", {"sda1"});
        disk("sdb", "1\n", {"sdb1"});
        disk("mmcblk0", "1\n", {"mmcblk0p1"});
        disk("sr0", "1\n", {});
        ASSERT_TRUE(QDir().mkpath(root.filePath("dev/disk/by-label")));
        // An empty file so the by-label link below resolves to an existing device.
        WriteFile(root.filePath("dev/sdb1"), "");
        ASSERT_TRUE(QFile::link("../../sdb1", root.filePath("dev/disk/by-label/STICK")));
        mounts = root.filePath("mounts");
        // The mount table holds these entries. The fixed sda1, mounted twice. A proc mount. sdb1
        // with an octal-escaped space. The SD card. A mount made through the label link. The whole
        // sdb disk. A malformed line.
        WriteFile(mounts, "/dev/sda1 / ext4 rw,relatime 0 0\n"
                          "proc /proc proc rw 0 0\n"
                          "/dev/sdb1 /media/ann/USB\\040STICK vfat rw 0 0\n"
                          "/dev/sda1 /home ext4 rw 0 0\n"
                          "/dev/mmcblk0p1 /media/ann/SD vfat rw 0 0\n"
                          "/dev/disk/by-label/STICK /mnt/stick vfat rw 0 0\n"
                          "/dev/sdb /media/whole vfat rw 0 0\n"
                          "broken\n");
    }

    void disk(const QString& name, const QByteArray& removable, const QStringList& partitions)
    {
        const QString folder = root.filePath("sys/block/" + name);
        ASSERT_TRUE(QDir().mkpath(folder));
        WriteFile(folder + "/removable", removable);
        // Gives each disk a subfolder that is not a partition, as a real disk folder has.
        ASSERT_TRUE(QDir().mkpath(folder + "/queue")); // no partition: no "partition" file
        for (const QString& partition : partitions) {
            ASSERT_TRUE(QDir().mkpath(folder + "/" + partition));
            WriteFile(folder + "/" + partition + "/partition", "1\n");
        }
    }

    QTemporaryDir root;
    QString mounts;
};

TEST_F(RemovableDrivesTest, TheFoldersWhereRemovableDisksAreMounted)
{
    // Table order is kept. "\040" is read as a space, the label link counts as sdb1, and the whole
    // disk is listed. The fixed disk, proc and the malformed line are left out.
    EXPECT_EQ(RemovableDrives(root.path(), mounts),
              (QStringList{"/media/ann/USB STICK", "/media/ann/SD", "/mnt/stick", "/media/whole"}));
}

TEST_F(RemovableDrivesTest, NoRemovableDiskNoDrives)
{
    QTemporaryDir empty;
    // A root without /sys/block, or a missing mount table, simply gives no drives.
    EXPECT_TRUE(RemovableDrives(empty.path(), mounts).isEmpty());
    EXPECT_TRUE(RemovableDrives(root.path(), root.filePath("no-mounts")).isEmpty());
}

TEST_F(RemovableDrivesTest, SetDriveFindsTheMountAPathLiesOn)
{
    DriveProbe probe(mounts);
    // The match goes by whole path components. "/media/ann/SDcard" is not under "/media/ann/SD",
    // so it falls back to "/". "/home/ann/x" picks "/home" over "/". An empty path gives an empty
    // drive.
    const std::pair<QString, QString> cases[] = {
        {"/media/ann/USB STICK/Backup/", "/media/ann/USB STICK"},
        {"/media/ann/USB STICK", "/media/ann/USB STICK"},
        {"/media/ann/SDcard", "/"},
        {"/home/ann/x", "/home"},
        {"", ""},
    };
    for (const auto& [value, drive] : cases) {
        probe.SetDrive(value);
        EXPECT_EQ(probe.Drive(), drive) << value.toStdString();
    }
}

TEST(RecordLastErrorTest, RecordsTheCodeAndTheSystemsText)
{
    // A nonzero code is stored with the system's text for it. With 0, errno is taken instead, and
    // when errno is also 0 the text is empty.
    RecordLastError(ENOSPC);
    EXPECT_EQ(LastErrorCode(), ENOSPC);
    EXPECT_EQ(LastErrorText(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
    errno = EACCES;
    RecordLastError(0);
    EXPECT_EQ(LastErrorCode(), EACCES);
    errno = 0;
    RecordLastError(0);
    EXPECT_EQ(LastErrorCode(), 0);
    EXPECT_TRUE(LastErrorText().isEmpty());
}

class DriveProbeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mounts = tables.filePath("mounts");
        // Lists the temporary drive folder as a mount, plus a mount point that does not exist.
        // encodeName keeps a non-ASCII temporary path intact.
        WriteFile(mounts, QFile::encodeName("tmpfs " + drive.path() +
                                            " tmpfs rw 0 0\n/dev/x /nonexistent/mnt vfat rw 0 0\n"));
    }

    QStringList driveFiles() const
    {
        // Hidden and system files are included, so a leftover probe file would be seen even with a
        // dot name.
        return QDir(drive.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir drive;
    QTemporaryDir tables;
    QString mounts;
};

TEST_F(DriveProbeTest, AWritableDriveGoesOnWithoutAskingAndKeepsNoFile)
{
    DriveProbe probe(mounts);
    probe.SetDrive(drive.filePath("Backups"));
    ASSERT_EQ(probe.Drive(), drive.path());
    int calls = 0;
    probe.OnProbeError = [&calls](DriveProbe&, bool&) { ++calls; };
    // A writable drive never calls the handler and leaves the last error at 0.
    EXPECT_EQ(probe.ProbeDrive(), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(LastErrorCode(), 0);
    EXPECT_TRUE(driveFiles().isEmpty());
}

TEST_F(DriveProbeTest, WithoutAHandlerNothingIsProbed)
{
    DriveProbe probe(mounts);
    probe.SetDrive("/nonexistent/mnt");
    // With no handler set, even a missing mount returns 0.
    EXPECT_EQ(probe.ProbeDrive(), 0);
}

TEST_F(DriveProbeTest, AFailedProbeAsksTheHandlerWhichMayRetry)
{
    DriveProbe probe(mounts);
    probe.SetDrive("/nonexistent/mnt/x");
    ASSERT_EQ(probe.Drive(), "/nonexistent/mnt");
    int calls = 0;
    probe.OnProbeError = [&calls](DriveProbe&, bool& retry) {
        ++calls;
        retry = false;
    };
    EXPECT_EQ(probe.ProbeDrive(), 1);
    EXPECT_EQ(calls, 1);
    // The mount folder does not exist, so ENOENT is recorded before the handler is called.
    EXPECT_EQ(LastErrorCode(), ENOENT);
    EXPECT_FALSE(LastErrorText().isEmpty());

    probe.OnProbeError = [](DriveProbe&, bool& retry) { retry = true; };
    // A handler that always asks to retry on a drive that stays missing gets 2.
    EXPECT_EQ(probe.ProbeDrive(), 2);
}

TEST_F(DriveProbeTest, TheProbeReallyWritesSoAFullDriveFails)
{
    DriveProbe probe(mounts);
    probe.SetDrive(drive.path());
    int calls = 0;
    // The handler makes room, as a user asked to would, and asks to go on.
    probe.OnProbeError = [&calls](DriveProbe&, bool& retry) {
        ++calls;
        EXPECT_EQ(LastErrorCode(), EFBIG);
        errno = 0;
        RecordLastError(0);
        retry = true;
    };
    int result = -1;
    {
        // A zero file-size limit makes the probe's write fail with EFBIG. The block ends the limit
        // before the checks that follow, and Active asserts it really took effect.
        FileSizeLimit limit(0);
        ASSERT_TRUE(limit.Active());
        result = probe.ProbeDrive();
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, 0);
    // Even after a failed write, the probe leaves no file on the drive.
    EXPECT_TRUE(driveFiles().isEmpty());
}

} // namespace
