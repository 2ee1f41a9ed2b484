// The two reports over all entries: where each text stands on the paper and what it shows. Sizes
// and positions are in report units of 1/96 inch; the paper and its margins in millimetres.
#pragma once

#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QVector>

// A text object of a band. Its text may name values: [dsData."Field"] a field of the current
// entry, [<Date>] and [<Time>] the moment the report was prepared, [<Page>] and [<TotalPages>].
struct ReportTextObject
{
    QRectF rect;
    QString text;
};

struct ReportBand
{
    qreal height = 0;
    QVector<ReportTextObject> objects;
};

struct ReportTemplate
{
    QString title;
    QPageSize::PageSizeId paper = QPageSize::A4;
    qreal marginMm = 12.7;
    // Printed once, at the top of the first page.
    ReportBand titleBand;
    // Printed once per entry; it grows with its tallest cell.
    ReportBand dataBand;
    // The report shows log-on fields: its files are for the user's eyes alone.
    bool secret = false;
};

// "List of Bookmarks": name, folder and web address of every entry, on Letter paper.
const ReportTemplate& BookmarkListTemplate();
// "Password List": name, web address and log-on field list of every entry, on A4 paper.
const ReportTemplate& PasswordListTemplate();
