// The small text rules of the privacy lists: fields of a line, where a row goes in a sorted list,
// and the comma-separated form of a list.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The fields of a line: each runs up to the next separator or the end of the text and is trimmed
// (TrimBlanksAndControls). Empty fields between two separators count; a separator at the very end adds no
// empty field, and an empty text has no fields.
QStringList SplitFields(const QString& text, QChar separator);

// A list's rows, each the cells of its columns in order.
using PrivacyRows = QList<QStringList>;

// Where a row whose first cell is text goes: one after the last row whose first cell is smaller
// (ordinal comparison, letter case included), 0 when there is none.
int SortedInsertPosition(const PrivacyRows& rows, const QString& text);
// Inserts the row at SortedInsertPosition.
void InsertSorted(PrivacyRows& rows, const QStringList& row);

// A list as a comma-separated file: "Number of counts: " and the row count, an empty line, the
// column captions joined by ",", an empty line, then one line per row with its cells joined by
// ","; nothing is quoted. CR LF line ends, in the locale's encoding.
QByteArray GridCsvBytes(const QStringList& headers, const PrivacyRows& rows);
