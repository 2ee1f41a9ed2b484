#include "store/DataFile.h"

#include "cipher/DECUtil.h"
#include "cipher/DataFileCipher.h"
#include "store/StoreError.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kPlainMagic("\xFE\xFF\x00\x3C", 4);
const QByteArray kCipherMagic("QV10", 4);

// A stream over a QByteArray, for the cipher library's stream coding.
class ByteArrayStream : public dec::TDECStream
{
public:
    explicit ByteArrayStream(QByteArray& bytes) : m_bytes(bytes) {}
    std::int64_t Position() const override { return m_position; }
    void Seek(std::int64_t position) override { m_position = position; }
    std::int64_t Size() const override { return m_bytes.size(); }
    std::int64_t Read(void* buffer, std::int64_t count) override
    {
        const std::int64_t n = std::max<std::int64_t>(0, std::min(count, Size() - m_position));
        std::memcpy(buffer, m_bytes.constData() + m_position, static_cast<std::size_t>(n));
        m_position += n;
        return n;
    }
    void Write(const void* buffer, std::int64_t count) override
    {
        if (m_position + count > Size())
            m_bytes.resize(static_cast<qsizetype>(m_position + count));
        std::memcpy(m_bytes.data() + m_position, buffer, static_cast<std::size_t>(count));
        m_position += count;
    }

private:
    QByteArray& m_bytes;
    std::int64_t m_position = 0;
};

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        dec::SecureFill(bytes.data(), static_cast<std::size_t>(bytes.size()), 0);
    bytes.clear();
}

QString systemError(const QString& what, const QString& path)
{
    return QStringLiteral("%1 \"%2\": %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Writes all bytes to a new file and forces them to the disk.
void writeDurably(const QString& path, const QByteArray& bytes, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        throw StoreError(systemError(QStringLiteral("Cannot create the temporary file"), path));
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString message = systemError(QStringLiteral("Cannot write the temporary file"), path);
            ::close(fd);
            throw StoreError(message);
        }
        written += n;
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        const QString message = systemError(QStringLiteral("Cannot flush the temporary file"), path);
        ::close(fd);
        throw StoreError(message);
    }
    if (::close(fd) != 0)
        throw StoreError(systemError(QStringLiteral("Cannot close the temporary file"), path));
}

void syncFolder(const QString& filePath)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

const QByteArray& DataFile::Header()
{
    static const QByteArray header("QV10, Quillaby v1.0 Data File \r\n\x1A", kHeaderLength);
    return header;
}

DataFile::DataFile(DataFileStatus* status)
    : m_status(status), m_keyPhrase(QString::fromLatin1(dec::kDefaultDataFileKeyPhrase))
{
}

void DataFile::SetPath(const QString& path)
{
    if (path != m_path)
        m_damaged = false;
    m_path = path;
}

