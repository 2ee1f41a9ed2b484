#include "tools/transfer/RestoreArchive.h"

#include "platform/AtomicFile.h"
#include "store/RestoreCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes a file descriptor when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// The folders and the file name of a member below the target folder; false with the reason
// when the name reaches outside it.
bool memberParts(const QString& member, QStringList& folders, QString& fileName, QString& reason)
{
    if (member.startsWith(QLatin1Char('/')) || member.startsWith(QLatin1Char('\\')) ||
        (member.size() >= 2 && member.at(1) == QLatin1Char(':'))) {
        reason = QStringLiteral("an absolute path");
        return false;
    }
    QStringList parts;
    for (const QString& part :
         member.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("..")) {
            reason = QStringLiteral("a path leading out of the folder (\"..\")");
            return false;
        }
        if (part != QStringLiteral("."))
            parts.append(part);
    }
    if (parts.isEmpty()) {
        reason = QStringLiteral("no file name");
        return false;
    }
    fileName = parts.takeLast();
    folders = parts;
    return true;
}

// The kind of file the member was on the system that packed it, where the archive tells it.
bool isRegularMember(zip_t* archive, zip_uint64_t index, QString& reason)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 ||
        system != ZIP_OPSYS_UNIX)
        return true;
    const mode_t mode = attributes >> 16;
    if (S_ISLNK(mode)) {
        reason = QStringLiteral("a symbolic link");
        return false;
    }
    if ((mode & S_IFMT) != 0 && !S_ISREG(mode)) {
        reason = QStringLiteral("not a regular file");
        return false;
    }
    return true;
}

// Opens (making them where missing) the member's folders below the target, never following a
// link; -1 with the reason when that cannot be done.
int openFolders(int target, const QStringList& folders, QString& reason)
{
    Descriptor current(::dup(target));
    for (const QString& folder : folders) {
        const QByteArray name = QFile::encodeName(folder);
        if (::mkdirat(current.get(), name.constData(), 0777) != 0 && errno != EEXIST) {
            reason = QStringLiteral("the folder \"%1\" cannot be made: %2").arg(folder, systemError(errno));
            return -1;
        }
        const int next =
            ::openat(current.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            reason = errno == ELOOP || errno == ENOTDIR
                         ? QStringLiteral("\"%1\" is a symbolic link or no folder").arg(folder)
                         : QStringLiteral("the folder \"%1\" cannot be opened: %2")
                               .arg(folder, systemError(errno));
            return -1;
        }
        current.reset(next);
    }
    return current.release();
}

// A name in a folder, the folder told by what it is on disk, so that two paths to one folder
// (through a link among others) give one name.
struct NameInFolder
{
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray name;
    bool operator==(const NameInFolder&) const = default;
};

// The names the window reads the open data file through: its path's own, and that of each link on
// the way to the file. A restore that replaces any one of them replaces what the window reads; one
// that replaces another name of the file (a second hard link) leaves it as it is.
QVector<NameInFolder> namesOfOpenFile(const QString& path)
{
    QVector<NameInFolder> names;
    if (path.isEmpty())
        return names;
    for (const QString& step : LinkChain(path)) {
        const QFileInfo info(step);
        struct stat folder;
        if (::stat(QFile::encodeName(info.path()).constData(), &folder) == 0)
            names.append({folder.st_dev, folder.st_ino, QFile::encodeName(info.fileName())});
    }
    return names;
}

// Writes the member to a copy of its own in folder and renames that copy over fileName; false
// with the reason. What the member unpacks to must be exactly the size the archive declares for
// it, so that a lying archive cannot write more than was checked before.
bool extract(zip_t* archive, zip_uint64_t index, qint64 declared, int folder, const QString& fileName,
             const struct stat* existing, qint64& written, qint64 total,
             const RestoreArchive::Progress& progress, bool& cancelled, QString& reason)
{
    // What a restore killed midway left is cleared here too, and when the data file is opened;
    // the copy of a restore still running, in this instance or another, is left to it.
    RestoreCopy::ClearLeftovers(folder, fileName);
    RestoreCopy copy(folder, fileName);
    if (!copy.Valid()) {
        reason = copy.Error();
        return false;
    }
    zip_file_t* member = zip_fopen_index(archive, index, 0);
    if (!member) {
        reason = QString::fromLocal8Bit(zip_strerror(archive));
        return false;
    }
    const int fd = copy.Descriptor();
    bool ok = true;
    qint64 unpacked = 0;
    char buffer[65536];
    for (;;) {
        const zip_int64_t got = zip_fread(member, buffer, sizeof buffer);
        if (got < 0) {
            // A damaged member (its checksum among others) shows here.
            reason = QString::fromLocal8Bit(zip_file_strerror(member));
            ok = false;
            break;
        }
        if (got == 0)
            break;
        unpacked += got;
        if (unpacked > declared) {
            reason =
                QStringLiteral("it unpacks to more than the %1 bytes the archive declares").arg(declared);
            ok = false;
            break;
        }
        for (zip_int64_t done = 0; done < got;) {
            const ssize_t put = ::write(fd, buffer + done, static_cast<size_t>(got - done));
            if (put <= 0) {
                reason = QStringLiteral("the file cannot be written: %1")
                             .arg(systemError(put < 0 ? errno : ENOSPC));
                ok = false;
                break;
            }
            done += put;
        }
        if (!ok)
            break;
        written += got;
        if (progress && !progress(written, total)) {
            cancelled = true;
            reason = QStringLiteral("the restore was cancelled");
            ok = false;
            break;
        }
    }
    zip_fclose(member);
    if (ok && unpacked != declared) {
        reason = QStringLiteral("it unpacks to %1 bytes, not the %2 the archive declares")
                     .arg(unpacked)
                     .arg(declared);
        ok = false;
    }
    if (ok && existing && ::fchmod(fd, existing->st_mode & 07777) != 0) {
        reason = QStringLiteral("the file's permissions cannot be kept: %1").arg(systemError(errno));
        ok = false;
    }
    if (ok && ::fsync(fd) != 0) {
        reason = QStringLiteral("the file cannot be flushed: %1").arg(systemError(errno));
        ok = false;
    }
    // The copy goes with `copy` unless it is in place.
    return ok && copy.PutInPlace(declared, &reason);
}

