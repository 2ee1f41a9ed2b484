#include "toolkit/HelpPopupLayout.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>
#include <map>

namespace {

// A wrapped line may end after any of these.
const QString breakCharacters = QStringLiteral(" !)*+,-./:;=?\\_~");

const QString defaultTag = QStringLiteral("DEF");

struct TagColor
{
    const char* name;
    QRgb value;
};

// The colour keywords of HTML 4.01.
constexpr TagColor tagColors[] = {
    {"BLACK", 0x000000},  {"MAROON", 0x800000},  {"GREEN", 0x008000}, {"OLIVE", 0x808000},
    {"NAVY", 0x000080},   {"PURPLE", 0x800080},  {"TEAL", 0x008080},  {"GRAY", 0x808080},
    {"SILVER", 0xC0C0C0}, {"RED", 0xFF0000},     {"LIME", 0x00FF00},  {"YELLOW", 0xFFFF00},
    {"BLUE", 0x0000FF},   {"FUCHSIA", 0xFF00FF}, {"AQUA", 0x00FFFF},  {"WHITE", 0xFFFFFF},
};

// Position of the last break character among the first `length` characters, or -1.
qsizetype lastBreak(const QString& text, qsizetype length)
{
    for (qsizetype i = length - 1; i >= 0; --i) {
        if (breakCharacters.contains(text.at(i)))
            return i;
    }
    return -1;
}

// Blanks and control characters at the end take no room on a line.
QString withoutTrailingBlanks(const QString& text)
{
    qsizetype length = text.size();
    while (length > 0 && text.at(length - 1).unicode() <= u' ')
        --length;
    return text.left(length);
}

void applyTag(const QString& tag, const HelpTextStyle& base, HelpTextStyle& style)
{
    if (tag == defaultTag) {
        style = base;
        return;
    }
    if (const QColor color = HelpTagColor(tag); color.isValid()) {
        style.color = color;
        return;
    }
    style.bold = style.italic = style.underline = style.strikeOut = false;
    for (const QChar letter : tag) {
        switch (letter.unicode()) {
        case u'B':
            style.bold = true;
            break;
        case u'I':
            style.italic = true;
            break;
        case u'U':
            style.underline = true;
            break;
        case u'S':
            style.strikeOut = true;
            break;
        default:
            break;
        }
    }
}

// Measures and splits lines of help text in the base font and the styles its tags select.
class HelpTextMeasurer
{
public:
    explicit HelpTextMeasurer(const HelpPopupSettings& settings)
        : m_settings(settings), m_base(HelpTextStyle::Of(settings.font, settings.textColor))
    {
    }

    const HelpTextStyle& Base() const { return m_base; }

    int Width(const QString& piece, const HelpTextStyle& style)
    {
        const int key = (style.bold ? 1 : 0) | (style.italic ? 2 : 0) | (style.underline ? 4 : 0) |
                        (style.strikeOut ? 8 : 0);
        auto found = m_metrics.find(key);
        if (found == m_metrics.end())
            found = m_metrics.emplace(key, QFontMetrics(style.Applied(m_settings.font))).first;
        return found->second.horizontalAdvance(piece);
    }

    // Walks a line piece by piece, applying its tags to `style` on the way. A tag-close
    // character before the first tag-open character costs that tag-open character its meaning.
    template <typename Output>
    void Walk(QString line, HelpTextStyle& style, Output output)
    {
        if (!m_settings.plainText) {
            for (;;) {
                const qsizetype open = line.indexOf(m_settings.tagOpen);
                const qsizetype close = line.indexOf(m_settings.tagClose);
                if (open < 0 || close < 0)
                    break;
                if (close < open) {
                    line.remove(open, 1);
                    continue;
                }
                output(line.left(open), style);
                const QString tag = line.mid(open + 1, std::max<qsizetype>(0, close - open - 1)).toUpper();
                line.remove(0, close + 1);
                applyTag(tag, m_base, style);
            }
        }
        output(line, style);
    }

    // The right end of the line's visible text, drawn from the left margin in the base style.
    int Measure(const QString& line)
    {
        HelpTextStyle style = m_base;
        int x = m_settings.marginHorizontal;
        Walk(withoutTrailingBlanks(line), style,
             [&](const QString& piece, const HelpTextStyle& current) { x += Width(piece, current); });
        return x;
    }

