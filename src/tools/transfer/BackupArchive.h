// The backup of the data file: a zip archive named after the data file and the day, holding the
// file as its one member under its bare name.
#pragma once

#include <QDate>
#include <QString>

inline const QString kBackupFailed = QStringLiteral("Could Not Save Zip File");

struct BackupResult
{
    bool saved = false;
    QString archive;
    // What the user is told: the archive's name, or "Could Not Save Zip File".
    QString message;
    // Why the backup failed, with the system's own error text where there is one; empty when it
    // worked.
    QString detail;
};

class BackupArchive
{
public:
    // folder (taken whole as a folder) + the data file's name without folder and extension + the
    // day as "MM-dd-yy" + ".zip".
    static QString ArchiveName(const QString& folder, const QString& dataFile, const QDate& day);

    // Packs the data file into the archive. The archive is written, readable by its owner only,
    // under a temporary name beside it, checked, and only then renamed over an archive of the same name, so a
    // failed backup leaves the earlier archive of the day as it was. An empty folder asks for one.
    static BackupResult BackUp(const QString& folder, const QString& dataFile, const QDate& day);
};
