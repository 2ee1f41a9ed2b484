// A prepared report kept in a file of its own (".qvkr"), to be shown, searched, printed and
// exported again later without the data file: the laid-out pages, each cell with its place, its
// text and the lines it was wrapped into. The file holds no settings and no data file's entries
// beyond what the pages show.
//
// Layout: the 8 bytes "QVKR\r\n\x1a\n" (a copy that went through a text-mode transfer no longer
// matches), the format's version (32 bits), the length of the body (64 bits, both big-endian), the
// body (the pages in a QDataStream, compressed), and the SHA-256 of everything before it, so that
// a damaged or cut file is refused whole instead of being shown in part.
#pragma once

#include "tools/reports/BandEngine.h"
#include "tools/reports/ReportExport.h"

#include <QByteArray>
#include <QString>
#include <optional>

struct ReportReadResult
{
    std::optional<PreparedReport> report;
    // Why the file was refused.
    QString message;
};

namespace ReportFile {

// The version this program writes and the newest it reads.
constexpr quint32 FormatVersion = 1;

QByteArray Bytes(const PreparedReport& report);
// The report the bytes hold; nothing (and *error tells why) when they are not a whole report
// file of a version this program reads.
std::optional<PreparedReport> FromBytes(const QByteArray& bytes, QString* error);

QString Suffix();
QString Filter();

// Writes the report to path atomically; a report with log-on fields is written readable by the
// user alone. An existing file is replaced only when replaceExisting is set.
ReportWriteResult Write(const QString& path, const PreparedReport& report, bool replaceExisting);
ReportReadResult Read(const QString& path);

} // namespace ReportFile
