// Removable drives as this system shows them: the block devices the kernel marks removable
// (/sys/block/*/removable) and the places where they or their partitions are mounted. The
// system root is a parameter, so that tests give a made-up /sys and mount table.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

struct MountPoint
{
    QString device;
    QString folder;
};

// The mount table's lines: device and folder, with the table's octal escapes ("\040" for a
// blank) undone.
QVector<MountPoint> ReadMountTable(const QString& mountsFile);

// The folders where removable drives are mounted, in the mount table's order.
QStringList RemovableDrives(const QString& systemRoot = QStringLiteral("/"),
                            const QString& mountsFile = QStringLiteral("/proc/self/mounts"));

// The last error of a drive probe, shared by every probe, as the system tells it.
int LastErrorCode();
QString LastErrorText();
// Records code (0: the calling thread's errno) and its text (empty for 0).
void RecordLastError(int code);

// Whether a drive can be written, found by really writing to it.
class DriveProbe
{
public:
    explicit DriveProbe(const QString& mountsFile = QStringLiteral("/proc/self/mounts"));

    // The drive that holds value: the folder of the mount the path lies on (the longest mount
    // folder it starts with). Empty value, empty drive.
    void SetDrive(const QString& value);
    const QString& Drive() const { return m_drive; }

    // Called when the probe fails; setting retry asks for another probe.
    std::function<void(DriveProbe& sender, bool& retry)> OnProbeError;

    // Creates a file of its own on the drive, writes a byte to it, flushes it and removes it.
    // 0 when that worked or no OnProbeError is set; otherwise OnProbeError is called: 1 when it
    // did not ask to retry, else 2 while the error remains (0 once it is gone).
    int ProbeDrive();

private:
    QString m_mountsFile;
    QString m_drive;
};
