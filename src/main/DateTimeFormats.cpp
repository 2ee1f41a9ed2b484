/*
 * Renders a moment in the classic date-time patterns by walking the pattern once from left to
 * right. Quoted text is copied without its quotes, / and : become the locale's separators read
 * from its short formats, and am/pm tokens become designators. Each run of one letter becomes a
 * field. Whether hours are 12-hour is settled before the walk, by a separate scan for an am/pm
 * token outside quotes. The language helpers build the dialog's list from candidate locales,
 * dropping duplicates and the neutral locale, with English (United States) as the fallback.
 */
#include "main/DateTimeFormats.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <algorithm>

// The am/pm tokens of a pattern.
enum class AmPmToken
{
    None,
    AmSlashPm, // "am/pm", 5 characters
    ASlashP,   // "a/p", 3 characters
    AmPm,      // "ampm", 4 characters
};

const QStringList& DateTimePatterns()
{
    // Built once, on the first call, and shared by every later call.
    static const QStringList patterns = {
        QStringLiteral("dd/mm/yyyy"),
        QStringLiteral("dd/mm/yy"),
        QStringLiteral("dd/mmm/yyyy"),
        QStringLiteral("dd/mmm/yy"),
        QStringLiteral("dd/mmmm/yyyy"),
        QStringLiteral("dd/mmmm/yy"),
        QStringLiteral("dd mm yyyy"),
        QStringLiteral("dd, mm, yyyy"),
        QStringLiteral("dd/mm/yyyy hh:nn:ss am/pm"),
        QStringLiteral("dd/mm/yyyy hh:nn:ss a/p"),
        QStringLiteral("ddd, mmmm, dd, yyyy hh:nn am/pm"),
        QStringLiteral("ddd, mmmm, dd, yyyy hh:nn a/p"),
        QStringLiteral("ddd, mmmm, dd, yyyy"),
        QStringLiteral("ddd, mmmm, hh:nn am/pm"),
        QStringLiteral("ddd, mmmm, hh:nn a/p"),
        QStringLiteral("dd-mm-yy"),
        QStringLiteral("d-mmm-yy"),
        QStringLiteral("d-mm-yy h:nn ampm"),
        QStringLiteral("d-mm-yy h:nn:ss ampm"),
        QStringLiteral("d-mm-yyyy"),
        QStringLiteral("hh:nn am/pm"),
        QStringLiteral("h:nn am/pm"),
        QStringLiteral("hh:nn:ss"),
        QStringLiteral("h:nn:ss"),
        QStringLiteral("nn:ss"),
        QStringLiteral("n:ss"),
        QStringLiteral("mm.dd.yyyy"),
        QStringLiteral("mm.ddd.yyyy"),
        QStringLiteral("mm/dd/yyyy"),
        QStringLiteral("mm/ddd/yyyy"),
        QStringLiteral("mmm yy"),
        QStringLiteral("mmm yyyy"),
        QStringLiteral("mmmm yy"),
        QStringLiteral("mmmm yyyy"),
        QStringLiteral("mmmm, d, yyyy"),
        QStringLiteral("mmmm, dd, yyyy"),
        QStringLiteral("mmmm. dd, yy"),
        QStringLiteral("mmmm., dd, yy"),
        QStringLiteral("yy-mm-dd"),
        QStringLiteral("yy-mmm-dd"),
        QStringLiteral("yyyy-mm-dd"),
        QStringLiteral("yyyy-mmm-dd"),
        QStringLiteral("yy/mm/dd"),
        QStringLiteral("yy/mmm/dd"),
        QStringLiteral("yyyy/mm/dd"),
        QStringLiteral("yyyy/mmm/dd"),
        QStringLiteral("yyyy"),
        QStringLiteral("mm"),
        QStringLiteral("mmm"),
        QStringLiteral("dd"),
        QStringLiteral("ddd"),
    };
    return patterns;
}

static bool isAsciiLetter(QChar c)
{
    // Only ASCII letters are pattern letters; any other letter, accented ones included, is copied
    // as it is.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

static QChar asciiLower(QChar c)
{
    // Only A to Z are folded, so matching runs and tokens never depends on the locale.
    return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + (u'a' - u'A')) : c;
}

static bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

static AmPmToken amPmTokenAt(const QString& pattern, qsizetype at)
{
    const QStringView rest = QStringView(pattern).mid(at);
    // The three tokens differ by their second or third character, so at most one matches; case is
    // ignored, so AM/PM counts too.
    if (rest.startsWith(u"am/pm", Qt::CaseInsensitive))
        return AmPmToken::AmSlashPm;
    if (rest.startsWith(u"a/p", Qt::CaseInsensitive))
        return AmPmToken::ASlashP;
    if (rest.startsWith(u"ampm", Qt::CaseInsensitive))
        return AmPmToken::AmPm;
    return AmPmToken::None;
}

static qsizetype tokenLength(AmPmToken token)
{
    // None gives 0, and callers then advance by one character.
    switch (token) {
    case AmPmToken::AmSlashPm:
        return 5;
    case AmPmToken::ASlashP:
        return 3;
    case AmPmToken::AmPm:
        return 4;
    case AmPmToken::None:
        break;
    }
    return 0;
}

