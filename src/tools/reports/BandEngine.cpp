/*
 * Turns a report template and a data set into prepared pages and paints them. Prepare expands the
 * title band's placeholders once and the data band's once per entry, wraps each cell with WrapText
 * and stretches a band's cells to its tallest. It then stacks the bands down the printable area,
 * starting a page when one does not fit, and fills in page numbers in a last pass once the page
 * count is known. Text is measured on a fixed 96-dpi image in one font, and painting scales those
 * report units to the device's resolution, drawing only the lines PageCapacity places on the
 * paper.
 */
#include "tools/reports/BandEngine.h"

#include "tools/reports/PageCapacity.h"
#include "tools/reports/ReportData.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>

namespace {

constexpr qreal MmPerInch = 25.4;

QFont reportFont()
{
    return BandEngine::TextFont();
}

const QPaintDevice& measuringDevice()
{
    return BandEngine::MeasuringDevice();
}

// Measured once, by whichever thread asks first (a saved report is weighed beside the window):
// afterwards they are plain numbers that every thread may read.
struct TextMeasures
{
    qreal ascent;
    qreal lineHeight;
};

// Ascent puts a cell's first baseline below its top; line spacing is the step from one baseline to
// the next.
const TextMeasures& measures()
{
    static const TextMeasures measured = [] {
        const QFontMetricsF fm(reportFont(), &measuringDevice());
        return TextMeasures{fm.ascent(), fm.lineSpacing()};
    }();
    return measured;
}

// \r\n is tried first, so a Windows line break counts once. Only the single empty piece after a
// final break is dropped: "a\n" gives ["a"], "a\n\n" gives ["a", ""] and keeps a blank last line,
// and "\n" gives one empty paragraph.
QStringList paragraphsOf(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList paragraphs = text.split(lineBreak);
    if (paragraphs.size() > 1 && paragraphs.last().isEmpty())
        paragraphs.removeLast();
    return paragraphs;
}

// The locale's time with seconds, without the time zone its long form may carry.
QString timeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

// Prepare's first pass leaves these placeholders in place (page 0), so this picks out the cells
// its last pass must expand and rewrap.
bool hasPageValues(const QString& text)
{
    return text.contains(QLatin1String("[<Page>]")) || text.contains(QLatin1String("[<TotalPages>]"));
}

// Lays a band's objects out for the values in texts, stretching every cell to the tallest.
PreparedBand layOutBand(const ReportBand& band, const QStringList& texts)
{
    // texts[i] belongs to band.objects[i]; callers build texts from the same objects in the same
    // order.
    PreparedBand prepared;
    qreal designBottom = 0;
    qreal tallest = 0;
    for (int i = 0; i < band.objects.size(); ++i) {
        const ReportTextObject& object = band.objects[i];
        PreparedCell cell;
        // A final line break ends the last line; it starts no line of its own, in print or in a file.
        cell.text = texts[i];
        while (cell.text.endsWith(QLatin1Char('\n')) || cell.text.endsWith(QLatin1Char('\r')))
            cell.text.chop(1);
        cell.lines = BandEngine::WrapText(cell.text, object.rect.width() - 2 * BandEngine::GapX);
        // With a 16-unit line, for example, three wrapped lines need 3 × 16 + 2 × 1 = 50 units;
        // the band's tallest is the largest of that and each object's design height.
        const qreal needed = cell.lines.size() * BandEngine::LineHeight() + 2 * BandEngine::GapY;
        tallest = std::max({tallest, object.rect.height(), needed});
        designBottom = std::max(designBottom, object.rect.bottom());
        cell.rect = object.rect;
        prepared.cells.append(cell);
    }
    qreal bottom = 0;
    for (PreparedCell& cell : prepared.cells) {
        cell.rect.setHeight(tallest);
        bottom = std::max(bottom, cell.rect.bottom());
    }
    // The band grows by how far its lowest stretched cell passes its lowest design bottom, and
    // never shrinks. A 20-unit band whose cell spans 2 to 18 and stretches to 50 ends at 52, so
    // the band becomes 20 + 34 = 54.
    prepared.height = band.height + std::max<qreal>(0, bottom - designBottom);
    return prepared;
}

} // namespace

