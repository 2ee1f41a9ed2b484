#include "store/Helpers.h"

#include "platform/SpecialFolders.h"

#include <QCollator>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace {

const QStringList& webAddressPatterns()
{
    static const QStringList patterns = {
        // Domain endings (".cop" is part of the historic list and kept for compatibility).
        ".ae", ".aero", ".biz", ".ca", ".ch", ".cop", ".cn", ".com", ".eu", ".de", ".dk", ".es", ".fm", ".fr",
        ".gov", ".gr", ".hk", ".hu", ".ie", ".il", ".in", ".info", ".it", ".jp", ".kr", ".lb", ".lv", ".ma",
        ".mil", ".mobi", ".museum", ".mx", ".my", ".name", ".net", ".nl", ".org", ".ph", ".pk", ".pl", ".pro",
        ".ro", ".ru", ".sa", ".se", ".sg", ".th", ".tr", ".travel", ".tv", ".ua", ".uk", ".vn", ".za",
        // Address prefixes.
        "http://", "https://", "nntp://", "ftp://", "ftps://", "gopher://", "dvd://", "javascript://",
        "vbscript://", "wia://", "www"};
    return patterns;
}

QChar asciiUpper(QChar c)
{
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        return QChar(c.unicode() - 'a' + 'A');
    return c;
}

bool isBlankOrControl(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control;
}

} // namespace

QString TrimBlanksAndControls(const QString& s)
{
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && isBlankOrControl(s.at(first)))
        ++first;
    while (last > first && isBlankOrControl(s.at(last - 1)))
        --last;
    return s.mid(first, last - first);
}

namespace {

// The folded character at i as Qt's own case-insensitive comparison takes it: a low surrogate
// after a high one stands for their whole code point.
char32_t foldedAt(QStringView s, qsizetype i)
{
    const char16_t unit = s.utf16()[i];
    if (unit < 0x80)
        return unit >= 'A' && unit <= 'Z' ? char32_t(unit - 'A' + 'a') : char32_t(unit);
    char32_t code = unit;
    if (QChar::isLowSurrogate(unit) && i > 0 && QChar::isHighSurrogate(s.utf16()[i - 1]))
        code = QChar::surrogateToUcs4(s.utf16()[i - 1], unit);
    return QChar::toCaseFolded(code);
}

} // namespace

int CompareIgnoringCase(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        // Equal units fold alike: the units before them folded alike too, so a low surrogate
        // here pairs in both or in neither.
        if (a.utf16()[i] == b.utf16()[i])
            continue;
        const char32_t first = foldedAt(a, i);
        const char32_t second = foldedAt(b, i);
        if (first != second)
            return first < second ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString AsciiUpperCase(const QString& s)
{
    QString upper = s;
    for (QChar& c : upper)
        c = asciiUpper(c);
    return upper;
}

bool IsURL(const QString& s)
{
    // Entries typed as "HTTP://..." or "WWW.EXAMPLE.COM" are web addresses too.
    const auto& patterns = webAddressPatterns();
    return std::any_of(patterns.cbegin(), patterns.cend(),
                       [&s](const QString& pattern) { return s.contains(pattern, Qt::CaseInsensitive); });
}

void NextToken(QString& s, const QString& delims, QString& token)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (delims.contains(asciiUpper(s.at(i)))) {
            token = s.left(i);
            s.remove(0, i + 1);
            return;
        }
    }
    token = s;
    s.clear();
}

bool StrContains(const QString& s, const QString& sub)
{
    return !sub.isEmpty() && s.contains(sub, Qt::CaseSensitive);
}

bool HasLine(const QString& text, const QString& line)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // A final line break ends the last line; it does not start an empty one.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines.contains(line, Qt::CaseSensitive);
}

void SortKeywords(QString& s)
{
    QStringList pieces;
    for (const QString& piece : s.split(QLatin1Char(','))) {
        const QString trimmed = TrimBlanksAndControls(piece);
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
    }

    // Comparing case-folded texts keeps the order case-insensitive on every collation backend.
    QCollator collator;
    std::stable_sort(pieces.begin(), pieces.end(), [&collator](const QString& a, const QString& b) {
        return collator.compare(a.toCaseFolded(), b.toCaseFolded()) < 0;
    });
    s = pieces.join(QStringLiteral(" , "));
}

QString AddBackslash(const QString& s)
{
    return AddTrailingSlash(s);
}

QString ExtractNameNoExt(const QString& fileName)
{
    qsizetype folderEnd = -1;
    for (QChar separator : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        folderEnd = std::max(folderEnd, fileName.lastIndexOf(separator));
    QString name = fileName.mid(folderEnd + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

void ShortCutToHotKey(QKeyCombination shortCut, Qt::Key& key, int& modifiers)
{
    key = shortCut.key();
    const Qt::KeyboardModifiers pressed = shortCut.keyboardModifiers();
    modifiers = 0;
    if (pressed.testFlag(Qt::ShiftModifier))
        modifiers |= HotKeyModShift;
    if (pressed.testFlag(Qt::AltModifier))
        modifiers |= HotKeyModAlt;
    if (pressed.testFlag(Qt::ControlModifier))
        modifiers |= HotKeyModControl;
}

void VariantToText(const QVariant& v, QString& s)
{
    s.clear();
    if (v.isNull())
        return;
    // Post data arrives as raw bytes; Latin-1 maps each byte to the character with its value.
    if (v.typeId() == QMetaType::QByteArray)
        s = QString::fromLatin1(v.toByteArray());
    else
        s = v.toString();
}

int GetWindowsVersion()
{
    // Callers only ask whether the system is the modern generation (per-user start-up entries,
    // the current browser interfaces). Every Linux desktop this program runs on offers those.
    return 14;
}
