// The lines of the "Date and Time" dialog, free of any window: the fixed patterns, the one
// formatter that renders a moment in a pattern under a language's regional conventions, and the
// languages the user can choose from.
//
// The patterns use the classic date-time pattern letters:
//   d, dd        day of month, without / with leading zero
//   ddd, dddd    abbreviated / full weekday name
//   m, mm        month number without / with leading zero; minutes when it follows an hour token
//   mmm, mmmm    abbreviated / full month name
//   yy, yyyy     two-digit / four-digit year (three or more y: four digits)
//   h, hh        hour without / with leading zero, 12-hour when the pattern holds an am/pm token
//   n, nn        minute without / with leading zero
//   s, ss        second without / with leading zero
//   am/pm, a/p   "am" or "pm", "a" or "p", in the letter case written
//   ampm         the language's own morning / afternoon designator
//   / and :      the language's date separator and time separator
//   '...' "..."  copied without the quotes
// Letters are matched ignoring case; every other character is copied as it is. Numbers are
// written with the digits 0-9; names come from the language.
#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

// The most languages the dialog lists.
constexpr int MaxDateTimeLanguages = 40;

// The 51 patterns of the dialog, in list order.
const QStringList& DateTimePatterns();

// The moment rendered in the pattern under the locale's conventions.
QString FormatDateTimePattern(const QString& pattern, const QDateTime& moment, const QLocale& locale);
// Every pattern of DateTimePatterns() rendered, in order.
QStringList FormatDateTimeList(const QDateTime& moment, const QLocale& locale);

// The locale's date separator ("/" in "M/d/yy", "." in "dd.MM.yy") and time separator (":" in
// "h:mm AP"), read from its short formats; "/" and ":" when a format shows none.
QString LocaleDateSeparator(const QLocale& locale);
QString LocaleTimeSeparator(const QLocale& locale);

// The name of the language as the list shows it, "English (United States)".
QString LanguageDisplayName(const QLocale& locale);

// The languages to list from candidates in their order: each one once, without the neutral "C"
// locale, at most MaxDateTimeLanguages; English (United States) when none is left.
QList<QLocale> DateTimeLanguages(const QList<QLocale>& candidates);
// The languages of this system: the keyboard's input language, the user's interface languages and
// the system locale, through DateTimeLanguages.
QList<QLocale> SystemDateTimeLanguages();
