/*
 * Builds each of the two fixed report layouts and hands out a reference to it. Each builder fills
 * a title band with the title, the date and time line and the page line, and fills a data band
 * with three cells that name fields of the current entry. All positions and sizes are in report
 * units, as the header sets out.
 */
#include "tools/reports/ReportTemplate.h"

namespace {

// Both title bands share these lines; the bracketed names are filled in when the report is
// prepared.
const QString DateLine = QStringLiteral("Date/Time: [<Date>] [<Time>]");
const QString PageLine = QStringLiteral("Page: [<Page>]/[<TotalPages>]");
// TextHeight is for the title band's lines and CellHeight for the data cells. In the bookmark list
// a cell spans 3.78 + 18.90 = 22.68, which stays within the band's 26.46.
constexpr qreal TextHeight = 22.68;
constexpr qreal CellHeight = 18.90;

ReportTemplate makeBookmarkList()
{
    ReportTemplate report;
    report.title = QStringLiteral("List of Bookmarks");
    report.paper = QPageSize::Letter;
    report.titleBand = {49.48,
                        {{QRectF(3.78, 3.78, 340.16, TextHeight), report.title},
                         {QRectF(507.00, 3.78, 305.16, TextHeight), DateLine},
                         {QRectF(507.00, 26.80, 305.16, TextHeight), PageLine}}};
    report.dataBand = {26.46,
                       {{QRectF(2.78, 3.78, 200.32, CellHeight), QStringLiteral("[dsData.\"Name\"]")},
                        {QRectF(209.65, 3.78, 168.84, CellHeight), QStringLiteral("[dsData.\"Folder\"]")},
                        {QRectF(384.06, 3.78, 326.53, CellHeight), QStringLiteral("[dsData.\"URL\"]")}}};
    return report;
}

ReportTemplate makePasswordList()
{
    ReportTemplate report;
    report.title = QStringLiteral("Password List");
    report.paper = QPageSize::A4;
    // Marks the report as one that shows log-on fields.
    report.secret = true;
    report.titleBand = {64.02,
                        {{QRectF(3.00, 4.80, 340.16, TextHeight), report.title},
                         {QRectF(487.22, 4.80, 305.16, TextHeight), DateLine},
                         {QRectF(487.22, 26.82, 305.16, TextHeight), PageLine}}};
    report.dataBand = {26.46,
                       {{QRectF(3.78, 3.78, 200.32, CellHeight), QStringLiteral("[dsData.\"Name\"]")},
                        {QRectF(212.65, 3.78, 175.84, CellHeight), QStringLiteral("[dsData.\"URL\"]")},
                        {QRectF(393.06, 4.78, 294.53, CellHeight), QStringLiteral("[dsData.\"Pass\"]")}}};
    return report;
}

} // namespace

const ReportTemplate& BookmarkListTemplate()
{
    // Built on the first call only. C++ makes this happen once even when threads race, and the
    // object lives until the program ends, so the returned reference stays valid.
    static const ReportTemplate report = makeBookmarkList();
    return report;
}

const ReportTemplate& PasswordListTemplate()
{
    static const ReportTemplate report = makePasswordList();
    return report;
}
