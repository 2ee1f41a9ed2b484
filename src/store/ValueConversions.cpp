#include "store/ValueConversions.h"

#include "store/StoreError.h"

#include <QRegularExpression>
#include <array>

namespace {

QString invalidInteger(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

} // namespace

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
    const QString dateText = QStringLiteral("%1/%2/%3")
                                 .arg(date.month(), 2, 10, QLatin1Char('0'))
                                 .arg(date.day(), 2, 10, QLatin1Char('0'))
                                 .arg(date.year(), 4, 10, QLatin1Char('0'));
    const QTime time = value.time();
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return dateText;
    return dateText + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

QDateTime TextToDate(const QString& text, const QDate& today)
{
    return TextToDate(text, today, QTimeZone());
}

QDateTime TextToDate(const QString& text, const QDate& today, const QTimeZone& zone)
{
    const auto startOf = [&zone](const QDate& day) {
        return zone.isValid() ? day.startOfDay(zone) : day.startOfDay();
    };
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?(?:\s*([AaPp])\.?[Mm]\.?)?)?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return startOf(today);
    const QDate date(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    if (!date.isValid())
        return startOf(today);
    if (m.captured(4).isEmpty())
        return startOf(date);
    int hour = m.captured(4).toInt();
    const QString meridiem = m.captured(7).toUpper();
    if (!meridiem.isEmpty()) {
        if (hour < 1 || hour > 12)
            return startOf(today);
        hour = hour % 12 + (meridiem == QLatin1String("P") ? 12 : 0);
    }
    const QTime time(hour, m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    if (!time.isValid())
        return startOf(today);
    return zone.isValid() ? QDateTime(date, time, zone) : QDateTime(date, time);
}