// The index after the quoted text that starts at `at` (the closing quote included, or the end).
static qsizetype skipQuoted(const QString& pattern, qsizetype at)
{
    // For 'at' h with at 0, the close is found at 3 and 4 is returned; a quote that is never
    // closed runs to the end. The closing character must match the opening one, so a double quote
    // inside single quotes is plain text.
    const qsizetype close = pattern.indexOf(pattern.at(at), at + 1);
    return close < 0 ? pattern.size() : close + 1;
}

static bool holdsAmPmToken(const QString& pattern)
{
    // Quoted text is skipped, so am/pm written inside quotes keeps the hours in 24-hour form.
    for (qsizetype i = 0; i < pattern.size();) {
        if (isQuote(pattern.at(i))) {
            i = skipQuoted(pattern, i);
            continue;
        }
        if (amPmTokenAt(pattern, i) != AmPmToken::None)
            return true;
        ++i;
    }
    return false;
}

static qsizetype runLength(const QString& pattern, qsizetype at)
{
    const QChar letter = asciiLower(pattern.at(at));
    qsizetype end = at + 1;
    // Case is ignored inside a run: Mmm is one run of 3.
    while (end < pattern.size() && asciiLower(pattern.at(end)) == letter)
        ++end;
    return end - at;
}

// A number with at least `digits` digits, as the classic formatter writes it whatever the language.
static QString number(int value, qsizetype digits)
{
    // rightJustified pads but never cuts: 5 with 2 digits gives 05, while 2024 with 2 digits stays
    // 2024.
    return QString::number(value).rightJustified(digits, u'0');
}

// The separator a short format puts after its first field made of fieldLetters: the characters
// up to the next field or quoted text, blanks around it trimmed (a separator of blanks only is one
// blank); fallback when the format shows none.
static QString separatorAfterFirstField(const QString& format, const QString& fieldLetters,
                                        const QString& fallback)
{
    qsizetype i = 0;
    // Quoted text before the first field is skipped, so a quoted literal made of field letters is
    // not taken for the field.
    while (i < format.size() && !fieldLetters.contains(format.at(i))) {
        if (isQuote(format.at(i)))
            i = skipQuoted(format, i);
        else
            ++i;
    }
    // In dd.MM.yy the first field is dd, and i stops at 2.
    while (i < format.size() && fieldLetters.contains(format.at(i)))
        ++i;
    QString separator;
    // The separator ends at the next letter of any kind or at a quote. In d. M. yyyy it is ". ",
    // trimmed to "."; in d MMM yyyy it is one blank, which trims to nothing and becomes " ".
    while (i < format.size() && !isAsciiLetter(format.at(i)) && !isQuote(format.at(i)))
        separator += format.at(i++);
    // Empty when the field ends the format or a letter follows it at once, as in yyyy.
    if (separator.isEmpty())
        return fallback;
    const QString trimmed = separator.trimmed();
    return trimmed.isEmpty() ? QStringLiteral(" ") : trimmed;
}

QString LocaleDateSeparator(const QLocale& locale)
{
    // Qt's format letters are used: d, M and y for the date fields here, and h and H for the hours
    // below.
    return separatorAfterFirstField(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("dMy"),
                                    QStringLiteral("/"));
}

QString LocaleTimeSeparator(const QLocale& locale)
{
    return separatorAfterFirstField(locale.timeFormat(QLocale::ShortFormat), QStringLiteral("hH"),
                                    QStringLiteral(":"));
}

namespace {

// The text of the am/pm token found at the pattern's position.
QString amPmText(const QString& pattern, qsizetype i, AmPmToken token, bool afternoon, const QLocale& locale)
{
    switch (token) {
    case AmPmToken::AmSlashPm:
        // The designator is cut from the pattern in its written case: at AM/PM in the afternoon,
        // the two characters from i + 3 give PM.
        return pattern.mid(afternoon ? i + 3 : i, 2);
    case AmPmToken::ASlashP:
        return pattern.mid(afternoon ? i + 2 : i, 1);
    case AmPmToken::AmPm:
        return afternoon ? locale.pmText() : locale.amText();
    case AmPmToken::None:
        break;
    }
    // Reached only for a lone a that starts no token, which is copied as written.
    return pattern.mid(i, 1);
}

// The text of a run of `count` equal letters (lower case, "n" for minutes); `run` is the run as
// written, kept for a letter that is no field.
QString fieldText(QChar letter, qsizetype count, const QDate& date, const QTime& time, int hour,
                  const QLocale& locale, const QString& run)
{
    // Month and day names as a language lists them (nominative), the same in every pattern.
    const auto monthName = [&](QLocale::FormatType type) {
        return locale.standaloneMonthName(date.month(), type);
    };
    const auto dayName = [&](QLocale::FormatType type) {
        return locale.standaloneDayName(date.dayOfWeek(), type);
    };
    switch (letter.unicode()) {
    case u'd':
        // For the 5th, d gives 5 and dd gives 05; ddd gives the short weekday name and four or
        // more d the long one.
        return count <= 2   ? number(date.day(), count)
               : count == 3 ? dayName(QLocale::ShortFormat)
                            : dayName(QLocale::LongFormat);
    case u'm':
        return count <= 2   ? number(date.month(), count)
               : count == 3 ? monthName(QLocale::ShortFormat)
                            : monthName(QLocale::LongFormat);
    case u'y':
        // A single y also gives two digits: 2024 gives 24 for y or yy, and 2024 for yyy or more.
        return count <= 2 ? number(date.year() % 100, 2) : number(date.year(), 4);
    case u'h':
        // Three or more h still give at most two digits; hour has already been moved to 12-hour
        // form when the pattern holds an am/pm token.
        return number(hour, std::min<qsizetype>(count, 2));
    case u'n':
        return number(time.minute(), std::min<qsizetype>(count, 2));
    case u's':
        return number(time.second(), std::min<qsizetype>(count, 2));
    default:
        // Any other letter, such as x, is copied as the run was written, letter case included.
        return run;
    }
}

} // namespace

