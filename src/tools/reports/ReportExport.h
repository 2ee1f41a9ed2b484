// The prepared report as files: a PDF document of its pages, and its texts as comma-separated
// (with ";"), plain text and HTML files. Each file keeps the pages' order and, within a page, the
// bands' order; a band's cells stand in the order of their left edges.
#pragma once

#include "platform/AtomicFile.h"
#include "tools/reports/BandEngine.h"

#include <QByteArray>
#include <QString>

enum class ReportFileFormat
{
    Pdf,
    Csv,
    Text,
    Html
};

struct ReportWriteResult
{
    FileWriteOutcome outcome = FileWriteOutcome::Failed;
    QString message;
};

namespace ReportExport {

// The name every PDF document gives as its author and subject.
inline const QString DocumentAuthor = QStringLiteral("Quillaby");

// One line per line of cells (a band's cells that share a top edge), fields separated by ";",
// a field between double quotes (its quotes doubled) when it holds ";", a quote or a line break;
// lines end with CR LF. The locale's encoding.
QByteArray CsvBytes(const PreparedReport& report);
// The cells' wrapped lines side by side in columns of characters, in the order they stand; no
// frames and no empty lines; lines end with CR LF.
QByteArray TextBytes(const PreparedReport& report);
// One block per page of the printable area's fixed size, each cell at its place with its fixed
// width, on no background and not centred; a cell's line breaks and empty lines are kept.
QByteArray HtmlBytes(const PreparedReport& report);
// The pages as a PDF document with the title, and the author and the subject "Quillaby".
QByteArray PdfBytes(const PreparedReport& report);

QByteArray Bytes(const PreparedReport& report, ReportFileFormat format);
// The file dialog's filter and the file's extension for a format.
QString FilterOf(ReportFileFormat format);
QString SuffixOf(ReportFileFormat format);

// Writes the format's bytes to path atomically. A report with log-on fields is written readable
// by the user alone. An existing file is replaced only when replaceExisting is set.
ReportWriteResult WriteReportFile(const QString& path, const PreparedReport& report, ReportFileFormat format,
                                  bool replaceExisting);

// Makes the file at path, or sets an existing one, readable and writable by the user alone, so
// that a printer writing a report with log-on fields into it never leaves them open to others,
// not even while it writes. False, with *error, when that cannot be done.
bool PrepareSecretFile(const QString& path, QString* error);

// Adds the document information (title, author, subject) to a PDF document as an update appended
// to it, the way the format lets a document be changed without rewriting it. False when the bytes
// do not end as a PDF document with a cross-reference table does.
bool AddDocumentInfo(QByteArray& pdf, const QString& title, const QString& author, const QString& subject);

} // namespace ReportExport
