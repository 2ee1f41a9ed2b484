/*
 * BackUp checks the folder and the data file, then packs the data file into a zip archive held in
 * memory. It writes those bytes to a new owner-only file under a random temporary name beside the
 * target, opens that file again to check it, and only then renames it onto the archive's name.
 * Each helper returns false and fills a detail text, which failed wraps into a result carrying
 * kBackupFailed. Once the temporary file exists, every failing step removes it, so the day's
 * earlier archive stays as it was.
 */
#include "tools/transfer/BackupArchive.h"

#include "platform/SpecialFolders.h"
#include "store/Helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

namespace {

QString zipErrorText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// Packs the data file into an archive in memory; false with *detail set when any step fails.
bool packArchive(const QString& dataFile, QByteArray* packed, QString* detail)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    if (!archive) {
        *detail = zipErrorText(&error);
        zip_error_fini(&error);
        // On a failed open the buffer still belongs to this function and is freed here.
        if (buffer)
            zip_source_free(buffer);
        return false;
    }
    zip_error_fini(&error);
    // The buffer must outlive the archive, which hands its bytes to it at the close.
    zip_source_keep(buffer);
    zip_source_t* source = zip_source_file(archive, QFile::encodeName(dataFile).constData(), 0, -1);
    // The member is stored under the bare file name, flagged as UTF-8, so the folder never enters
    // the archive.
    const QByteArray member = QFileInfo(dataFile).fileName().toUtf8();
    if (!source || zip_file_add(archive, member.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        *detail = QString::fromLocal8Bit(zip_strerror(archive));
        // A source that zip_file_add refused stays with the caller and must be freed.
        if (source)
            zip_source_free(source);
        // zip_discard drops the archive without writing it; the buffer, kept above, is released
        // separately on the next line.
        zip_discard(archive);
        zip_source_free(buffer);
        return false;
    }
    // The data file is read and packed here.
    if (zip_close(archive) < 0) {
        *detail = QString::fromLocal8Bit(zip_strerror(archive));
        zip_discard(archive);
        zip_source_free(buffer);
        return false;
    }
    // After a successful close the buffer holds the finished archive; it is opened as a source to
    // copy those bytes out.
    bool read = zip_source_open(buffer) == 0;
    if (read) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        read = zip_source_stat(buffer, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE);
        if (read) {
            packed->resize(static_cast<qsizetype>(stat.size));
            read = zip_source_read(buffer, packed->data(), stat.size) == static_cast<zip_int64_t>(stat.size);
        }
        zip_source_close(buffer);
    }
    if (!read)
        *detail = QStringLiteral("the packed archive cannot be read back");
    // Drops the reference taken by zip_source_keep, on success and failure alike.
    zip_source_free(buffer);
    return read;
}

// Writes bytes to a new file at path, readable by its owner only from the start: the archive
// holds every password of the collection.
bool writeArchive(const QString& path, const QByteArray& bytes, QString* detail)
{
    // O_CREAT with O_EXCL fails when anything already exists at path, a symbolic link included;
    // mode 0600 is set as the file is created, so others can never read it, even briefly.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *detail = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    bool ok = true;
    // write may take fewer bytes than offered, so the loop continues from done until every byte is
    // written or a call fails.
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (put <= 0) {
            *detail = QString::fromLocal8Bit(std::strerror(put < 0 ? errno : ENOSPC));
            ok = false;
        } else {
            done += put;
        }
    }
    if (ok && ::fsync(fd) != 0) {
        *detail = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    // The descriptor is always closed; a close error is reported only when nothing failed before,
    // keeping the first reason in detail.
    if (::close(fd) != 0 && ok) {
        *detail = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    if (!ok)
        QFile::remove(path);
    return ok;
}

// Opens the written archive again and compares its one member with the data file.
bool checkArchive(const QString& path, const QString& dataFile, QString* detail)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        *detail = QStringLiteral("the written archive cannot be opened (libzip error %1)").arg(code);
        return false;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    const bool one = zip_get_num_entries(archive, 0) == 1 && zip_stat_index(archive, 0, 0, &stat) == 0;
    zip_close(archive);
    // Only the member's uncompressed size is compared with the data file's present size.
    if (!one || !(stat.valid & ZIP_STAT_SIZE) ||
        static_cast<qint64>(stat.size) != QFileInfo(dataFile).size()) {
        *detail = QStringLiteral("the written archive does not hold the data file");
        return false;
    }
    return true;
}

BackupResult failed(const QString& detail)
{
    BackupResult result;
    result.message = kBackupFailed;
    result.detail = detail;
    return result;
}

} // namespace

// For folder "/b" and data file "/d/links.xml" the name is "/b/links", then the day's two-digit
// month, day and year joined by hyphens, then ".zip".
QString BackupArchive::ArchiveName(const QString& folder, const QString& dataFile, const QDate& day)
{
    return AddTrailingSlash(folder) + ExtractNameNoExt(dataFile) + day.toString(QStringLiteral("MM-dd-yy")) +
           QStringLiteral(".zip");
}

BackupResult BackupArchive::BackUp(const QString& folder, const QString& dataFile, const QDate& day)
{
    if (folder.isEmpty()) {
        BackupResult result;
        result.message = QStringLiteral("Please enter a directory");
        return result;
    }
    const QString archive = ArchiveName(folder, dataFile, day);
    if (!QFileInfo(dataFile).isFile())
        return failed(QStringLiteral("the data file \"%1\" cannot be read").arg(dataFile));
    // A random 32-bit number as eight zero-padded hexadecimal digits, so a leftover temporary file
    // from an earlier run rarely blocks the exclusive create.
    const QString temporary = archive + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(),
                                                                      8, 16, QLatin1Char('0'));
    QString detail;
    QByteArray packed;
    if (!packArchive(dataFile, &packed, &detail))
        return failed(detail);
    if (!writeArchive(temporary, packed, &detail))
        return failed(QStringLiteral("\"%1\" cannot be written: %2").arg(archive, detail));
    if (!checkArchive(temporary, dataFile, &detail)) {
        QFile::remove(temporary);
        return failed(detail);
    }
    // std::rename replaces an existing archive of the same name in one step, so readers see either
    // the old archive or the checked new one.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(archive).constData()) != 0) {
        detail = QStringLiteral("\"%1\" cannot be written: %2")
                     .arg(archive, QString::fromLocal8Bit(std::strerror(errno)));
        QFile::remove(temporary);
        return failed(detail);
    }
    BackupResult result;
    result.saved = true;
    result.archive = archive;
    result.message = QStringLiteral("File has been backed up. ") + QChar(13) +
                     QStringLiteral("The filename is \"") + archive + QLatin1Char('"');
    return result;
}
