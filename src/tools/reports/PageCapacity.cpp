#include "tools/reports/PageCapacity.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal MmPerInch = 25.4;
constexpr qreal PointsPerInch = 72.0;
// The least a line of the report's text that shows anything takes across, beside its cell's padding:
// one character of the usual width, an en (half the text's size).
constexpr qreal LeastLine = 1.0 / 2;
// The narrowest character of the report's text, as a share of its size: narrower than any letter,
// digit, mark or space of a text face, so that no page of text this program lays out holds more.
constexpr qreal NarrowestCharacter = 1.0 / 8;

} // namespace

PageCapacity::PageCapacity(QPageSize::PageSizeId paper, qreal marginMm)
{
    const QPageSize page(paper);
    const QSizeF size = page.size(QPageSize::Millimeter);
    if (!size.isValid() || size.isEmpty())
        return;
    // Its common name: "Letter", not "Letter / ANSI A"; "Executive", not "Executive (7.5 x 10 in)".
    m_paperName = page.name().section(QStringLiteral(" / "), 0, 0).section(QStringLiteral(" ("), 0, 0);
    const qreal toUnits = BandEngine::UnitsPerInch / MmPerInch;
    const qreal width = size.width() * toUnits;
    const qreal height = size.height() * toUnits;
    m_paper = QRectF(-marginMm * toUnits, -marginMm * toUnits, width, height);
    // A line partly above the paper's top and one partly below its bottom both show.
    const qint64 down = qint64(std::ceil(height / BandEngine::LineHeight())) + 1;
    const qreal textSize = BandEngine::FontPoints * BandEngine::UnitsPerInch / PointsPerInch;
    m_mostLines = down * qint64(width / (2 * BandEngine::GapX + textSize * LeastLine));
    m_mostCharacters = down * qint64(width / (textSize * NarrowestCharacter));
}

PageCapacity::PageCapacity(const PreparedReport& report) : PageCapacity(report.paper, report.marginMm) {}

PageCapacity::LineRange PageCapacity::LinesOnPaper(qreal rowTop, const QRectF& cell, qsizetype lines) const
{
    // Line i stands from top + i * height to top + (i + 1) * height, as BandEngine draws it. The
    // numbers a file gives may be far out: they are brought into range before they are counts.
    const qreal top = rowTop + cell.top() + BandEngine::GapY;
    if (!std::isfinite(top))
        return {};
    const qreal height = BandEngine::LineHeight();
    const qreal count = qreal(lines);
    const qreal first = std::clamp(std::floor((m_paper.top() - top) / height), 0.0, count);
    const qreal end = std::clamp(std::ceil((m_paper.bottom() - top) / height), first, count);
    return {qsizetype(first), qsizetype(end)};
}

QString PageCapacity::TooMany(int page, qint64 count, const char* what) const
{
    return QStringLiteral("Page %L1 of the report file holds %L2 %3, more than a page of %4 can show (%L5).")
        .arg(page)
        .arg(count)
        .arg(QLatin1String(what), m_paperName)
        .arg(m_mostLines);
}

QString PageCapacity::TooMuchText(int page) const
{
    return QStringLiteral(
               "Page %L1 of the report file holds more text than a page of %2 can show (%L3 characters).")
        .arg(page)
        .arg(m_paperName)
        .arg(m_mostCharacters);
}