QString DataFile::TemporaryPath() const
{
    const QFileInfo info(m_path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString folder = m_path.left(m_path.size() - name.size());
    return folder + stem + QStringLiteral(".qvkz");
}

bool DataFile::IsReadOnly() const
{
    // The owner's write bit, not access(): the superuser may write anywhere, but a file the user
    // marked read-only must still be left alone.
    const QFileInfo info(m_path);
    return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

void DataFile::ReportReadOnly(bool readOnly)
{
    if (m_status)
        m_status->SetReadOnlyPanel(readOnly ? QStringLiteral("ReadOnly") : QString());
}

QByteArray DataFile::EncipherImage(const QByteArray& plainDocument) const
{
    // Both buffers have their final size up front: the stream only ever writes inside them.
    QByteArray plain = plainDocument;
    QByteArray image(kHeaderLength + plain.size(), Qt::Uninitialized);
    std::memcpy(image.data(), Header().constData(), kHeaderLength);
    ByteArrayStream plainStream(plain);
    ByteArrayStream imageStream(image);
    imageStream.Seek(kHeaderLength);
    dec::EncryptDataStream(plainStream, imageStream, m_keyPhrase.toLatin1().toStdString());
    return image;
}

QByteArray DataFile::DecipherImage(const QByteArray& fileImage) const
{
    QByteArray image = fileImage;
    QByteArray plain(std::max<qsizetype>(0, image.size() - kHeaderLength), Qt::Uninitialized);
    ByteArrayStream imageStream(image);
    ByteArrayStream plainStream(plain);
    imageStream.Seek(kHeaderLength);
    dec::DecryptDataStream(imageStream, plainStream, m_keyPhrase.toLatin1().toStdString());
    return plain;
}

void DataFile::LoadImage(QByteArray& image, DataDocument& document)
{
    if (image.isEmpty())
        return;
    if (image.startsWith(kPlainMagic)) {
        struct Wiper
        {
            QByteArray& bytes;
            ~Wiper() { wipe(bytes); }
        } wiper{image};
        m_damaged = true; // until the document has loaded
        document.Load(image);
        m_damaged = false;
        return;
    }
    if (!image.startsWith(kCipherMagic) || image.size() < kHeaderLength) {
        m_damaged = true;
        wipe(image);
        return;
    }
    QByteArray plain = DecipherImage(image);
    wipe(image);
    try {
        document.Load(plain);
    } catch (const StoreError&) {
        m_damaged = true;
    }
    wipe(plain);
}

void DataFile::Read(DataDocument& document)
{
    m_damaged = false;
    QFile file(m_path);
    if (!file.exists()) {
        ReportReadOnly(false);
        return;
    }
    ReportReadOnly(IsReadOnly());
    if (!file.open(QIODevice::ReadOnly)) {
        m_damaged = true;
        return;
    }
    QByteArray image = file.readAll();
    file.close();
    LoadImage(image, document);
}

namespace {

// A hash of samples of the file: its first and last 64 KiB and sixteen 4 KiB blocks between.
// Together with the size and the change times it tells an unchanged file from a changed one
// without reading all of a large file on every key of the search box.
quint64 sampledHash(QFile& file, qint64 size)
{
    constexpr qint64 kEdge = 64 * 1024;
    constexpr qint64 kBlock = 4 * 1024;
    constexpr int kBlocks = 16;
    QByteArray samples;
    const auto take = [&](qint64 offset, qint64 length) {
        if (length > 0 && file.seek(offset))
            samples += file.read(length);
    };
    if (size <= 2 * kEdge + kBlocks * kBlock) {
        take(0, size);
    } else {
        take(0, kEdge);
        for (int i = 1; i <= kBlocks; ++i)
            take(size * i / (kBlocks + 1), kBlock);
        take(size - kEdge, kEdge);
    }
    const quint64 hash = std::hash<std::string_view>()(std::string_view(samples.constData(), samples.size()));
    wipe(samples);
    return hash;
}

} // namespace

std::shared_ptr<const DataDocument> DataFile::ReadShared()
{
    m_damaged = false;
    struct stat status
    {
    };
    if (m_path.isEmpty() || ::stat(QFile::encodeName(m_path).constData(), &status) != 0) {
        ReportReadOnly(false);
        m_snapshot = {};
        return std::make_shared<const DataDocument>();
    }
    ReportReadOnly(IsReadOnly());
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_damaged = true;
        m_snapshot = {};
        return std::make_shared<const DataDocument>();
    }
    const qint64 size = file.size();
    const qint64 modifiedNs =
        static_cast<qint64>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    const qint64 changedNs = static_cast<qint64>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
    const quint64 hash = sampledHash(file, size);
    if (m_snapshot.document && m_snapshot.path == m_path && m_snapshot.size == size &&
        m_snapshot.modifiedNs == modifiedNs && m_snapshot.changedNs == changedNs &&
        m_snapshot.inode == status.st_ino && m_snapshot.hash == hash) {
        m_damaged = m_snapshot.damaged;
        return m_snapshot.document;
    }
    file.seek(0);
    QByteArray image = file.readAll();
    file.close();
    auto document = std::make_shared<DataDocument>();
    LoadImage(image, *document);
    m_snapshot = {m_path, size,      modifiedNs, changedNs, static_cast<quint64>(status.st_ino),
                  hash,   m_damaged, document};
    return document;
}

bool DataFile::PrepareWrite()
{
    if (m_damaged) {
        throw StoreError(
            QStringLiteral("The data file \"%1\" could not be read, so it was not overwritten and "
                           "nothing was saved. Restore it from a backup or open another file.")
                .arg(m_path));
    }
    const bool readOnly = IsReadOnly();
    ReportReadOnly(readOnly);
    return !readOnly;
}

bool DataFile::Write(const DataDocument& document)
{
    if (!PrepareWrite())
        return false;
    const bool exists = QFileInfo::exists(m_path);
    if (!exists && m_path.trimmed().isEmpty())
        return false;

    QByteArray plain = document.Save();
    QByteArray image = EncipherImage(plain);
    wipe(plain);

    // A collection of passwords is for its owner's eyes only; an existing file keeps its mode.
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat current
    {
    };
    if (exists && ::stat(QFile::encodeName(m_path).constData(), &current) == 0)
        mode = current.st_mode & 07777;

    const QString temporary = TemporaryPath();
    try {
        writeDurably(temporary, image, mode);
    } catch (...) {
        wipe(image);
        QFile::remove(temporary);
        throw;
    }
    wipe(image);
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_path).constData()) != 0) {
        const QString message = systemError(QStringLiteral("Cannot replace the data file"), m_path);
        QFile::remove(temporary);
        throw StoreError(message);
    }
    syncFolder(m_path);
    return true;
}