// The style hint lets a sans-serif face stand in where Arial is absent.
QFont BandEngine::TextFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(FontPoints);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Text is measured as it stands on a device of the report's own resolution, so the layout is the
// same whatever screen or printer shows it later.
const QPaintDevice& BandEngine::MeasuringDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // 96 / 25.4 × 1000 = 3779.5, rounded to 3780 dots per meter. The image then reports about
        // 96 dots per inch, so one device pixel is one report unit.
        const int dotsPerMeter = qRound(UnitsPerInch / MmPerInch * 1000.0);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

BandEngine::BandEngine(const QDateTime& now, const QLocale& locale) : m_now(now), m_locale(locale) {}

// Each [dsData."name"] is replaced by that field's value from data, or by nothing when data is
// null, as for the title band. Text between matches is copied as it stands. Date and time come
// from the moment given to the constructor, and with page 0 the page placeholders stay for
// Prepare's last pass.
QString BandEngine::expand(const QString& text, ReportDataSet* data, int page, int totalPages) const
{
    static const QRegularExpression field(QStringLiteral("\\[dsData\\.\"([^\"]*)\"\\]"));
    QString result;
    qsizetype from = 0;
    for (auto match = field.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        result += text.mid(from, found.capturedStart() - from);
        result += data ? data->dsDataGetValue(found.captured(1)) : QString();
        from = found.capturedEnd();
    }
    result += text.mid(from);
    result.replace(QLatin1String("[<Date>]"), m_locale.toString(m_now.date(), QLocale::ShortFormat));
    result.replace(QLatin1String("[<Time>]"), m_locale.toString(m_now.time(), timeFormat(m_locale)));
    if (page > 0) {
        result.replace(QLatin1String("[<Page>]"), QString::number(page));
        result.replace(QLatin1String("[<TotalPages>]"), QString::number(totalPages));
    }
    return result;
}

PreparedReport BandEngine::Prepare(const ReportTemplate& report, ReportDataSet& data) const
{
    PreparedReport prepared;
    prepared.title = report.title;
    prepared.paper = report.paper;
    prepared.marginMm = report.marginMm;
    prepared.secret = report.secret;
    // The printable area is the paper less a margin on each side, in report units. A4's 210 mm
    // less 2 × 12.7 mm is 184.6 mm, about 697.7 units wide.
    const QSizeF paper = QPageSize(report.paper).size(QPageSize::Millimeter);
    const qreal toUnits = UnitsPerInch / MmPerInch;
    prepared.area = QSizeF((paper.width() - 2 * report.marginMm) * toUnits,
                           (paper.height() - 2 * report.marginMm) * toUnits);

    prepared.pages.append(PreparedPage());
    qreal y = 0;
    // A band starts a new page only when it would pass the bottom and the current page already
    // holds a band. A band taller than the area therefore sits alone on its own page instead of
    // starting pages without end.
    auto place = [&](PreparedBand band) {
        if (y + band.height > prepared.area.height() && !prepared.pages.last().bands.isEmpty()) {
            prepared.pages.append(PreparedPage());
            y = 0;
        }
        band.top = y;
        y += band.height;
        prepared.pages.last().bands.append(band);
    };

    // The title band is expanded once without data, so any field in it comes out empty.
    QStringList texts;
    for (const ReportTextObject& object : report.titleBand.objects)
        texts.append(expand(object.text, nullptr, 0, 0));
    place(layOutBand(report.titleBand, texts));

    // The data set is walked from its first entry to EOF, one data band per entry.
    for (data.dsDataFirst(); !data.dsDataCheckEOF(); data.dsDataNext()) {
        texts.clear();
        for (const ReportTextObject& object : report.dataBand.objects)
            texts.append(expand(object.text, &data, 0, 0));
        place(layOutBand(report.dataBand, texts));
    }

    // The page numbers are known once every band has its page.
    const int total = prepared.pages.size();
    // Only texts and their lines change here; band heights and page breaks stay as laid out around
    // the placeholder text.
    for (int p = 0; p < total; ++p) {
        for (PreparedBand& band : prepared.pages[p].bands) {
            for (PreparedCell& cell : band.cells) {
                if (!hasPageValues(cell.text))
                    continue;
                cell.text = expand(cell.text, nullptr, p + 1, total);
                cell.lines = WrapText(cell.text, cell.rect.width() - 2 * GapX);
            }
        }
    }
    return prepared;
}

