#include "platform/RegularFileRead.h"

#include <QFile>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 FirstRoom = 64 * 1024;

RegularFileRead failed(int error, RegularFileRead::Outcome outcome = RegularFileRead::Outcome::Failed)
{
    RegularFileRead result;
    result.outcome = outcome;
    result.why = qt_error_string(error);
    return result;
}

RegularFileRead notAFile(mode_t mode)
{
    RegularFileRead result;
    result.outcome = RegularFileRead::Outcome::NotAFile;
    if (S_ISFIFO(mode))
        result.why = QStringLiteral("it is a named pipe, not a file");
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        result.why = QStringLiteral("it is a device, not a file");
    else if (S_ISDIR(mode))
        result.why = QStringLiteral("it is a folder, not a file");
    else if (S_ISSOCK(mode))
        result.why = QStringLiteral("it is a socket, not a file");
    else
        result.why = QStringLiteral("it is not a file");
    return result;
}

RegularFileRead tooLarge()
{
    RegularFileRead result;
    result.outcome = RegularFileRead::Outcome::TooLarge;
    return result;
}

} // namespace

RegularFileRead ReadRegularFile(const QString& path, qint64 mostBytes)
{
    const QByteArray native = QFile::encodeName(path);
    // Looked at before it is opened: opening a pipe waits for a writer, and opening a device may
    // already do something (a tape drive rewinds).
    struct stat named
    {
    };
    if (::stat(native.constData(), &named) != 0)
        return failed(errno, RegularFileRead::Outcome::Missing);
    if (!S_ISREG(named.st_mode))
        return notAFile(named.st_mode);
    // Whatever was put in the file's place since is opened without waiting, and looked at again.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat opened
    {
    };
    if (::fstat(fd, &opened) != 0)
        return failed(errno);
    if (!S_ISREG(opened.st_mode))
        return notAFile(opened.st_mode);
    if (opened.st_size > mostBytes)
        return tooLarge();

    // Room for the size it was measured at and one byte more, which shows a file that holds more;
    // the room grows from there, never past one byte beyond the bound.
    const qint64 most = std::max<qint64>(mostBytes, 0) + 1;
    QByteArray bytes(
        qsizetype(std::min(most, std::max<qint64>(opened.st_size + 1, std::min(most, FirstRoom)))),
        Qt::Uninitialized);
    qint64 have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have >= most)
                return tooLarge();
            bytes.resize(qsizetype(std::min(most, have * 2)));
        }
        const ssize_t got = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return failed(errno, RegularFileRead::Outcome::Unreadable);
        }
        if (got == 0)
            break;
        have += got;
    }
    bytes.truncate(qsizetype(have));
    RegularFileRead result;
    result.outcome = RegularFileRead::Outcome::Read;
    result.bytes = std::move(bytes);
    return result;
}
