/*
 * Creates, guards and renames the copy a restore writes beside a data file, and clears copies that
 * killed restores left behind. The constructor picks a random name, creates it exclusively with
 * owner-only permissions and takes an exclusive flock on it. It tries another name when one is
 * taken or vanished before the lock. The caller writes through Descriptor(); PutInPlace then
 * checks size and identity before renaming. The destructor removes an unplaced copy only while its
 * name still leads to it.
 */
#include "store/RestoreCopy.h"

#include "store/DataFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kEnding = QStringLiteral(".quillaby-restore");
// 16 hex digits hold any 64-bit value, so every own part has the same length.
constexpr int kOwnDigits = 16;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// fileName, cut at a character so that it and `rest` make no more than a folder allows.
QString cutToFit(const QString& fileName, const QString& rest)
{
    QString name = fileName;
    const qsizetype restBytes = QFile::encodeName(rest).size();
    // NAME_MAX limits bytes, so encoded sizes are compared; a low surrogate is chopped with its
    // high half so no pair is split. With NAME_MAX 255 and a 34-byte rest, the name is cut to at
    // most 221 bytes.
    while (!name.isEmpty() && QFile::encodeName(name).size() + restBytes > NAME_MAX)
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
    return name;
}

QString ownPart(quint64 own)
{
    // Zero-padded lower-case hex: own 255 gives "00000000000000ff".
    return QStringLiteral("%1").arg(own, kOwnDigits, 16, QLatin1Char('0'));
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

QString RestoreCopy::NameFor(const QString& fileName, quint64 own)
{
    const QString rest = QLatin1Char('.') + ownPart(own) + kEnding;
    return cutToFit(fileName, rest) + rest;
}

bool RestoreCopy::IsCopyOf(const QString& fileName, const QString& name)
{
    // The older single name, cut only for the bare ending.
    if (name == cutToFit(fileName, kEnding) + kEnding)
        return true;
    // Every own part is 16 digits, so ownPart(0) yields the same cut as any other value.
    const QString stem = cutToFit(fileName, QLatin1Char('.') + ownPart(0) + kEnding) + QLatin1Char('.');
    if (name.size() != stem.size() + kOwnDigits + kEnding.size() || !name.startsWith(stem) ||
        !name.endsWith(kEnding))
        return false;
    // Only the lower-case digits ownPart writes are accepted.
    for (const QChar c : name.mid(stem.size(), kOwnDigits))
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

void RestoreCopy::ClearLeftovers(int folder, const QString& fileName)
{
    // A description of its own, so that reading the folder moves no offset the caller shares.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    // Names are gathered first and removed only after the listing is closed.
    QList<QByteArray> copies;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (IsCopyOf(fileName, QFile::decodeName(name)))
            copies.append(name);
    }
    ::closedir(dir);
    for (const QByteArray& copy : copies)
        DataFile::ClearLeftover(folder, copy);
}

RestoreCopy::RestoreCopy(int folder, const QString& fileName) : m_folder(folder), m_fileName(fileName)
{
    // At most 100 random names are tried before giving up.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_name = NameFor(fileName, QRandomGenerator::global()->generate64());
        m_nativeName = QFile::encodeName(m_name);
        // Owner-only from the first byte: the copy holds every password of the collection.
        const int fd = ::openat(folder, m_nativeName.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // A taken name is no error here, only a reason to draw another.
            if (errno == EEXIST)
                continue;
            m_error = QStringLiteral("the file cannot be created: %1").arg(systemError(errno));
            return;
        }
        int locked = 0;
        // flock is retried when a signal interrupts it.
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            m_error = QStringLiteral("the file cannot be locked: %1").arg(systemError(errno));
            ::unlinkat(folder, m_nativeName.constData(), 0);
            ::close(fd);
            return;
        }
        m_fd = fd;
        // Between its making and its lock, an instance opening the data file may have taken the
        // empty copy for a leftover and removed it: then another name is taken.
        if (StillHere())
            return;
        ::close(fd);
        m_fd = -1;
    }
    m_error = QStringLiteral("no name of its own could be found for the file beside it");
}

RestoreCopy::~RestoreCopy()
{
    // A copy that never became valid has nothing open or to remove.
    if (m_fd < 0)
        return;
    if (!m_placed && StillHere())
        ::unlinkat(m_folder, m_nativeName.constData(), 0);
    ::close(m_fd);
}

bool RestoreCopy::StillHere() const
{
    struct stat there
    {
    };
    struct stat open
    {
    };
    // A link placed at the name does not count, since the name itself must be the open file (same
    // device and inode).
    return ::fstatat(m_folder, m_nativeName.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(m_fd, &open) == 0 && sameFile(there, open);
}

bool RestoreCopy::PutInPlace(qint64 expectedSize, QString* reason)
{
    struct stat open
    {
    };
    // A short write or a truncation by someone else shows as a size other than expected.
    if (::fstat(m_fd, &open) != 0 || open.st_size != expectedSize) {
        *reason =
            QStringLiteral("the file written beside it does not hold the %1 bytes written").arg(expectedSize);
        return false;
    }
    if (!StillHere()) {
        *reason = QStringLiteral("the file written beside it, \"%1\", was removed or replaced meanwhile")
                      .arg(m_name);
        return false;
    }
    // renameat within one folder replaces the data file's name in a single step.
    if (::renameat(m_folder, m_nativeName.constData(), m_folder, QFile::encodeName(m_fileName).constData()) !=
        0) {
        *reason = QStringLiteral("the file cannot replace the old one: %1").arg(systemError(errno));
        return false;
    }
    // Keeps the destructor from unlinking whatever now bears the copy's name.
    m_placed = true;
    return true;
}
