/*
 * Builds one caption per page for the preview's outline list: the page number, followed by the
 * first line of the leftmost cell in the page's first entry band. On page one, the title band is
 * skipped. If several cells share the leftmost position, the first of them wins, because the
 * comparison is strict. A missing or empty first line leaves just "Page n".
 */
#include "tools/reports/ReportOutline.h"

namespace ReportOutline {

QStringList Captions(const PreparedReport& report)
{
    QStringList captions;
    for (int p = 0; p < report.pages.size(); ++p) {
        QString caption = QStringLiteral("Page %1").arg(p + 1);
        const QVector<PreparedBand>& bands = report.pages[p].bands;
        // The title band stands at the top of the first page only.
        const int firstEntry = p == 0 ? 1 : 0;
        if (firstEntry < bands.size() && !bands[firstEntry].cells.isEmpty()) {
            const PreparedCell* leftmost = &bands[firstEntry].cells.first();
            for (const PreparedCell& cell : bands[firstEntry].cells)
                if (cell.rect.left() < leftmost->rect.left())
                    leftmost = &cell;
            if (!leftmost->lines.isEmpty() && !leftmost->lines.first().isEmpty())
                caption += QStringLiteral(": ") + leftmost->lines.first();
        }
        captions.append(caption);
    }
    return captions;
}

} // namespace ReportOutline