// What the archive's data files declare before anything is unpacked; an empty reason when the
// archive may be restored.
struct Census
{
    qint64 members = 0;
    qint64 unpacked = 0;
    qint64 packed = 0;
};

QString MB(qint64 bytes)
{
    return QString::number(static_cast<double>(bytes) / (1 << 20), 'f', 1) + QStringLiteral(" MB");
}

QString refusal(zip_t* archive, const QString& archivePath, Census& census)
{
    census.members = zip_get_num_entries(archive, 0);
    if (census.members > RestoreArchive::MaxMembers)
        return QStringLiteral("The archive \"%1\" holds %2 members, more than the %3 a backup of data files "
                              "ever holds; nothing was restored.")
            .arg(archivePath)
            .arg(census.members)
            .arg(RestoreArchive::MaxMembers);
    for (zip_int64_t i = 0; i < census.members; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !stat.name)
            continue;
        const QString name = QString::fromUtf8(stat.name);
        if (name.endsWith(QLatin1Char('/')) || !RestoreArchive::IsDataFileName(name))
            continue;
        if (!(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE))
            return QStringLiteral(
                       "The archive \"%1\" does not declare the size of \"%2\"; nothing was restored.")
                .arg(archivePath, name);
        // Sizes beyond any sane archive end the sums before they could overflow.
        census.unpacked +=
            static_cast<qint64>(std::min<zip_uint64_t>(stat.size, RestoreArchive::UnpackedCap + 1));
        census.packed +=
            static_cast<qint64>(std::min<zip_uint64_t>(stat.comp_size, RestoreArchive::UnpackedCap + 1));
        if (census.unpacked > RestoreArchive::UnpackedCap || census.packed > RestoreArchive::UnpackedCap)
            break;
    }
    const qint64 archiveSize = QFileInfo(archivePath).size();
    // Members of their own each take their own bytes; more packed bytes than the archive has means
    // members share them, which only an archive built to unpack to far more than it holds does.
    if (census.packed > archiveSize)
        return QStringLiteral(
                   "The data files in the archive \"%1\" overlap one another inside it, as only an "
                   "archive made to fill the disk has them; nothing was restored.")
            .arg(archivePath);
    const qint64 limit =
        std::min(RestoreArchive::UnpackedCap,
                 std::max(RestoreArchive::UnpackedFloor, archiveSize * RestoreArchive::MaxPackingRatio));
    if (census.unpacked > limit)
        return QStringLiteral(
                   "The data files in the archive \"%1\" would unpack to more than %2, far more than "
                   "an archive of %3 holds; nothing was restored.")
            .arg(archivePath, MB(limit), MB(archiveSize));
    return {};
}

// Which members were refused and why, beside what became of the others; empty when none was.
QString refusedReport(const QVector<MemberReport>& members)
{
    QStringList refused;
    QStringList restored;
    for (const MemberReport& m : members) {
        if (m.outcome == MemberOutcome::Refused)
            refused.append(QStringLiteral("\"%1\" (%2)").arg(m.member, m.reason));
        else if (m.outcome == MemberOutcome::Restored)
            restored.append(QStringLiteral("\"%1\"").arg(m.path));
    }
    if (refused.isEmpty())
        return {};
    return QStringLiteral("These data files were not restored: %1. ")
               .arg(refused.join(QStringLiteral(", "))) +
           (restored.isEmpty()
                ? QStringLiteral("The files already there were kept.")
                : QStringLiteral("The others were restored: %1.").arg(restored.join(QStringLiteral(", "))));
}

} // namespace

bool RestoreArchive::IsDataFileName(const QString& member)
{
    return member.endsWith(QStringLiteral(".qvkx"), Qt::CaseInsensitive);
}

