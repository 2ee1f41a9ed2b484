/*
 * Two scoped ways to make writes fail as on a full disk. SmallTmpfs mounts a size-capped tmpfs in
 * a mount namespace of the process's own and can fill it. FileSizeLimit lowers the process's soft
 * file-size limit while ignoring SIGXFSZ. Each undoes its change in its destructor and keeps a
 * flag saying whether the change took, so a test can skip where the system refuses.
 */
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

SmallTmpfs::SmallTmpfs(const QString& folder, int kilobytes) : m_folder(folder)
{
    QDir().mkpath(folder);
    // A namespace of our own keeps the mount away from the rest of the machine.
    if (::unshare(CLONE_NEWNS) != 0) {
        m_refusal = QStringLiteral("unshare: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // Recursive private propagation, so the tmpfs mounted next does not spread back to the
    // namespace the process came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        m_refusal = QStringLiteral("mount --make-rprivate: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_refusal = QStringLiteral("mount tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

SmallTmpfs::~SmallTmpfs()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool SmallTmpfs::Fill()
{
    const QByteArray path = QFile::encodeName(m_folder + "/filler");
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    int error = 0;
    // Block by block, then byte by byte into the last partial block.
    for (qsizetype size : {block.size(), qsizetype(1)}) {
        for (;;) {
            // Each pass writes until a write fails, and the error kept is the one from the
            // byte-sized pass, so ENOSPC means not even one more byte fit.
            if (::write(fd, block.constData(), static_cast<size_t>(size)) < 0) {
                error = errno;
                break;
            }
        }
    }
    ::fsync(fd);
    ::close(fd);
    return error == ENOSPC;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    if (::getrlimit(RLIMIT_FSIZE, &m_previous) != 0)
        return;
    // Ignored, so a write past the limit fails with EFBIG instead of the signal ending the
    // process.
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = m_previous;
    // Only the soft limit is lowered and the hard limit stays as it was, so the destructor can put
    // the previous value back.
    limit.rlim_cur = bytes;
    m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (m_active)
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler ? m_previousHandler : SIG_DFL);
}

} // namespace testsupport
