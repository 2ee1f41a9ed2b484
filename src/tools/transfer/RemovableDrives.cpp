/*
 * Finds the mount folders of removable drives: the disks under sys/block below a given root that
 * the kernel flags removable, with their partitions, are matched against the mount table's devices
 * after device links are resolved. DriveProbe picks the mount that holds a path and tests it by
 * writing a temporary file there. A probe's result goes into one error code and text for the whole
 * file; RecordLastError sets them, LastErrorCode and LastErrorText read them, and the OnProbeError
 * handler sees them before it decides whether to retry.
 */
#include "tools/transfer/RemovableDrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One code and text for the whole program, replaced by each RecordLastError.
int g_lastErrorCode = 0;
QString g_lastErrorText;

QString unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape needs the backslash plus three characters: "a\040b" gives "a b". A backslash
        // not followed by three octal digits is kept as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    // The unescaped bytes are decoded as a local file name.
    return QFile::decodeName(out);
}

QString readFirstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing or unreadable file gives an empty string, so that disk counts as not removable.
    return QString::fromLatin1(file.readLine()).trimmed();
}

// The kernel names of a removable disk and of its partitions.
QStringList diskAndPartitions(const QDir& disk)
{
    QStringList names{disk.dirName()};
    // A child folder is taken as a partition only when it holds a "partition" entry; for example,
    // sdb/sdb1/partition adds sdb1.
    for (const QString& child : disk.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (QFileInfo::exists(disk.filePath(child + QStringLiteral("/partition"))))
            names.append(child);
    }
    return names;
}

// The kernel name of a mounted device path: its last part, after following the links that
// /dev/disk/by-* and /dev/mapper hold below the system root.
QString kernelName(const QString& systemRoot, const QString& device)
{
    // Devices outside /dev, such as tmpfs or proc, give an empty name, which never matches a
    // disk's folder name.
    if (!device.startsWith(QStringLiteral("/dev/")))
        return {};
    // Dropping the leading slash joins the device below the system root: with root "/tmp/t",
    // "/dev/sdb1" becomes "/tmp/t/dev/sdb1".
    const QFileInfo info(QDir(systemRoot).filePath(device.mid(1)));
    // canonicalFilePath follows every link and is empty when the target is missing; in that case
    // the device's own last part is used.
    const QString resolved = info.isSymLink() ? info.canonicalFilePath() : info.filePath();
    return QFileInfo(resolved.isEmpty() ? device : resolved).fileName();
}

// Creates a file of its own in folder, writes a byte, flushes and removes it; the error number of
// the first step that failed, or 0.
int writeProbe(const QString& folder)
{
    // mkstemp replaces the trailing XXXXXX in the buffer and creates the file exclusively, so the
    // later unlink removes exactly this file.
    QByteArray name = QFile::encodeName(QDir(folder).filePath(QStringLiteral("~STXXXXXX")));
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return errno;
    int error = 0;
    const char byte = 0;
    const ssize_t written = ::write(fd, &byte, 1);
    // A write that returns 0 bytes without an error is counted as a full disk.
    if (written != 1)
        error = written < 0 ? errno : ENOSPC;
    else if (::fsync(fd) != 0)
        error = errno;
    // A close error is recorded only if no earlier step failed; the file is removed whatever
    // happened.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    ::unlink(name.constData());
    return error;
}

} // namespace

QVector<MountPoint> ReadMountTable(const QString& mountsFile)
{
    QVector<MountPoint> mounts;
    QFile file(mountsFile);
    if (!file.open(QIODevice::ReadOnly))
        return mounts;
    // /proc files report no size; read them line by line to their end.
    while (!file.atEnd()) {
        // simplified() collapses runs of whitespace, so single spaces separate the fields; blanks
        // inside a field are still escaped at this point.
        const QList<QByteArray> fields = file.readLine().simplified().split(' ');
        // Lines with fewer than two fields, such as an empty last line, are skipped.
        if (fields.size() < 2)
            continue;
        mounts.append({unescapeMountField(fields[0]), unescapeMountField(fields[1])});
    }
    return mounts;
}

QStringList RemovableDrives(const QString& systemRoot, const QString& mountsFile)
{
    const QDir blocks(QDir(systemRoot).filePath(QStringLiteral("sys/block")));
    QStringList removable;
    for (const QString& disk : blocks.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // Only an exact "1", after trimming, marks a disk as removable.
        if (readFirstLine(blocks.filePath(disk + QStringLiteral("/removable"))) == QStringLiteral("1"))
            removable += diskAndPartitions(QDir(blocks.filePath(disk)));
    }
    QStringList folders;
    for (const MountPoint& mount : ReadMountTable(mountsFile)) {
        // A folder mounted twice is listed once, at its first place.
        if (removable.contains(kernelName(systemRoot, mount.device)) && !folders.contains(mount.folder))
            folders.append(mount.folder);
    }
    return folders;
}

int LastErrorCode()
{
    return g_lastErrorCode;
}

QString LastErrorText()
{
    return g_lastErrorText;
}

void RecordLastError(int code)
{
    // With code 0, the current errno is taken; if that is also 0, the text stays empty.
    if (code == 0)
        code = errno;
    g_lastErrorCode = code;
    g_lastErrorText = code != 0 ? QString::fromLocal8Bit(std::strerror(code)) : QString();
}

DriveProbe::DriveProbe(const QString& mountsFile) : m_mountsFile(mountsFile) {}

void DriveProbe::SetDrive(const QString& value)
{
    m_drive.clear();
    if (value.isEmpty())
        return;
    // A relative value is resolved against the current folder before it is compared.
    const QString path = QDir::cleanPath(QDir(value).absolutePath());
    for (const MountPoint& mount : ReadMountTable(m_mountsFile)) {
        const QString folder = QDir::cleanPath(mount.folder);
        // "/" holds every path; the added "/" stops "/media/usb" from matching "/media/usb2/x".
        const bool below =
            path == folder || folder == QStringLiteral("/") || path.startsWith(folder + QLatin1Char('/'));
        // The longest folder wins: for /media/usb/a, with mounts / and /media/usb, the drive is
        // /media/usb. Among equal lengths, the first mount is kept.
        if (below && folder.size() > m_drive.size())
            m_drive = folder;
    }
}

int DriveProbe::ProbeDrive()
{
    // Without a handler, nothing is written to the drive.
    if (!OnProbeError)
        return 0;
    // A path on no known mount is reported as ENOENT.
    const int code = m_drive.isEmpty() ? ENOENT : writeProbe(m_drive);
    // errno is set so that RecordLastError(0) records this code, or 0 when the probe worked.
    errno = code;
    RecordLastError(0);
    if (LastErrorCode() == 0)
        return 0;
    bool retry = false;
    OnProbeError(*this, retry);
    if (!retry)
        return 1;
    // No second probe is run here; the result is 2 when a nonzero error is still recorded after
    // the handler returns.
    return LastErrorCode() != 0 ? 2 : 0;
}
