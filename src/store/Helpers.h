// Small stateless routines shared across the program: the web-address test, text tokens, lines
// and keyword lists, file-name pieces, hot-key modifiers and the browser's event data.
#pragma once

#include <QKeyCombination>
#include <QString>
#include <QVariant>

// True when s holds, anywhere and in any letter case, a domain ending or an address prefix. A
// plain substring test on purpose: ".de" also matches ".dev", "www" matches "mywww".
bool IsURL(const QString& s);

// token := the characters of s before the first one whose ASCII upper-case form occurs in delims;
// that part and the delimiter are then removed from s (all of s when no delimiter occurs).
void NextToken(QString& s, const QString& delims, QString& token);

// sub occurs in s, exact case; an empty sub never occurs.
bool StrContains(const QString& s, const QString& sub);

// One line of text (split at CR, LF or CR LF) equals line exactly.
bool HasLine(const QString& text, const QString& line);

// s without the blanks and control characters at either end.
QString TrimBlanksAndControls(const QString& s);
// s with the letters a to z in upper case and every other character as it is.
QString AsciiUpperCase(const QString& s);

// Less than, equal to or greater than zero as a is before, the same as or after b ignoring case:
// the order QString::compare gives with Qt::CaseInsensitive (each character's simple case
// folding), without its cost per character for the plain ASCII of most names.
int CompareIgnoringCase(QStringView a, QStringView b);

// Cuts s at every ",", trims the pieces, drops empty ones, sorts the rest case-insensitively in
// the user's locale (duplicates kept) and joins them with " , ".
void SortKeywords(QString& s);

// Appends the path separator unless s is empty or already ends in one. The name is the historic
// one; the separator on this system is "/".
QString AddBackslash(const QString& s);

// The file name without folder and without its last extension: the part after the last "/", "\"
// or ":", cut before its last ".".
QString ExtractNameNoExt(const QString& fileName);

// Modifier bits as they are stored in the settings file for the global hot keys.
constexpr int HotKeyModAlt = 1;
constexpr int HotKeyModControl = 2;
constexpr int HotKeyModShift = 4;

// Splits a shortcut into the key without modifiers and the stored modifier bits.
void ShortCutToHotKey(QKeyCombination shortCut, Qt::Key& key, int& modifiers);

// The browser's post data and headers as text: bytes become one character each with the byte's
// value as its code; any other value its usual text form; a null value empty text.
void VariantToText(const QVariant& v, QString& s);

// The system generation as the callers know it: 14 stands for a modern system.
int GetWindowsVersion();
