// A small band-report engine: it lays a report template out on pages (the title band at the top of
// the first page, then one data band per entry, each as tall as its tallest wrapped cell, a new
// page when a band no longer fits), fills in the values, and paints the prepared pages on any
// paged device. Layout is in report units of 1/96 inch on the printable area inside the margins.
#pragma once

#include "tools/reports/ReportTemplate.h"

#include <QDateTime>
#include <QFont>
#include <QLocale>
#include <QMarginsF>
#include <QPageLayout>
#include <QSizeF>
#include <QStringList>
#include <functional>

class QPaintDevice;
class QPagedPaintDevice;
class QPainter;
class ReportDataSet;

struct PreparedCell
{
    // In report units, relative to the top-left corner of the printable area.
    QRectF rect;
    // The cell's whole text, and the lines it was wrapped into.
    QString text;
    QStringList lines;
};

struct PreparedBand
{
    qreal top = 0;
    qreal height = 0;
    QVector<PreparedCell> cells;
};

struct PreparedPage
{
    QVector<PreparedBand> bands;
};

struct PreparedReport
{
    QString title;
    QPageSize::PageSizeId paper = QPageSize::A4;
    qreal marginMm = 12.7;
    bool secret = false;
    // The printable area, in report units.
    QSizeF area;
    QVector<PreparedPage> pages;
};

class BandEngine
{
public:
    // Report units per inch, and the text objects' padding inside their cells.
    static constexpr qreal UnitsPerInch = 96.0;
    static constexpr qreal GapX = 2.0;
    static constexpr qreal GapY = 1.0;
    // The size of the report's text, all of it.
    static constexpr qreal FontPoints = 10.0;

    // The moment printed by [<Date>] and [<Time>], in the locale's formats.
    BandEngine(const QDateTime& now, const QLocale& locale = QLocale());

    // Walks the data set from its first entry. Raises what the data set raises.
    PreparedReport Prepare(const ReportTemplate& report, ReportDataSet& data) const;

    // The text's lines within width (report units): line breaks are kept (a final one ends the
    // last line rather than starting an empty one), words wrap, and a word longer than the width
    // is broken where it must.
    static QStringList WrapText(const QString& text, qreal width);
    // The height of one line of the report's text.
    static qreal LineHeight();

    // The report's text face, and the device of the report's own resolution it is laid out on.
    static QFont TextFont();
    static const QPaintDevice& MeasuringDevice();

    // Each line of a page (from 0) that falls on the paper, with where its baseline starts, in report
    // units from the printable area's top-left corner, in the order the page draws them.
    static void
    ForEachLineOnPaper(const PreparedReport& report, qsizetype page,
                       const std::function<void(const QPointF& baseline, const QString& line)>& visit);

    // The page layout (paper, portrait, margins) of a prepared report, for a printer or a writer.
    static QPageLayout PageLayoutOf(const PreparedReport& report);
    // Paints one page of the report (from 0) on a painter whose origin is the top-left corner of the
    // printable area of a device with the given resolution; lines that fall beyond the paper are not
    // drawn.
    static void PaintPage(QPainter& painter, const PreparedReport& report, qsizetype page, qreal deviceDpi);
    // Paints every page on the device, starting a new page between them. False when the device
    // cannot be painted on.
    static bool PaintReport(QPagedPaintDevice& device, const PreparedReport& report);

private:
    QString expand(const QString& text, ReportDataSet* data, int page, int totalPages) const;

    QDateTime m_now;
    QLocale m_locale;
};