QString FormatDateTimePattern(const QString& pattern, const QDateTime& moment, const QLocale& locale)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    // Settled once for the whole pattern, so an am/pm token that comes after the hours still puts
    // them in 12-hour form.
    const bool twelveHour = holdsAmPmToken(pattern);
    const bool afternoon = time.hour() >= 12;
    int hour = time.hour();
    if (twelveHour)
        hour = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;

    QString text;
    QChar lastLetter;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (isQuote(c)) {
            const qsizetype end = skipQuoted(pattern, i);
            // The closing quote is dropped only when one was found: a lone quote at the end adds
            // nothing, and '' adds an empty text.
            const qsizetype innerEnd = end > i + 1 && pattern.at(end - 1) == c ? end - 1 : end;
            text += pattern.mid(i + 1, innerEnd - i - 1);
            i = end;
            continue;
        }
        if (c == u'/' || c == u':' || !isAsciiLetter(c)) {
            // The locale's separators are read again for each / and :, so / gives . under a locale
            // whose short date format is dd.MM.yy.
            text += c == u'/'   ? LocaleDateSeparator(locale)
                    : c == u':' ? LocaleTimeSeparator(locale)
                                : QString(c);
            ++i;
            continue;
        }
        QChar letter = asciiLower(c);
        // "m" right after an hour token counts minutes.
        if (letter == u'm' && lastLetter == u'h')
            letter = u'n';
        // lastLetter is kept across separators and quoted text, so the m in hh:mm still follows
        // the hour.
        lastLetter = letter;
        if (letter == u'a') {
            const AmPmToken token = amPmTokenAt(pattern, i);
            text += amPmText(pattern, i, token, afternoon, locale);
            // A lone a with no token advances one character.
            i += std::max<qsizetype>(1, tokenLength(token));
            continue;
        }
        // Each run is one field: dddd is a single long weekday name, never two dd fields.
        const qsizetype count = runLength(pattern, i);
        text += fieldText(letter, count, date, time, hour, locale, pattern.mid(i, count));
        i += count;
    }
    return text;
}

QStringList FormatDateTimeList(const QDateTime& moment, const QLocale& locale)
{
    QStringList lines;
    for (const QString& pattern : DateTimePatterns())
        lines.append(FormatDateTimePattern(pattern, moment, locale));
    return lines;
}

QString LanguageDisplayName(const QLocale& locale)
{
    const QString language = QLocale::languageToString(locale.language());
    // A locale without a territory is shown by its language alone, as English.
    if (locale.territory() == QLocale::AnyTerritory)
        return language;
    return language + QStringLiteral(" (") + QLocale::territoryToString(locale.territory()) +
           QLatin1Char(')');
}

QList<QLocale> DateTimeLanguages(const QList<QLocale>& candidates)
{
    QList<QLocale> languages;
    QStringList names;
    for (const QLocale& locale : candidates) {
        // The cap is checked before each candidate, so at most MaxDateTimeLanguages locales are
        // kept.
        if (languages.size() >= MaxDateTimeLanguages)
            break;
        // Duplicates are found by name(), so the interface language en-US and a system locale
        // en_US count once.
        if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage ||
            names.contains(locale.name()))
            continue;
        names.append(locale.name());
        languages.append(locale);
    }
    if (languages.isEmpty())
        languages.append(QLocale(QLocale::English, QLocale::UnitedStates));
    return languages;
}

QList<QLocale> SystemDateTimeLanguages()
{
    QList<QLocale> candidates;
    // qGuiApp is null when no QGuiApplication exists, and the input language is then left out.
    if (qGuiApp != nullptr && QGuiApplication::inputMethod() != nullptr)
        candidates.append(QGuiApplication::inputMethod()->locale());
    const QLocale system = QLocale::system();
    // uiLanguages lists names in the user's order of preference; each becomes a QLocale here, and
    // DateTimeLanguages removes the duplicates.
    for (const QString& name : system.uiLanguages())
        candidates.append(QLocale(name));
    candidates.append(system);
    return DateTimeLanguages(candidates);
}
