// The layout of a What's This popup: the text split into lines and wrapped to the width limit,
// the tags that switch colour and style parsed into runs, and the size and place of the box on
// the screen. A function of the text, the settings (whose font does the measuring), the pointer
// and the screen only, so that it is checked without a window.
#pragma once

#include <QChar>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// What the popup takes from its help component.
struct HelpPopupSettings
{
    QFont font;                  // the base font
    QColor textColor{Qt::black}; // the base font's colour
    QColor color{0xFF, 0xFF, 0xEE};
    QColor shadowColor{Qt::black};
    bool showShadow = true;
    int popupWidth = 300; // the width limit, margins included
    bool adjustPopupWidth = true;
    int marginHorizontal = 11;
    int marginVertical = 7;
    bool plainText = false; // tags are shown as written
    QChar tagOpen{u'<'};
    QChar tagClose{u'>'};
};

// The colour and style the tags have set; they carry over from one line to the next.
struct HelpTextStyle
{
    QColor color;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    static HelpTextStyle Of(const QFont& font, const QColor& color);
    QFont Applied(QFont font) const;
    bool operator==(const HelpTextStyle& other) const = default;
};

// A piece of a line drawn in one style.
struct HelpTextRun
{
    QString text;
    int x = 0; // left edge inside the popup
    int width = 0;
    HelpTextStyle style;
};

struct HelpPopupLine
{
    QString text;               // as written, tags included
    bool endsParagraph = false; // the last piece of a line of the source text
    QList<HelpTextRun> runs;
};

struct HelpPopupLayout
{
    QList<HelpPopupLine> lines;
    int lineHeight = 0;
    int widestLine = 0; // the widest measured line, left margin included
    QSize size;
    QPoint position; // top left, in screen coordinates

    // The text as the popup shows it: tags taken out, wrapped lines joined again.
    QString VisibleText() const;
};

HelpPopupLayout LayoutHelpPopup(const QString& text, const HelpPopupSettings& settings, const QPoint& pointer,
                                const QRect& screen);

// Where a box of `size` goes for the pointer: centred on it horizontally with its top at the
// pointer, kept inside the screen's width, and lifted 20 pixels above the bottom edge when it
// would cross it. A pointer with a zero coordinate is taken as the place itself.
QPoint PlaceHelpPopup(const QPoint& pointer, const QSize& size, const QRect& screen);

// The colour a colour tag (in upper case) stands for; an invalid colour for any other tag.
QColor HelpTagColor(const QString& tag);