    QList<HelpTextRun> Runs(const QString& line, HelpTextStyle& style)
    {
        QList<HelpTextRun> runs;
        int x = m_settings.marginHorizontal;
        Walk(line, style, [&](const QString& piece, const HelpTextStyle& current) {
            if (piece.isEmpty())
                return;
            const int width = Width(piece, current);
            runs.append({piece, x, width, current});
            x += width;
        });
        return runs;
    }

private:
    const HelpPopupSettings& m_settings;
    HelpTextStyle m_base;
    std::map<int, QFontMetrics> m_metrics;
};

// Wraps one line of the source text. A piece that is too wide is cut after its last break
// character; a piece without one loses characters from its end until it fits, which widens the
// popup to the limit, and a line that had no break character at all is kept whole and cut off
// at the popup's edge. Every line keeps at least one character, so that the loop ends for any
// limit, also one narrower than a character.
QStringList wrapLine(const QString& source, HelpTextMeasurer& measurer, const HelpPopupSettings& settings,
                     int& widest)
{
    const int limit = settings.popupWidth - settings.marginHorizontal;
    QStringList lines;
    QString rest = source;
    QString piece = rest;
    bool broken = false;
    for (;;) {
        const int measure = measurer.Measure(piece);
        if (measure > limit && piece.size() > 1) {
            if (const qsizetype at = lastBreak(piece, piece.size() - 1); at >= 0) {
                piece.truncate(at + 1);
                broken = true;
            } else {
                piece.chop(1);
                widest = std::max(widest, settings.popupWidth);
            }
            continue;
        }
        widest = std::max(widest, measure);
        if (!broken)
            break;
        if (const qsizetype at = lastBreak(piece, piece.size()); at >= 0)
            piece.truncate(at + 1);
        lines.append(piece);
        rest.remove(0, piece.size());
        piece = rest;
        broken = false;
    }
    lines.append(rest);
    return lines;
}

} // namespace

HelpTextStyle HelpTextStyle::Of(const QFont& font, const QColor& color)
{
    return {color, font.bold(), font.italic(), font.underline(), font.strikeOut()};
}

QFont HelpTextStyle::Applied(QFont font) const
{
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    return font;
}

QString HelpPopupLayout::VisibleText() const
{
    QString text;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        for (const HelpTextRun& run : lines.at(i).runs)
            text += run.text;
        if (lines.at(i).endsParagraph && i + 1 < lines.size())
            text += QLatin1Char('\n');
    }
    return text;
}

QColor HelpTagColor(const QString& tag)
{
    for (const TagColor& entry : tagColors) {
        if (tag == QLatin1String(entry.name))
            return QColor::fromRgb(entry.value);
    }
    return {};
}

QPoint PlaceHelpPopup(const QPoint& pointer, const QSize& size, const QRect& screen)
{
    if (pointer.x() == 0 || pointer.y() == 0)
        return pointer;
    const int screenRight = screen.left() + screen.width();
    const int screenBottom = screen.top() + screen.height();
    int x = std::max(pointer.x() - size.width() / 2, screen.left());
    x = std::min(x, screenRight - size.width());
    int y = std::max(pointer.y(), screen.top());
    if (y + size.height() > screenBottom)
        y = screenBottom - size.height() - 20;
    return {x, y};
}

HelpPopupLayout LayoutHelpPopup(const QString& text, const HelpPopupSettings& settings, const QPoint& pointer,
                                const QRect& screen)
{
    HelpTextMeasurer measurer(settings);
    HelpPopupLayout layout;
    layout.lineHeight = QFontMetrics(settings.font).height();

    // Only a line feed ends a line; a carriage return counts as part of the break just before one.
    int widest = 0;
    for (QString source : text.split(QLatin1Char('\n'))) {
        if (source.endsWith(QLatin1Char('\r')))
            source.chop(1);
        const QStringList wrapped = wrapLine(source, measurer, settings, widest);
        for (qsizetype i = 0; i < wrapped.size(); ++i)
            layout.lines.append({wrapped.at(i), i + 1 == wrapped.size(), {}});
    }
    layout.widestLine = widest;

    const int width = settings.adjustPopupWidth
                          ? widest + settings.marginHorizontal + (settings.showShadow ? 7 : 0)
                          : settings.popupWidth;
    const int height = int(layout.lines.size()) * layout.lineHeight + 2 * settings.marginVertical +
                       (settings.showShadow ? 8 : 0);
    layout.size = QSize(width, height);
    layout.position = PlaceHelpPopup(pointer, layout.size, screen);

    // Styles set by tags run on into the following lines.
    HelpTextStyle style = measurer.Base();
    for (HelpPopupLine& line : layout.lines)
        line.runs = measurer.Runs(line.text, style);
    return layout;
}
