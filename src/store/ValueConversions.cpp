/*
 * Converts the data file's attribute texts to integers, flags and dates, and back. Reading a date
 * first tries a hand-written scanner for the forms DateToText writes, then falls back to a regular
 * expression for looser text. TextToDate checks the parts and falls back to today at midnight, and
 * DateTextReader keeps its results per text. Integer and flag texts that do not convert raise
 * ConversionError.
 */
#include "store/ValueConversions.h"

#include "store/StoreError.h"

#include <QRegularExpression>
#include <array>

namespace {

QString invalidInteger(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

// What a date text says, before it is checked.
struct DateParts
{
    int year = 0;
    int month = 0;
    int day = 0;
    bool hasTime = false;
    int hour = 0;
    int minute = 0;
    int second = 0;
    QChar meridiem; // upper case; null when none
};

// The forms the program writes itself ("MM/DD/YYYY", then " HH:MM:SS" or " HH:MM"), read
// without the regular expression: an entry has six dates, and a list of thousands reads them
// all. Anything else (blanks around, AM or PM, other digits) is for the expression.
bool readPlainDate(const QString& text, DateParts& parts)
{
    // number reads up to the larger count of digits and needs at least the smaller one. It fails
    // if a digit follows, so a three-digit month or a five-digit year is refused rather than cut.
    // Only ASCII digits count; ranges are checked later in TextToDate.
    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    const auto number = [&p, end](int least, int most, int& value) {
        int digits = 0;
        value = 0;
        for (; p < end && digits < most && p->unicode() >= '0' && p->unicode() <= '9'; ++p, ++digits)
            value = value * 10 + (p->unicode() - '0');
        return digits >= least && (p == end || p->unicode() < '0' || p->unicode() > '9');
    };
    const auto take = [&p, end](char c) {
        if (p == end || p->unicode() != static_cast<char16_t>(c))
            return false;
        ++p;
        return true;
    };
    if (!number(1, 2, parts.month) || !take('/') || !number(1, 2, parts.day) || !take('/') ||
        !number(4, 4, parts.year))
        return false;
    if (p == end)
        return true;
    parts.hasTime = true;
    if (!take(' ') || !number(1, 2, parts.hour) || !take(':') || !number(2, 2, parts.minute))
        return false;
    // Seconds are optional, but when a ":" follows the minutes they must be two digits and end the
    // text.
    if (p != end && (!take(':') || !number(2, 2, parts.second)))
        return false;
    return p == end;
}

bool readDate(const QString& text, DateParts& parts)
{
    if (readPlainDate(text, parts))
        return true;
    parts = DateParts();
    // Accepts blanks around and between the parts, and a trailing AM or PM written as "pm", "P.M."
    // or the like; missing groups read as 0.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?(?:\s*([AaPp])\.?[Mm]\.?)?)?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    parts.year = m.captured(3).toInt();
    parts.month = m.captured(1).toInt();
    parts.day = m.captured(2).toInt();
    parts.hasTime = !m.captured(4).isEmpty();
    parts.hour = m.captured(4).toInt();
    parts.minute = m.captured(5).toInt();
    parts.second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    const QString meridiem = m.captured(7).toUpper();
    parts.meridiem = meridiem.isEmpty() ? QChar() : meridiem.at(0);
    return true;
}

} // namespace

// The sign and blanks are left to QString::toInt. Text out of int range fails, and value is left
// unchanged on failure.
bool TryStrictToInt(const QString& text, int& value)
{
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok, 10);
    if (ok)
        value = parsed;
    return ok;
}

int StrictToInt(const QString& text)
{
    int value = 0;
    if (!TryStrictToInt(text, value))
        throw ConversionError(invalidInteger(text));
    return value;
}

QString FlagToText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// Tried in order: empty, integer, real number ("0.0" is False, "2.5" True), then the words. The
// words must match exactly, with no blanks around them, while the numbers may have blanks.
bool TextToFlag(const QString& text)
{
    if (text.isEmpty())
        return false;
    int number = 0;
    if (TryStrictToInt(text, number))
        return number != 0;
    bool isDouble = false;
    const double real = text.trimmed().toDouble(&isDouble);
    if (isDouble)
        return real != 0.0;
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    throw ConversionError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

QString DateToText(const QDateTime& value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    // Years 1 to 9999 with a valid date and time take the fast path. Month 3, day 7 and hour 9 all
    // come out with a leading zero, and milliseconds are dropped.
    if (date.isValid() && time.isValid() && date.year() > 0 && date.year() <= 9999) {
        // Written digit by digit: lists of many thousand dates are turned into text one by one.
        char16_t text[19];
        const auto put = [&text](int at, int number, int width) {
            for (int i = width - 1; i >= 0; --i, number /= 10)
                text[at + i] = char16_t(u'0' + number % 10);
        };
        put(0, date.month(), 2);
        text[2] = u'/';
        put(3, date.day(), 2);
        text[5] = u'/';
        put(6, date.year(), 4);
        if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
            return QString(reinterpret_cast<const QChar*>(text), 10);
        text[10] = u' ';
        put(11, time.hour(), 2);
        text[13] = u':';
        put(14, time.minute(), 2);
        text[16] = u':';
        put(17, time.second(), 2);
        return QString(reinterpret_cast<const QChar*>(text), 19);
    }
    // Other values, such as years past 9999, are formatted with QString::arg instead.
    const QString dateText = QStringLiteral("%1/%2/%3")
                                 .arg(date.month(), 2, 10, QLatin1Char('0'))
                                 .arg(date.day(), 2, 10, QLatin1Char('0'))
                                 .arg(date.year(), 4, 10, QLatin1Char('0'));
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return dateText;
    return dateText + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

QDateTime TextToDate(const QString& text, const QDate& today)
{
    return TextToDate(text, today, QTimeZone());
}

// Unreadable text, an impossible day such as month 2 day 30, or a time such as 24:00 all give
// today at midnight, never an invalid value.
QDateTime TextToDate(const QString& text, const QDate& today, const QTimeZone& zone)
{
    const auto startOf = [&zone](const QDate& day) {
        return zone.isValid() ? day.startOfDay(zone) : day.startOfDay();
    };
    DateParts parts;
    if (!readDate(text, parts))
        return startOf(today);
    const QDate date(parts.year, parts.month, parts.day);
    if (!date.isValid())
        return startOf(today);
    if (!parts.hasTime)
        return startOf(date);
    // 12 AM becomes hour 0, 12 PM stays 12 and 1 PM becomes 13; an hour outside 1 to 12 with AM or
    // PM is refused.
    int hour = parts.hour;
    if (!parts.meridiem.isNull()) {
        if (hour < 1 || hour > 12)
            return startOf(today);
        hour = hour % 12 + (parts.meridiem == QLatin1Char('P') ? 12 : 0);
    }
    const QTime time(hour, parts.minute, parts.second);
    if (!time.isValid())
        return startOf(today);
    return zone.isValid() ? QDateTime(date, time, zone) : QDateTime(date, time);
}

// Results depend only on the text because the day and zone are fixed at construction. When 4096
// texts are kept, the whole table is dropped, not just old entries.
QDateTime DateTextReader::Read(const QString& text)
{
    const auto known = m_known.constFind(text);
    if (known != m_known.constEnd())
        return *known;
    // A bound on what is kept: texts all different would otherwise be kept all.
    if (m_known.size() >= 4096)
        m_known.clear();
    const QDateTime value = TextToDate(text, m_today, m_zone);
    m_known.insert(text, value);
    return value;
}
