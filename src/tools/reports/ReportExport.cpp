/*
 * Turns a PreparedReport into the bytes of one of four formats and writes them to a file. The CSV
 * and text exports share forEachLine, which walks pages and bands and groups each band's cells
 * into lines of text using cellLines. The HTML export instead places each cell absolutely at its
 * own spot. The PDF export is painted by BandEngine into a memory buffer, then gets an info
 * dictionary appended by AddDocumentInfo. WriteReportFile checks for an existing file before
 * building any bytes, and gives owner-only mode to secret reports. PrepareSecretFile makes or
 * restricts a file through POSIX calls before something else writes into it.
 */
#include "tools/reports/ReportExport.h"

#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStringConverter>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Cells whose tops are closer than this stand on one line of the text files.
constexpr qreal SameLineDistance = 10.0;
// The width of one character of the text file, in report units.
constexpr qreal UnitsPerCharacter = 7.0;

QByteArray localeBytes(const QString& text)
{
    // CSV and text files use the system locale's encoding; HTML uses UTF-8 to match its meta
    // charset.
    QStringEncoder encoder(QStringEncoder::System);
    return encoder.encode(text);
}

// A band's cells as lines: groups of cells with (nearly) the same top, each group in the order of
// the cells' left edges.
QVector<QVector<const PreparedCell*>> cellLines(const PreparedBand& band)
{
    QVector<const PreparedCell*> cells;
    for (const PreparedCell& cell : band.cells)
        cells.append(&cell);
    // Stable, so cells with equal tops keep the band's order.
    std::stable_sort(cells.begin(), cells.end(), [](const PreparedCell* a, const PreparedCell* b) {
        return a->rect.top() < b->rect.top();
    });
    QVector<QVector<const PreparedCell*>> lines;
    for (const PreparedCell* cell : cells) {
        // Compared with the line's first cell, not the previous one, so close tops cannot chain:
        // tops 0, 4, 9 share a line, and 12 starts a new one (12 − 0 ≥ 10).
        if (lines.isEmpty() || cell->rect.top() - lines.last().first()->rect.top() >= SameLineDistance)
            lines.append(QVector<const PreparedCell*>());
        lines.last().append(cell);
    }
    for (auto& line : lines)
        std::stable_sort(line.begin(), line.end(), [](const PreparedCell* a, const PreparedCell* b) {
            return a->rect.left() < b->rect.left();
        });
    return lines;
}

template <typename Visit>
void forEachLine(const PreparedReport& report, Visit visit)
{
    for (const PreparedPage& page : report.pages)
        for (const PreparedBand& band : page.bands)
            for (const auto& line : cellLines(band))
                visit(line);
}

QString csvField(const QString& value)
{
    // Matches ";", a double quote, CR or LF.
    static const QRegularExpression special(QStringLiteral("[;\"\r\n]"));
    if (!value.contains(special))
        return value;
    QString quoted = value;
    // For example a"b;c becomes "a""b;c".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString number(qreal value)
{
    // Two fixed decimals for the HTML pixel values, e.g. 12.5 gives "12.50".
    return QString::number(value, 'f', 2);
}

QString pdfText(const QString& text)
{
    // A PDF hex string that opens with FEFF holds UTF-16 text, four hex digits per unit.
    QByteArray hex("<FEFF");
    for (QChar c : text)
        hex += QByteArray::number(c.unicode() + 0x10000, 16).right(4).toUpper();
    return QString::fromLatin1(hex + '>');
}

} // namespace