// Empty text gives no lines, and an empty paragraph gives one empty line. Each QTextLine takes as
// much of the paragraph as fits in width, breaking inside a word only where no word boundary fits.
// Trailing spaces are cut from every line except its first character, so a line of spaces becomes
// one space.
QStringList BandEngine::WrapText(const QString& text, qreal width)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& paragraph : paragraphsOf(text)) {
        if (paragraph.isEmpty()) {
            lines.append(QString());
            continue;
        }
        QTextLayout layout(paragraph, reportFont(), &measuringDevice());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            while (piece.size() > 1 && piece.endsWith(QLatin1Char(' ')))
                piece.chop(1);
            lines.append(piece);
        }
        layout.endLayout();
    }
    return lines;
}

qreal BandEngine::LineHeight()
{
    return measures().lineHeight;
}

// The same margin on all four sides, in portrait.
QPageLayout BandEngine::PageLayoutOf(const PreparedReport& report)
{
    const qreal m = report.marginMm;
    return QPageLayout(QPageSize(report.paper), QPageLayout::Portrait, QMarginsF(m, m, m, m),
                       QPageLayout::Millimeter);
}

// Each line starts GapX in from its cell's left edge. Line i's baseline is band top + cell top +
// GapY + ascent + i line heights. PageCapacity decides which line indices fall on the paper, and
// only those are visited.
void BandEngine::ForEachLineOnPaper(const PreparedReport& report, qsizetype page,
                                    const std::function<void(const QPointF&, const QString&)>& visit)
{
    const PageCapacity capacity(report);
    const qreal ascent = measures().ascent;
    const qreal lineHeight = LineHeight();
    for (const PreparedBand& band : report.pages[page].bands) {
        for (const PreparedCell& cell : band.cells) {
            const qreal left = cell.rect.left() + GapX;
            const qreal top = band.top + cell.rect.top() + GapY + ascent;
            const PageCapacity::LineRange shown =
                capacity.LinesOnPaper(band.top, cell.rect, cell.lines.size());
            for (qsizetype i = shown.first; i < shown.end; ++i)
                visit(QPointF(left, top + i * lineHeight), cell.lines[i]);
        }
    }
}

void BandEngine::PaintPage(QPainter& painter, const PreparedReport& report, qsizetype page, qreal deviceDpi)
{
    // Report units become device pixels: a 600-dpi device gives a scale of 6.25.
    const qreal scale = deviceDpi / UnitsPerInch;
    painter.save();
    painter.scale(scale, scale);
    // The painter resolves point sizes at the device's resolution, before the scale above.
    QFont font = reportFont();
    // On that device the font is set to 10 / 6.25 = 1.6 points, which the scale brings back to 10.
    // save and restore leave the caller's painter as it was.
    font.setPointSizeF(FontPoints / scale);
    painter.setFont(font);
    painter.setPen(Qt::black);
    ForEachLineOnPaper(report, page, [&painter](const QPointF& baseline, const QString& line) {
        painter.drawText(baseline, line);
    });
    painter.restore();
}

// False when the painter cannot begin or the device refuses a new page; otherwise the result of
// ending the painter. The vertical logical resolution serves both axes.
bool BandEngine::PaintReport(QPagedPaintDevice& device, const PreparedReport& report)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const qreal dpi = device.logicalDpiY();
    for (int i = 0; i < report.pages.size(); ++i) {
        if (i > 0 && !device.newPage())
            return false;
        PaintPage(painter, report, i, dpi);
    }
    return painter.end();
}
