/*
 * Small functions the entry editor uses to turn stored values into what its controls show.
 */
#include "main/editor/EditDetailRules.h"

#include <QRegularExpression>

namespace EditDetailRules {

QStringList WindowModes()
{
    return {QStringLiteral("NORMAL"), QStringLiteral("MINIMIZED"), QStringLiteral("MAXIMIZED")};
}

QStringList BrowserNames()
{
    return {QStringLiteral("IE"), QStringLiteral("Firefox"), QStringLiteral("Opera"),
            QStringLiteral("Safari"), QStringLiteral("Chrome")};
}

QDateTime ZeroDate()
{
    return QDate(1899, 12, 30).startOfDay();
}

bool IsZeroDate(const QDateTime& value)
{
    return !value.isValid() || value == ZeroDate();
}

int WindowModeIndex(const QString& window)
{
    // The match is exact and case-sensitive: "MAXIMIZED" gives 2, but "maximized" or an empty
    // value gives 0.
    const qsizetype index = WindowModes().indexOf(window);
    return index < 0 ? 0 : static_cast<int>(index);
}

int StartPage(int page)
{
    return page >= 0 && page < PageCount ? page : 0;
}

QString RatingLabel(int position)
{
    return position == 0 ? QStringLiteral("Not Rated") : QString::number(position);
}

QStringList HistoryUrls(const QString& urlList)
{
    // CRLF is tried first so it counts as one break; SkipEmptyParts drops blank lines, e.g. "a",
    // CRLF, CRLF, "b" gives two addresses.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return urlList.split(lineEnd, Qt::SkipEmptyParts);
}

} // namespace EditDetailRules
