// The small rules by which the entry editor shows a record: missing dates, the start mode, the
// page to open on, the rating labels and the address list from the browser's history.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace EditDetailRules {

// The pages of the editor, in the order whose index an entry stores.
constexpr int PageCount = 6;
// The start modes offered, in item order.
QStringList WindowModes();
// The browsers offered, in item order; the first is taken for a value not in the list.
QStringList BrowserNames();

// The day the data file's day numbers count from: a date that is exactly this moment (or no date
// at all) was never set.
QDateTime ZeroDate();
bool IsZeroDate(const QDateTime& value);

// The start mode item for a stored value: exact text only; anything else is the first item.
int WindowModeIndex(const QString& window);
// The page to open on: the stored page when it is one of the editor's, else the first.
int StartPage(int page);
// A track bar's label: the position, or "Not Rated" at 0.
QString RatingLabel(int position);
// The addresses of the history list text (one per line).
QStringList HistoryUrls(const QString& urlList);

} // namespace EditDetailRules
