/*
 * Reads a report body through a QDataStream in the order it is laid out: first a header (title,
 * paper, margin, secret flag, printable area), then pages of rows, rows of cells, and cells of
 * lines. Each declared count goes through count(), which checks it against the bytes left, the
 * page limit and the memory budget before anything is reserved. hold() and holdLines() then weigh
 * each page's totals against a PageCapacity built from the header. Each text's length is peeked
 * before QDataStream reads it. The first refusal is kept, and good() turning false ends every
 * loop.
 */
#include "tools/reports/ReportBodyReader.h"

#include <QIODevice>
#include <QLocale>
#include <QtEndian>
#include <cmath>

namespace {

// What each item takes at least in the body: a page its count of rows; a row its top, height and
// count of cells; a cell its rectangle, its text's length and its count of lines; a line its length.
const ReportBodyReader::Kind Pages{"pages", 4, sizeof(PreparedPage)};
// Rows: two doubles and a 32-bit cell count, 20 bytes. Cells: four doubles and two 32-bit lengths,
// 40 bytes. The memory figure is the in-memory type's size, reckoned per item before reserve().
const ReportBodyReader::Kind Rows{"rows", 8 + 8 + 4, sizeof(PreparedBand)};
const ReportBodyReader::Kind Cells{"cells", 4 * 8 + 4 + 4, sizeof(PreparedCell)};
const ReportBodyReader::Kind Lines{"lines", 4, sizeof(QString)};

// A text's own block: its characters, their end and the block's header, rounded as allocators do.
constexpr qint64 TextBlockOverhead = 32;
// A text whose length word equals this is neither charged as characters nor reckoned as memory in
// text().
constexpr quint32 NullText = 0xFFFFFFFF;

QString dataSize(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes);
}

} // namespace

ReportBodyReader::ReportBodyReader(QIODevice& body, const ReportLimits& limits)
    : m_device(body), m_in(&body), m_limits(limits)
{
    // Set before any read, so every number and text is decoded under the body's stream version.
    m_in.setVersion(ReportFile::BodyStreamVersion);
}

bool ReportBodyReader::good() const
{
    return !m_refused && m_in.status() == QDataStream::Ok;
}

void ReportBodyReader::refuse(const QString& why)
{
    // The first reason is kept, so checks that fail later as a consequence do not replace the one
    // the user sees.
    if (m_refused)
        return;
    m_refused = true;
    m_refusal = why;
}

bool ReportBodyReader::reckon(qint64 memoryBytes)
{
    // Cumulative over the whole body, not reset per page.
    m_memory += memoryBytes;
    if (m_memory <= m_limits.memoryBytes)
        return true;
    refuse(QStringLiteral("The report file's pages would take more than the %1 of memory that Quillaby "
                          "gives a report.")
               .arg(dataSize(m_limits.memoryBytes)));
    return false;
}

quint32 ReportBodyReader::count(const Kind& kind)
{
    quint32 n = 0;
    m_in >> n;
    if (!good())
        return 0;
    // Dividing rather than multiplying cannot overflow for any 32-bit n; e.g. 100 bytes left and
    // 40-byte cells allow at most 2 cells.
    if (qint64(n) > m_device.bytesAvailable() / kind.leastBytes) {
        refuse(QStringLiteral("The report file is damaged: it declares more %1 than it holds.")
                   .arg(QLatin1String(kind.plural)));
        return 0;
    }
    // Only pages have a limit of their own; rows, cells and lines are bounded per page by hold().
    if (&kind == &Pages && qint64(n) > m_limits.pages) {
        refuse(
            QStringLiteral("The report file declares %L1 pages; Quillaby opens reports of up to %L2 pages.")
                .arg(n)
                .arg(m_limits.pages));
        return 0;
    }
    // 0 also when the memory budget refuses, so the caller's loop never starts.
    return reckon(qint64(n) * kind.memoryBytes) ? n : 0;
}

bool ReportBodyReader::hold(qint64& held, qint64 more, const char* what)
{
    held += more;
    // Rows and cells are weighed against MostLines too, since each shows at least one line.
    if (held <= m_capacity->MostLines())
        return true;
    refuse(m_capacity->TooMany(m_page, held, what));
    return false;
}

