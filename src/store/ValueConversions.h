// Every conversion between the data file's attribute texts and the entry's values: integers,
// flags, dates and the notes' bytes.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTimeZone>

// Strict decimal conversion (leading and trailing blanks allowed, optional sign); other text
// raises ConversionError.
int StrictToInt(const QString& text);
// Like StrictToInt, but gives false instead of raising.
bool TryStrictToInt(const QString& text, int& value);

// Flags are written "-1"/"0". Reading accepts any number (0 is False) and "True"/"False" in any
// case; empty text is False; anything else raises ConversionError.
QString FlagToText(bool value);
bool TextToFlag(const QString& text);

// Dates are "MM/dd/yyyy", followed by a blank and "hh:mm:ss" unless the time is midnight
// (milliseconds ignored).
QString DateToText(const QDateTime& value);
// Reads what DateToText writes, one-digit months and days, and a 12-hour time with AM/PM as
// Windows machines wrote it. Empty or unreadable text gives today at midnight.
QDateTime TextToDate(const QString& text, const QDate& today);
// The same in the zone given, whose rules (daylight saving included) are held in memory: a reader
// of many dates takes the system's zone once for its run instead of having the C library look at
// the zone file again for every date. An invalid zone gives local time, as above.
QDateTime TextToDate(const QString& text, const QDate& today, const QTimeZone& zone);

// TextToDate for the dates of many entries under one day and zone, each distinct text converted
// once: the entries of a collection share most of their dates, and every conversion asks the
// zone about that day.
class DateTextReader
{
public:
    DateTextReader(const QDate& today, const QTimeZone& zone) : m_today(today), m_zone(zone) {}
    QDateTime Read(const QString& text);

private:
    QDate m_today;
    QTimeZone m_zone;
    QHash<QString, QDateTime> m_known;
};
