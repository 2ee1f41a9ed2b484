// A prepared report kept in a file of its own (".qvkr"), to be shown, searched, printed and
// exported again later without the data file: the laid-out pages, each cell with its place, its
// text and the lines it was wrapped into that stand on the paper (the lines of a cell taller than
// a page that fall beyond the paper are never drawn, and the file leaves them out). The file holds
// no settings and no data file's entries beyond what the pages show.
//
// Layout: the 8 bytes "QVKR\r\n\x1a\n" (a copy that went through a text-mode transfer no longer
// matches), the format's version (32 bits), the length of the body (64 bits, both big-endian), the
// body (the pages in a QDataStream, compressed), and the SHA-256 of everything before it, so that
// a damaged or cut file is refused whole instead of being shown in part. What the body declares is
// weighed against what its bytes can hold and against ReportLimits before anything is made of it.
#pragma once

#include "tools/reports/BandEngine.h"
#include "tools/reports/ReportExport.h"

#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <optional>

struct ReportReadResult
{
    std::optional<PreparedReport> report;
    // Why the file was refused.
    QString message;
};

// The most a report file may declare. A report of the largest data file this program serves stays
// far below both; a file that declares more is refused, with the reason, before its pages are made.
struct ReportLimits
{
    qint64 pages = 50'000;
    // What the laid-out pages would take in memory; the file and its unpacked body, which never
    // take more than the pages made of them, are held to it as well.
    qint64 memoryBytes = qint64(512) << 20;
};

namespace ReportFile {

// The version this program writes and the newest it reads.
constexpr quint32 FormatVersion = 1;
// The body's stream format is fixed, whatever Qt this program is built with later.
constexpr QDataStream::Version BodyStreamVersion = QDataStream::Qt_6_0;

QByteArray Bytes(const PreparedReport& report);
// The whole file around a body (the pages as a QDataStream writes them): header, packed body, hash.
QByteArray FileOfBody(const QByteArray& body);
// The report the bytes hold; nothing (and *error tells why) when they are not a whole report
// file of a version this program reads, or declare more than the limits allow.
std::optional<PreparedReport> FromBytes(const QByteArray& bytes, QString* error,
                                        const ReportLimits& limits = {});

QString Suffix();
QString Filter();

// Writes the report to path atomically; a report with log-on fields is written readable by the
// user alone. An existing file is replaced only when replaceExisting is set.
ReportWriteResult Write(const QString& path, const PreparedReport& report, bool replaceExisting);
// Takes as long as the file is large: run it beside the window's event loop.
ReportReadResult Read(const QString& path, const ReportLimits& limits = {});

} // namespace ReportFile
