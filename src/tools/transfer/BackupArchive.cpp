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

// Makes the archive at path; false with *detail set when any step fails.
bool writeArchive(const QString& path, const QString& dataFile, QString* detail)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        *detail = zipErrorText(&error);
        zip_error_fini(&error);
        return false;
    }
    zip_source_t* source = zip_source_file(archive, QFile::encodeName(dataFile).constData(), 0, -1);
    const QByteArray member = QFileInfo(dataFile).fileName().toUtf8();
    if (!source || zip_file_add(archive, member.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        *detail = QString::fromLocal8Bit(zip_strerror(archive));
        if (source)
            zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    // The data file is read, packed and written here.
    if (zip_close(archive) < 0) {
        *detail = QString::fromLocal8Bit(zip_strerror(archive));
        zip_discard(archive);
        return false;
    }
    return true;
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
    if (!one || !(stat.valid & ZIP_STAT_SIZE) ||
        static_cast<qint64>(stat.size) != QFileInfo(dataFile).size()) {
        *detail = QStringLiteral("the written archive does not hold the data file");
        return false;
    }
    return true;
}

bool syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

BackupResult failed(const QString& detail)
{
    BackupResult result;
    result.message = kBackupFailed;
    result.detail = detail;
    return result;
}

} // namespace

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
    const QString temporary = archive + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(),
                                                                      8, 16, QLatin1Char('0'));
    QString detail;
    if (!writeArchive(temporary, dataFile, &detail) || !checkArchive(temporary, dataFile, &detail)) {
        QFile::remove(temporary);
        return failed(detail);
    }
    if (!syncFile(temporary)) {
        QFile::remove(temporary);
        return failed(QStringLiteral("the archive could not be flushed to the disk"));
    }
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(archive).constData()) != 0) {
        detail = QString::fromLocal8Bit(std::strerror(errno));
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