namespace ReportExport {

QByteArray CsvBytes(const PreparedReport& report)
{
    QString text;
    forEachLine(report, [&text](const QVector<const PreparedCell*>& line) {
        QStringList fields;
        for (const PreparedCell* cell : line)
            fields.append(csvField(cell->text));
        // Each line of cells becomes one record, ended by CR LF even when a field inside holds a
        // quoted line break.
        text += fields.join(QLatin1Char(';')) + QLatin1String("\r\n");
    });
    return localeBytes(text);
}

QByteArray TextBytes(const PreparedReport& report)
{
    QString text;
    forEachLine(report, [&text](const QVector<const PreparedCell*>& line) {
        qsizetype rows = 0;
        // A line of cells takes as many text rows as its cell with the most wrapped lines; shorter
        // cells add nothing on later rows.
        for (const PreparedCell* cell : line)
            rows = std::max(rows, cell->lines.size());
        for (qsizetype row = 0; row < rows; ++row) {
            QString out;
            for (const PreparedCell* cell : line) {
                // The column comes from the left edge: left 70 units gives column 10. When the
                // text already reaches that column, a single space keeps cells from running
                // together.
                const qsizetype column = qRound(cell->rect.left() / UnitsPerCharacter);
                if (out.size() < column)
                    out += QString(column - out.size(), QLatin1Char(' '));
                else if (!out.isEmpty())
                    out += QLatin1Char(' ');
                if (row < cell->lines.size())
                    out += cell->lines[row];
            }
            // Trailing padding is dropped, and a row left empty is not written.
            while (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            if (!out.isEmpty())
                text += out + QLatin1String("\r\n");
        }
    });
    return localeBytes(text);
}

QByteArray HtmlBytes(const PreparedReport& report)
{
    QString html =
        QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                       "<style>\n.page { position: relative; overflow: hidden; }\n"
                       ".cell { position: absolute; font: 10pt Arial, sans-serif; color: black; "
                       "padding: 1px 2px; box-sizing: border-box; overflow-wrap: anywhere; }\n"
                       "</style>\n</head>\n<body>\n")
            .arg(report.title.toHtmlEscaped());
    for (const PreparedPage& page : report.pages) {
        // Every page takes the printable area's size, so pages line up whatever their content.
        html += QStringLiteral("<div class=\"page\" style=\"width: %1px; height: %2px;\">\n")
                    .arg(number(report.area.width()), number(report.area.height()));
        for (const PreparedBand& band : page.bands) {
            for (const PreparedCell& cell : band.cells) {
                QStringList lines;
                for (const QString& line : cell.lines)
                    lines.append(line.toHtmlEscaped());
                // The cell's top is offset by its band's top to place it within the page.
                html += QStringLiteral("<div class=\"cell\" style=\"left: %1px; top: %2px; width: %3px; "
                                       "height: %4px;\">%5</div>\n")
                            .arg(number(cell.rect.left()), number(band.top + cell.rect.top()),
                                 number(cell.rect.width()), number(cell.rect.height()),
                                 lines.join(QLatin1String("<br>")));
            }
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}

QByteArray PdfBytes(const PreparedReport& report)
{
    QByteArray pdf;
    {
        // The writer and buffer end with this block, before pdf is searched for its trailer.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(BandEngine::PageLayoutOf(report));
        writer.setTitle(report.title);
        writer.setCreator(DocumentAuthor);
        if (!BandEngine::PaintReport(writer, report))
            return {};
    }
    // Empty bytes stand for failure; WriteReportFile reports an empty PDF as an error.
    if (!AddDocumentInfo(pdf, report.title, DocumentAuthor, DocumentAuthor))
        return {};
    return pdf;
}

QByteArray Bytes(const PreparedReport& report, ReportFileFormat format)
{
    switch (format) {
    case ReportFileFormat::Pdf:
        return PdfBytes(report);
    case ReportFileFormat::Csv:
        return CsvBytes(report);
    case ReportFileFormat::Text:
        return TextBytes(report);
    case ReportFileFormat::Html:
        return HtmlBytes(report);
    }
    // Reached only for a value outside the enum's four.
    return {};
}

QString FilterOf(ReportFileFormat format)
{
    switch (format) {
    case ReportFileFormat::Pdf:
        return QStringLiteral("Adobe PDF files (*.pdf)");
    case ReportFileFormat::Csv:
        return QStringLiteral("CSV files (*.csv)");
    case ReportFileFormat::Text:
        return QStringLiteral("Text files (*.txt)");
    case ReportFileFormat::Html:
        return QStringLiteral("HTML files (*.html)");
    }
    return {};
}

QString SuffixOf(ReportFileFormat format)
{
    switch (format) {
    case ReportFileFormat::Pdf:
        return QStringLiteral("pdf");
    case ReportFileFormat::Csv:
        return QStringLiteral("csv");
    case ReportFileFormat::Text:
        return QStringLiteral("txt");
    case ReportFileFormat::Html:
        return QStringLiteral("html");
    }
    return {};
}

ReportWriteResult WriteReportFile(const QString& path, const PreparedReport& report, ReportFileFormat format,
                                  bool replaceExisting)
{
    ReportWriteResult result;
    // Nothing is made of the report before it is known that the file may be written.
    if (!replaceExisting && QFileInfo::exists(path)) {
        result.outcome = FileWriteOutcome::Exists;
        result.message = ReplaceFileQuestion(path);
        return result;
    }
    const QByteArray bytes = Bytes(report, format);
    // Only an empty PDF is an error: a report with no cells gives empty CSV or text bytes rightly.
    if (bytes.isEmpty() && format == ReportFileFormat::Pdf) {
        result.message = QStringLiteral("The report could not be made into a PDF document.");
        return result;
    }
    AtomicWrite how;
    // Secret reports get 0600 and do not keep an existing file's wider mode.
    if (report.secret) {
        how.newFileMode = 0600;
        how.keepExistingMode = false;
    }
    result.outcome = WriteFileAsked(path, bytes, replaceExisting, &result.message, how);
    return result;
}

bool PrepareSecretFile(const QString& path, QString* error)
{
    // Made with the mode, so that the file is never more open than that; a file that is there
    // already gets it before anything is written into it. A FIFO nobody reads is refused rather
    // than waited for.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        // Taken before close(), which could change errno.
        const int code = errno;
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code)));
        return false;
    }
    ::close(fd);
    return true;
}