RestoreResult RestoreArchive::Restore(const QString& archivePath, const QString& targetFolder,
                                      const QString& openDataFile, const AskOverwrite& ask,
                                      const Progress& progress)
{
    RestoreResult result;
    if (archivePath.isEmpty()) {
        result.message = QStringLiteral("Please enter a filename");
        return result;
    }
    if (targetFolder.isEmpty()) {
        result.message = QStringLiteral("Please enter a Directory Name");
        return result;
    }
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        result.message = QStringLiteral("The archive \"%1\" cannot be read: %2")
                             .arg(archivePath, QString::fromLocal8Bit(zip_error_strerror(&error)));
        zip_error_fini(&error);
        return result;
    }
    Census census;
    result.message = refusal(archive, archivePath, census);
    if (!result.message.isEmpty()) {
        zip_discard(archive);
        return result;
    }
    const Descriptor target(
        ::open(QFile::encodeName(targetFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (target.get() < 0) {
        result.message =
            QStringLiteral("The folder \"%1\" cannot be opened: %2").arg(targetFolder, systemError(errno));
        zip_discard(archive);
        return result;
    }
    const QVector<NameInFolder> openNames = namesOfOpenFile(openDataFile);

    bool yesToAll = false;
    bool noToAll = false;
    bool sawDataFile = false;
    bool failed = false;
    qint64 written = 0;
    for (zip_int64_t i = 0; i < census.members && !failed; ++i) {
        const char* rawName = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!rawName)
            continue;
        const QString name = QString::fromUtf8(rawName);
        if (name.endsWith(QLatin1Char('/')) || !IsDataFileName(name))
            continue;
        sawDataFile = true;
        MemberReport report;
        report.member = name;
        QStringList folders;
        QString fileName;
        if (!memberParts(name, folders, fileName, report.reason) ||
            !isRegularMember(archive, static_cast<zip_uint64_t>(i), report.reason)) {
            result.members.append(report);
            continue;
        }
        report.path = QDir(targetFolder).filePath((folders + QStringList{fileName}).join(QLatin1Char('/')));
        const Descriptor folder(openFolders(target.get(), folders, report.reason));
        if (folder.get() < 0) {
            result.members.append(report);
            continue;
        }
        struct stat existing;
        const bool exists = ::fstatat(folder.get(), QFile::encodeName(fileName).constData(), &existing,
                                      AT_SYMLINK_NOFOLLOW) == 0;
        struct stat folderStatus;
        const bool isOpen = ::fstat(folder.get(), &folderStatus) == 0 &&
                            openNames.contains(NameInFolder{folderStatus.st_dev, folderStatus.st_ino,
                                                            QFile::encodeName(fileName)});
        if (exists) {
            if (S_ISDIR(existing.st_mode)) {
                report.reason = QStringLiteral("a folder of that name exists");
                result.members.append(report);
                continue;
            }
            bool replace = yesToAll && !isOpen;
            if (!noToAll && !replace) {
                switch (ask ? ask(report.path, isOpen) : OverwriteAnswer::No) {
                case OverwriteAnswer::Yes:
                    replace = true;
                    break;
                case OverwriteAnswer::YesToAll:
                    replace = true;
                    yesToAll = true;
                    break;
                case OverwriteAnswer::No:
                    break;
                case OverwriteAnswer::NoToAll:
                    noToAll = true;
                    break;
                }
            }
            if (!replace) {
                report.outcome = MemberOutcome::Kept;
                result.members.append(report);
                continue;
            }
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        if (!extract(archive, static_cast<zip_uint64_t>(i), static_cast<qint64>(stat.size), folder.get(),
                     fileName, exists && S_ISREG(existing.st_mode) ? &existing : nullptr, written,
                     census.unpacked, progress, result.cancelled, report.reason)) {
            result.message =
                result.cancelled
                    ? QStringLiteral("The restore was cancelled before \"%1\" was written; the "
                                     "file is as it was.")
                          .arg(report.path)
                    : QStringLiteral("\"%1\" could not be restored: %2").arg(report.path, report.reason);
            result.members.append(report);
            failed = true;
            break;
        }
        report.outcome = MemberOutcome::Restored;
        result.members.append(report);
        if (isOpen)
            result.openDataFileReplaced = true;
    }
    zip_discard(archive);
    if (failed)
        return result;
    if (!sawDataFile) {
        result.message =
            QStringLiteral("The archive \"%1\" holds no data file (*.qvkx); nothing was restored.")
                .arg(archivePath);
        return result;
    }
    const bool anyUsable =
        std::any_of(result.members.begin(), result.members.end(),
                    [](const MemberReport& m) { return m.outcome != MemberOutcome::Refused; });
    if (!anyUsable) {
        QStringList reasons;
        for (const MemberReport& m : result.members)
            reasons.append(QStringLiteral("\"%1\": %2").arg(m.member, m.reason));
        result.message = QStringLiteral("No data file was restored from \"%1\": %2")
                             .arg(archivePath, reasons.join(QStringLiteral("; ")));
        return result;
    }
    result.succeeded = true;
    result.message = refusedReport(result.members);
    return result;
}
