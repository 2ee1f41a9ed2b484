#include "tools/transfer/RestoreArchive.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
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

// Writes the member to a new file in folder and renames it over fileName; false with the reason.
bool extract(zip_t* archive, zip_uint64_t index, int folder, const QString& fileName,
             const struct stat* existing, QString& reason)
{
    zip_file_t* member = zip_fopen_index(archive, index, 0);
    if (!member) {
        reason = QString::fromLocal8Bit(zip_strerror(archive));
        return false;
    }
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary =
            QFile::encodeName(QStringLiteral(".%1.%2.tmp")
                                  .arg(fileName.left(40))
                                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        fd = ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        reason = QStringLiteral("the file cannot be created: %1").arg(systemError(errno));
        zip_fclose(member);
        return false;
    }
    bool ok = true;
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
        for (zip_int64_t done = 0; done < got;) {
            const ssize_t written = ::write(fd, buffer + done, static_cast<size_t>(got - done));
            if (written <= 0) {
                reason = QStringLiteral("the file cannot be written: %1")
                             .arg(systemError(written < 0 ? errno : ENOSPC));
                ok = false;
                break;
            }
            done += written;
        }
        if (!ok)
            break;
    }
    zip_fclose(member);
    if (ok && existing && ::fchmod(fd, existing->st_mode & 07777) != 0) {
        reason = QStringLiteral("the file's permissions cannot be kept: %1").arg(systemError(errno));
        ok = false;
    }
    if (ok && ::fsync(fd) != 0) {
        reason = QStringLiteral("the file cannot be flushed: %1").arg(systemError(errno));
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        reason = QStringLiteral("the file cannot be written: %1").arg(systemError(errno));
        ok = false;
    }
    // The rename replaces a link at the name itself, never the file it leads to.
    if (ok &&
        ::renameat(folder, temporary.constData(), folder, QFile::encodeName(fileName).constData()) != 0) {
        reason = QStringLiteral("the file cannot replace the old one: %1").arg(systemError(errno));
        ok = false;
    }
    if (!ok)
        ::unlinkat(folder, temporary.constData(), 0);
    return ok;
}

} // namespace

bool RestoreArchive::IsDataFileName(const QString& member)
{
    return member.endsWith(QStringLiteral(".qvkx"), Qt::CaseInsensitive);
}

RestoreResult RestoreArchive::Restore(const QString& archivePath, const QString& targetFolder,
                                      const QString& openDataFile, const AskOverwrite& ask)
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
    const Descriptor target(
        ::open(QFile::encodeName(targetFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (target.get() < 0) {
        result.message =
            QStringLiteral("The folder \"%1\" cannot be opened: %2").arg(targetFolder, systemError(errno));
        zip_discard(archive);
        return result;
    }
    struct stat openFile;
    const bool haveOpen =
        !openDataFile.isEmpty() && ::stat(QFile::encodeName(openDataFile).constData(), &openFile) == 0;

    bool yesToAll = false;
    bool noToAll = false;
    bool sawDataFile = false;
    bool failed = false;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count && !failed; ++i) {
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
        bool isOpen = false;
        if (exists) {
            if (S_ISDIR(existing.st_mode)) {
                report.reason = QStringLiteral("a folder of that name exists");
                result.members.append(report);
                continue;
            }
            isOpen = haveOpen && existing.st_dev == openFile.st_dev && existing.st_ino == openFile.st_ino;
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
        if (!extract(archive, static_cast<zip_uint64_t>(i), folder.get(), fileName,
                     exists && S_ISREG(existing.st_mode) ? &existing : nullptr, report.reason)) {
            result.message =
                QStringLiteral("\"%1\" could not be restored: %2").arg(report.path, report.reason);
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
    return result;
}