bool AddDocumentInfo(QByteArray& pdf, const QString& title, const QString& author, const QString& subject)
{
    // The last startxref and the trailer before it describe the document as it now ends; the
    // update builds on them.
    const qsizetype startXref = pdf.lastIndexOf("startxref");
    const qsizetype trailerAt = pdf.lastIndexOf("trailer", startXref);
    if (startXref < 0 || trailerAt < 0)
        return false;
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startXref - trailerAt));
    // 9 skips the keyword "startxref"; the number after it is the previous cross-reference table's
    // offset, used as /Prev.
    const QString tail = QString::fromLatin1(pdf.mid(startXref + 9));
    static const QRegularExpression sizeKey(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression rootKey(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression idKey(QStringLiteral("/ID\\s*(\\[[^\\]]*\\])"));
    static const QRegularExpression offset(QStringLiteral("^\\s*(\\d+)"));
    const QRegularExpressionMatch size = sizeKey.match(trailer);
    const QRegularExpressionMatch root = rootKey.match(trailer);
    const QRegularExpressionMatch previous = offset.match(tail);
    if (!size.hasMatch() || !root.hasMatch() || !previous.hasMatch())
        return false;
    // Object numbers run from 0 to Size − 1, so the new object takes Size and the new Size is one
    // more: Size 12 gives object 12 and Size 13.
    const int object = size.captured(1).toInt();
    if (!pdf.endsWith('\n'))
        pdf += '\n';
    // The new object's offset, which the cross-reference entry must give exactly.
    const qsizetype objectAt = pdf.size();
    pdf += QStringLiteral("%1 0 obj\n<<\n/Title %2\n/Author %3\n/Subject %4\n/Creator %3\n>>\nendobj\n")
               .arg(object)
               .arg(pdfText(title), pdfText(author), pdfText(subject))
               .toLatin1();
    const qsizetype xrefAt = pdf.size();
    // A one-entry section: a ten-digit zero-padded offset, generation 00000 and n for in use, e.g.
    // offset 4521 gives "0000004521 00000 n ". /Root is carried over unchanged.
    QString update = QStringLiteral("xref\n%1 1\n%2 00000 n \ntrailer\n<<\n/Size %3\n/Root %4\n/Info %1 0 R\n"
                                    "/Prev %5\n")
                         .arg(object)
                         .arg(objectAt, 10, 10, QLatin1Char('0'))
                         .arg(object + 1)
                         .arg(root.captured(1), previous.captured(1));
    const QRegularExpressionMatch id = idKey.match(trailer);
    // The document's /ID is copied when it has one, so the update keeps it.
    if (id.hasMatch())
        update += QStringLiteral("/ID %1\n").arg(id.captured(1));
    // startxref points at the new table, so readers find the update first.
    update += QStringLiteral(">>\nstartxref\n%1\n%%EOF\n").arg(xrefAt);
    pdf += update.toLatin1();
    return true;
}

} // namespace ReportExport