bool ReportBodyReader::holdLines(quint32 lines, const PageCapacity::LineRange& onPaper)
{
    // Only lines on the paper count toward MostLines, but every line adds one character; a cell of
    // 10 lines with 3 on the paper adds 3 and 10.
    if (!hold(m_holds.linesOnPaper, onPaper.size(), "lines on the paper"))
        return false;
    // One character each, to begin with: the text of those on the paper is added as it is read.
    m_holds.characters += lines;
    if (m_holds.characters <= m_capacity->MostCharacters())
        return true;
    refuse(m_capacity->TooMuchText(m_page));
    return false;
}

qreal ReportBodyReader::number()
{
    double value = 0;
    m_in >> value;
    // Marking the stream corrupt makes good() false, so a NaN or infinity from the file ends
    // reading.
    if (!std::isfinite(value))
        m_in.setStatus(QDataStream::ReadCorruptData);
    return value;
}

QRectF ReportBodyReader::rect()
{
    const qreal x = number();
    const qreal y = number();
    const qreal w = number();
    const qreal h = number();
    return QRectF(x, y, w, h);
}

QString ReportBodyReader::text(bool onPaper)
{
    QString value;
    char length[4];
    // peek leaves the length unread, so QDataStream still reads the whole string below.
    if (!good() || m_device.peek(length, 4) != 4) {
        m_in.setStatus(QDataStream::ReadPastEnd);
        return value;
    }
    const quint32 bytes = qFromBigEndian<quint32>(length);
    // The length is in bytes, two per UTF-16 unit: 10 bytes are 5 units, so 4 are added to the one
    // already counted.
    if (onPaper && bytes != NullText && bytes / 2 > 1) {
        // The line was counted as one character already.
        m_holds.characters += bytes / 2 - 1;
        if (m_holds.characters > m_capacity->MostCharacters()) {
            refuse(m_capacity->TooMuchText(m_page));
            return value;
        }
    }
    if (bytes != NullText && bytes > 0) {
        // Less the 4 length bytes that are still unread.
        if (qint64(bytes) > m_device.bytesAvailable() - 4) {
            refuse(QStringLiteral("The report file is damaged: it declares more text than it holds."));
            return value;
        }
        if (!reckon(qint64(bytes) + TextBlockOverhead))
            return value;
    }
    m_in >> value;
    return value;
}

std::optional<PreparedReport> ReportBodyReader::Read()
{
    PreparedReport report;
    qint32 paper = 0;
    // Header fields are read in the order they are stored; the paper id is range-checked only
    // after the whole header is read.
    report.title = text();
    m_in >> paper;
    report.marginMm = number();
    m_in >> report.secret;
    const qreal width = number();
    const qreal height = number();
    report.area = QSizeF(width, height);
    // Refused with no refusal text, so the body counts as merely damaged.
    if (paper < 0 || paper > QPageSize::LastPageSize)
        return std::nullopt;
    report.paper = QPageSize::PageSizeId(paper);
    // Built before the first count, since hold(), holdLines() and text() all dereference it.
    m_capacity.emplace(report);
    if (!m_capacity->IsValid())
        return std::nullopt;
    const quint32 pages = count(Pages);
    report.pages.reserve(pages);
    for (quint32 p = 0; p < pages && good(); ++p) {
        PreparedPage& page = report.pages.emplace_back();
        // Page numbers are from 1 for messages, and each page's holds start from zero.
        m_page = int(p) + 1;
        m_holds = {};
        const quint32 bands = count(Rows);
        if (!hold(m_holds.rows, bands, "rows"))
            break;
        page.bands.reserve(bands);
        for (quint32 b = 0; b < bands && good(); ++b) {
            PreparedBand& band = page.bands.emplace_back();
            band.top = number();
            band.height = number();
            const quint32 cells = count(Cells);
            if (!hold(m_holds.cells, cells, "cells"))
                break;
            band.cells.reserve(cells);
            for (quint32 c = 0; c < cells && good(); ++c) {
                PreparedCell& cell = band.cells.emplace_back();
                cell.rect = rect();
                cell.text = text();
                const quint32 lines = count(Lines);
                // Needs the band's top and the cell's rectangle, both read just above.
                const PageCapacity::LineRange onPaper = m_capacity->LinesOnPaper(band.top, cell.rect, lines);
                if (!holdLines(lines, onPaper))
                    break;
                cell.lines.reserve(lines);
                for (quint32 l = 0; l < lines && good(); ++l)
                    cell.lines.append(text(l >= onPaper.first && l < onPaper.end));
            }
        }
    }
    // Trailing bytes after the last page, or no pages at all, also mean no report.
    if (!good() || !m_in.atEnd() || report.pages.isEmpty())
        return std::nullopt;
    return report;
}
