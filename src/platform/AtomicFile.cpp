/*
 * Writes a file's new content to a temporary file beside it, checks every write, flushes it and
 * renames it into place, so the file holds either its old or its new bytes. writeAndPlace carries
 * every public call: it resolves links (Replace only), creates the temporary file, streams pieces
 * through a sink, sets the mode, syncs, closes, and then places the file by rename or exclusive
 * rename. On any failure it removes the temporary file and writes a message to *error.
 */
#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThreadPool>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As the kernel's own limit on links followed in one path.
constexpr int kMaxLinks = 40;

// The message reads, for example, `Cannot replace "/tmp/a": Permission denied`.
QString systemError(const QString& what, const QString& path, int error)
{
    return QStringLiteral("%1 \"%2\": %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error)));
}

void setError(QString* error, const QString& message)
{
    if (error)
        *error = message;
}

// The target of a symbolic link, or nothing when path is no link.
bool readLink(const QByteArray& path, QByteArray* target)
{
    // readlink truncates silently, so a result as long as the buffer may be cut short. The buffer
    // doubles (256, 512, …) until the target fits; a failed readlink, as on a path that is no
    // link, gives false.
    QByteArray buffer(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink(path.constData(), buffer.data(), static_cast<size_t>(buffer.size()));
        if (n < 0)
            return false;
        if (n < buffer.size()) {
            *target = buffer.left(n);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// A file of its own beside target, created here so that nobody else can have made it.
int createTemporary(const QString& target, const AtomicWrite& how, QString* path, int* error)
{
    // Readable too, for a caller that looks at what was written before it replaces the file.
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // The given name is unlinked, then opened with O_EXCL and O_NOFOLLOW, so the open fails rather
    // than reuse a file or follow a link that appears in between.
    if (!how.temporaryPath.isEmpty()) {
        *path = how.temporaryPath;
        const QByteArray native = QFile::encodeName(*path);
        // Whatever a save that never finished left there is of no further use.
        ::unlink(native.constData());
        const int fd = ::open(native.constData(), flags, how.newFileMode);
        *error = errno;
        return fd;
    }
    // A random name of eight hex digits, such as "a.txt.0a3f91c2.tmp", is tried up to 100 times
    // while it is taken. The error of the last attempt is reported.
    for (int attempt = 0; attempt < 100; ++attempt) {
        *path = target + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                       QLatin1Char('0'));
        const int fd = ::open(QFile::encodeName(*path).constData(), flags, how.newFileMode);
        *error = errno;
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAll(int fd, const char* bytes, std::size_t size, const AtomicWrite& how)
{
    std::size_t written = 0;
    // Loops because write may take fewer bytes than asked, and retries on EINTR. A zero result is
    // turned into EIO so that the caller always finds a meaningful errno.
    while (written < size) {
        const void* data = bytes + written;
        const std::size_t left = size - written;
        const ssize_t n = how.write ? how.write(fd, data, left) : ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

void syncFolder(const QString& filePath)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(filePath).absolutePath());
    // fsync on the folder makes the rename itself durable. A failure here is ignored, because the
    // file is already in place.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

QStringList LinkChain(const QString& path)
{
    QStringList chain;
    QByteArray current = QFile::encodeName(path);
    // At most kMaxLinks + 1 paths are collected; a longer chain, including a loop, gives an empty
    // list.
    for (int links = 0; links <= kMaxLinks; ++links) {
        chain.append(QFile::decodeName(current));
        QByteArray target;
        if (!readLink(current, &target))
            return chain;
        // A relative target is read from the link's own folder: "/home/u/doc" → "../x" becomes
        // "/home/u/../x".
        if (!target.startsWith('/')) {
            const qsizetype slash = current.lastIndexOf('/');
            target = (slash < 0 ? QByteArray() : current.left(slash + 1)) + target;
        }
        current = target;
    }
    return {};
}

QString ResolveSaveTarget(const QString& path)
{
    const QStringList chain = LinkChain(path);
    return chain.isEmpty() ? QString() : chain.last();
}

namespace {

enum class Placement
{
    Replace,
    // Only where no file, nor a link, is: one that is there, or appears meanwhile, is never touched.
    NewOnly
};

// Puts the temporary file at target in one step; false with errno set when it could not.
bool place(const QByteArray& temporary, const QByteArray& target, Placement placement)
{
    if (placement == Placement::Replace)
        return ::rename(temporary.constData(), target.constData()) == 0;
    // RENAME_NOREPLACE fails with EEXIST when anything, even a dangling link, is at target.
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the exclusive rename: a second name made with link() is exclusive too.
    if (::link(temporary.constData(), target.constData()) != 0)
        return false;
    ::unlink(temporary.constData());
    // The temporary name is gone now, and target holds the only name of the file.
    return true;
}

FileWriteOutcome writeAndPlace(const QString& path, const std::function<bool(const PieceSink&)>& fill,
                               QString* error, const AtomicWrite& how, Placement placement)
{
    constexpr FileWriteOutcome Failed = FileWriteOutcome::Failed;
    // NewOnly keeps the path as given, so a link there counts as taken; lstat below does not
    // follow it.
    const QString target = placement == Placement::Replace ? ResolveSaveTarget(path) : path;
    if (target.isEmpty()) {
        setError(error, systemError(QStringLiteral("Cannot follow the links of"), path, ELOOP));
        return Failed;
    }
    const QByteArray nativeTarget = QFile::encodeName(target);
    struct stat existing
    {
    };
    if (placement == Placement::NewOnly && ::lstat(nativeTarget.constData(), &existing) == 0) {
        setError(error, ReplaceFileQuestion(target));
        return FileWriteOutcome::Exists;
    }

    QString temporary;
    int openError = 0;
    const int fd = createTemporary(target, how, &temporary, &openError);
    if (fd < 0) {
        setError(error,
                 systemError(QStringLiteral("Cannot create the temporary file"), temporary, openError));
        return Failed;
    }
    const QByteArray nativeTemporary = QFile::encodeName(temporary);
    // Nothing of a replacement that did not come about stays behind.
    const auto discard = [&] {
        ::close(fd);
        ::unlink(nativeTemporary.constData());
    };
    const auto fail = [&](const QString& what, const QString& name) {
        // errno is saved first, because discard's close and unlink may change it.
        const int reason = errno;
        discard();
        setError(error, systemError(what, name, reason));
        return Failed;
    };

    // Only Replace looks at an existing file, to take over its mode and possibly release it aside.
    const bool exists = placement == Placement::Replace && ::stat(nativeTarget.constData(), &existing) == 0;
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    const mode_t mode = exists && how.keepExistingMode ? (existing.st_mode & 07777) : how.newFileMode;
    // Each piece's way to the disk starts as soon as it is written, so that the flush at the end
    // waits only for the last of them.
    off_t offset = 0;
    int writeError = 0;
    // After one failed write every later piece is refused, and the first errno is kept for the
    // message.
    const PieceSink sink = [&](const char* data, std::size_t size) {
        if (writeError != 0)
            return false;
        if (!writeAll(fd, data, size, how)) {
            writeError = errno;
            return false;
        }
        ::sync_file_range(fd, offset, static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
        offset += static_cast<off_t>(size);
        return true;
    };
    bool filled = false;
    // If fill throws, the temporary file is removed before the exception continues to the caller.
    try {
        filled = fill(sink);
    } catch (...) {
        discard();
        throw;
    }
    // A failed write is reported even when fill also returned false, because the sink refused the
    // piece.
    if (writeError != 0) {
        errno = writeError;
        return fail(QStringLiteral("Cannot write the temporary file"), temporary);
    }
    if (!filled) {
        discard();
        setError(error, QStringLiteral("The new content of \"%1\" could not be made").arg(target));
        return Failed;
    }
    // A new file with keepExistingMode set keeps the mode from open, reduced by the umask;
    // otherwise the mode is set exactly.
    if ((exists || !how.keepExistingMode) && ::fchmod(fd, mode) != 0)
        return fail(QStringLiteral("Cannot set the permissions of the temporary file"), temporary);
    if (::fsync(fd) != 0)
        return fail(QStringLiteral("Cannot flush the temporary file"), temporary);
    // The written callback sees the flushed file while it is still open, before close and
    // placement.
    if (how.written)
        how.written(fd, offset);
    // An error from close can report a write that failed late, so the file is not placed.
    if (::close(fd) != 0) {
        const int reason = errno;
        ::unlink(nativeTemporary.constData());
        setError(error, systemError(QStringLiteral("Cannot close the temporary file"), temporary, reason));
        return Failed;
    }
    // Held open, the replaced file is not given up by the rename, and the work of that is not
    // waited for here. The open never waits either, should a pipe stand at the path.
    const int replaced =
        how.releaseReplacedAside && exists
            ? ::open(nativeTarget.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
            : -1;
    // The last reference to the replaced file's data is closed on a pool thread, so freeing its
    // blocks does not hold up this call.
    const auto release = [replaced] {
        if (replaced >= 0)
            QThreadPool::globalInstance()->start([replaced] { ::close(replaced); });
    };
    if (!place(nativeTemporary, nativeTarget, placement)) {
        const int reason = errno;
        ::unlink(nativeTemporary.constData());
        release();
        // With NewOnly, a file that appeared while the bytes were written still gives Exists
        // rather than Failed.
        if (placement == Placement::NewOnly && reason == EEXIST) {
            setError(error, ReplaceFileQuestion(target));
            return FileWriteOutcome::Exists;
        }
        setError(error, systemError(placement == Placement::Replace ? QStringLiteral("Cannot replace")
                                                                    : QStringLiteral("Cannot create"),
                                    target, reason));
        return Failed;
    }
    // The folder is synced before the old file is released.
    syncFolder(target);
    release();
    return FileWriteOutcome::Written;
}

} // namespace

bool ReplaceFileAtomicallyInPieces(const QString& path, const std::function<bool(const PieceSink&)>& fill,
                                   QString* error, const AtomicWrite& how)
{
    // Exists cannot occur with Replace, so anything but Written is a failure.
    return writeAndPlace(path, fill, error, how, Placement::Replace) == FileWriteOutcome::Written;
}

bool ReplaceFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                           const AtomicWrite& how)
{
    return ReplaceFileAtomicallyInPieces(
        path,
        [&bytes](const PieceSink& write) {
            return write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        },
        error, how);
}

bool CopyFileAtomically(const QString& source, const QString& target, QString* error, const AtomicWrite& how)
{
    // The whole source is read into memory before the write begins.
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("Cannot read \"%1\": %2").arg(source, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, QStringLiteral("Cannot read \"%1\": %2").arg(source, file.errorString()));
        return false;
    }
    return ReplaceFileAtomically(target, bytes, error, how);
}

FileWriteOutcome WriteFileAsked(const QString& path, const QByteArray& bytes, bool replaceExisting,
                                QString* error, const AtomicWrite& how)
{
    // The check comes before the write, and the write itself then replaces whatever is at path.
    if (!replaceExisting && QFileInfo::exists(path)) {
        setError(error, ReplaceFileQuestion(path));
        return FileWriteOutcome::Exists;
    }
    return ReplaceFileAtomically(path, bytes, error, how) ? FileWriteOutcome::Written
                                                          : FileWriteOutcome::Failed;
}

QString ReplaceFileQuestion(const QString& path)
{
    return QStringLiteral("The file \"%1\" already exists. Do you want to replace it?").arg(path);
}

FileWriteOutcome CreateFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                                      const AtomicWrite& how)
{
    // The NewOnly path leaves a file that is there untouched and reports Exists.
    return writeAndPlace(
        path,
        [&bytes](const PieceSink& write) {
            return write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        },
        error, how, Placement::NewOnly);
}
