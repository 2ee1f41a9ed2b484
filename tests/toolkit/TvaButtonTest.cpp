/*
 * Checks TvaButton's properties and painting pixel by pixel: the defaults, conversion of Windows
 * colour values, named colour indexes and schemes, gradient rows, the border, the 3D edges and
 * focus rectangle, glyph placement and transparency, caption layout, degenerate sizes and a
 * fractional device pixel ratio. Each render paints the button into an RGB32 image that was first
 * filled with magenta, through PaintButton, so the button need not be shown. Expected colours are
 * written as Windows values and converted through the same function the button uses. Helpers
 * measure the bounding box of non-face pixels, so that tests can compare where the caption and
 * glyph land.
 */
#include "toolkit/TvaButton.h"

#include "support/TestApplication.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <cmath>
#include <gtest/gtest.h>

using testsupport::TestApplication;

namespace {

// Lets expectations use the same red-in-the-low-byte notation as the colour setters.
QRgb Win(quint32 value)
{
    return WinColorToQColor(value).rgb();
}

// The image takes the widget's size, so the default render is 90 by 27.
QImage Render(const TvaButton& button)
{
    QImage image(button.size(), QImage::Format_RGB32);
    // Any pixel that painting leaves untouched stays magenta.
    image.fill(Qt::magenta);
    button.PaintButton(image);
    return image;
}

void GiveFocus(TvaButton& button)
{
    // Sent directly, the event gives the button focus without showing a window.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&button, &focusIn);
}

void MouseEnters(TvaButton& button)
{
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&button, &enter);
}

// The bounding box of the pixels inside the frame that are neither the plain face nor `other`.
QRect InkBox(const QImage& image, QRgb face, QRgb other = 0)
{
    // Starts empty; uniting single-pixel rectangles grows the box. An image with no ink returns an
    // empty box.
    QRect box;
    // Skips two pixels on every side, which covers the border and the 3D edge.
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int x = 2; x < image.width() - 2; ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Format_RGB32 pixels are read back with full alpha, so the default `other` of 0 never
            // matches and excludes nothing.
            if (pixel != face && pixel != other)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The button's own measure of its caption: one line, ampersands included.
QSize CaptionSize(const TvaButton& button, const QImage& device)
{
    // Measured against the render target, so the metrics match that image's resolution.
    const QFontMetricsF metrics(button.font(), &device);
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(button.text()))),
                 static_cast<int>(std::ceil(metrics.height())));
}

// A flat white button with black text in every state, so that only positions differ.
void MakePlain(TvaButton& button)
{
    button.SetGradient(false);
    button.SetCtl3D(false);
    // Steps through indexes 0, 6, 12 and 18, setting the first and sixth colour of each group of
    // six. Index 0 is ColorFace, as the default test shows.
    for (int group = 0; group < 24; group += 6) {
        button.SetColor(group + 0, 0xFFFFFF);
        button.SetColor(group + 5, 0x000000);
    }
}

QImage SolidGlyph(int width, int height, QRgb colour)
{
    QImage glyph(width, height, QImage::Format_RGB32);
    glyph.fill(colour);
    return glyph;
}

} // namespace

TEST(TvaButton, ConstructionGivesTheNeoSilverButtonWithWhiteGradientEnds)
{
    TestApplication();
    TvaButton button;
    // The 90 by 27 default size is what the pixel positions in later tests assume.
    EXPECT_EQ(button.size(), QSize(90, 27));
    EXPECT_EQ(button.ColorScheme(), csNeoSilver);
    EXPECT_EQ(button.ColorFace(), 0xFFFFFFu);
    EXPECT_EQ(button.ColorGrad(), 0xE2E2E2u);
    EXPECT_EQ(button.OverColorBorder(), 0xFF0000u);
    EXPECT_EQ(button.OverColorGrad(), 0xFFFFFFu);
    EXPECT_EQ(button.DownColorGrad(), 0xFFFFFFu);
    EXPECT_EQ(button.DisabledColorGrad(), 0xFFFFFFu);
    EXPECT_EQ(button.ColorFocusRect(), 0xFF0000u);
    EXPECT_TRUE(button.Ctl3D());
    EXPECT_TRUE(button.TransparentGlyph());
    EXPECT_TRUE(button.HotTrack());
    EXPECT_TRUE(button.Gradient());
    EXPECT_FALSE(button.Cancel());
    EXPECT_FALSE(button.Default());
    EXPECT_EQ(button.Layout(), blGlyphLeft);
    EXPECT_EQ(button.Spacing(), 0);
    EXPECT_EQ(button.StatePressed(), bsNormal);
    EXPECT_EQ(button.ModalResult(), mrNone);
    EXPECT_TRUE(button.Glyph().isNull());
    EXPECT_EQ(button.font().family(), "Arial");
    EXPECT_EQ(button.font().pointSize(), 10);
    EXPECT_TRUE(button.focusPolicy() & Qt::TabFocus);
}

TEST(TvaButton, WindowsColourValuesKeepRedInTheLowByte)
{
    EXPECT_EQ(WinColorToQColor(0x0000FF), QColor(255, 0, 0));
    // Bytes are read from the low end as red, green and blue: 0xB35900 gives red 0x00, green 0x59
    // and blue 0xB3.
    EXPECT_EQ(WinColorToQColor(0xB35900), QColor(0x00, 0x59, 0xB3));
}

TEST(TvaButton, NamedColoursMapToTheirIndexes)
{
    TestApplication();
    TvaButton button;
    button.SetColorGrad(0x000001);
    button.SetOverColorLight(0x000002);
    button.SetDownColorLight(0x000003);
    button.SetDisabledColorBorder(0x000004);
    button.SetColorFocusRect(0x000005);
    // Fixes the index of each named setter: ColorGrad is 1, OverColorLight 9, DownColorLight 15,
    // DisabledColorBorder 22 and ColorFocusRect 24.
    EXPECT_EQ(button.Color(1), 0x000001u);
    EXPECT_EQ(button.Color(9), 0x000002u);
    EXPECT_EQ(button.Color(15), 0x000003u);
    EXPECT_EQ(button.Color(22), 0x000004u);
    EXPECT_EQ(button.Color(24), 0x000005u);
}

struct SchemeCell
{
    TColorScheme scheme;
    int index;
    quint32 value;
};

TEST(TvaButton, SchemesLoadTheirColoursAndGradientSetting)
{
    TestApplication();
    const SchemeCell cells[] = {
        {csNeoDesert, 0, 0xC6ECFF},  {csNeoSky, 7, 0xFFA346},   {csNeoGrass, 15, 0x177D3E},
        {csNeoSilver, 13, 0xF8AA85}, {csNeoRose, 24, 0x5E5EFF}, {csNeoSun, 18, 0xEEEEEE},
        {csDesert, 6, 0x6FD0FF},     {csGrass, 24, 0x00A421},   {csSky, 15, 0xFF9122},
        {csSun, 12, 0x22EEFF},       {csRose, 14, 0x8888FF},    {csSilver, 10, 0x757575},
        {csSilver, 22, 0xC4C4C4},    {csSky, 8, 0xFFB164},      {csNeoSun, 2, 0x00BBBB},
    };
    // A fresh button for each cell, so no scheme sees colours left over from another.
    for (const SchemeCell& cell : cells) {
        TvaButton button;
        button.SetColorScheme(cell.scheme);
        EXPECT_EQ(button.ColorScheme(), cell.scheme) << cell.scheme;
        EXPECT_EQ(button.Color(cell.index), cell.value)
            << "scheme " << cell.scheme << " index " << cell.index;
        // Gradient is on exactly for schemes whose enum value is at or below csNeoSun.
        EXPECT_EQ(button.Gradient(), cell.scheme <= csNeoSun) << cell.scheme;
    }
}

TEST(TvaButton, SettingOneColourMakesTheSchemeCustomAndKeepsTheOthers)
{
    TestApplication();
    TvaButton button;
    button.SetColorScheme(csNeoSky);
    std::array<quint32, TvaButton::ColorCount> before{};
    for (int index = 0; index < TvaButton::ColorCount; ++index)
        before[index] = button.Color(index);

    // Index 6 is OverColorFace; every other index must keep the value that the scheme loaded.
    button.SetOverColorFace(0x123456);
    EXPECT_EQ(button.ColorScheme(), csCustom);
    EXPECT_EQ(button.OverColorFace(), 0x123456u);
    for (int index = 0; index < TvaButton::ColorCount; ++index) {
        if (index != 6) {
            EXPECT_EQ(button.Color(index), before[index]) << index;
        }
    }
}

TEST(TvaButton, NeoSilverResetsSpacingCtl3DAndLayoutButOtherSchemesDoNot)
{
    TestApplication();
    TvaButton button;
    button.SetSpacing(4);
    button.SetCtl3D(false);
    button.SetLayout(blGlyphTop);
    button.SetColorScheme(csNeoSky);
    EXPECT_EQ(button.Spacing(), 4);
    EXPECT_FALSE(button.Ctl3D());
    EXPECT_EQ(button.Layout(), blGlyphTop);

    // Only csNeoSilver resets spacing, Ctl3D and layout; csNeoSky above left them alone.
    button.SetColorScheme(csNeoSilver);
    EXPECT_EQ(button.Spacing(), 0);
    EXPECT_TRUE(button.Ctl3D());
    EXPECT_EQ(button.Layout(), blGlyphLeft);
}

TEST(TvaButton, PlainSchemeKeepsGradientColoursAndTurnsGradientOff)
{
    TestApplication();
    TvaButton button;
    button.SetColorGrad(0x010203);
    button.SetOverColorGrad(0x040506);
    button.SetDownColorGrad(0x070809);
    button.SetDisabledColorGrad(0x0A0B0C);
    // A plain scheme loads its face colours but leaves the four gradient ends as they were, and
    // turns the gradient off.
    button.SetColorScheme(csSky);
    EXPECT_FALSE(button.Gradient());
    EXPECT_EQ(button.ColorFace(), 0xFFE0C1u);
    EXPECT_EQ(button.ColorGrad(), 0x010203u);
    EXPECT_EQ(button.OverColorGrad(), 0x040506u);
    EXPECT_EQ(button.DownColorGrad(), 0x070809u);
    EXPECT_EQ(button.DisabledColorGrad(), 0x0A0B0Cu);
}

TEST(TvaButton, CustomSchemeLoadsNothing)
{
    TestApplication();
    TvaButton button;
    button.SetColorFace(0xABCDEF);
    button.SetGradient(false);
    // csCustom changes neither the stored colours nor the gradient flag.
    button.SetColorScheme(csCustom);
    EXPECT_EQ(button.ColorScheme(), csCustom);
    EXPECT_EQ(button.ColorFace(), 0xABCDEFu);
    EXPECT_FALSE(button.Gradient());

    // Stored colours followed by a named scheme give way to the scheme's colours.
    button.SetColorScheme(csNeoSilver);
    EXPECT_EQ(button.ColorFace(), 0xFFFFFFu);
    EXPECT_TRUE(button.Gradient());
}

TEST(TvaButton, GradientRowsRoundHalvesToEven)
{
    struct Case
    {
        quint32 face;
        quint32 gradient;
        int height;
        std::vector<quint32> rows;
    };
    const Case cases[] = {
        {0x000000, 0x000001, 2, {0x000000, 0x000000, 0x000001}}, // 0.5 -> 0
        {0x000001, 0x000002, 2, {0x000001, 0x000002, 0x000002}}, // 1.5 -> 2
        {0x00FF00, 0x00FE00, 2, {0x00FF00, 0x00FE00, 0x00FE00}}, // 254.5 -> 254
        {0xFE0000, 0xFD0000, 2, {0xFE0000, 0xFE0000, 0xFD0000}}, // 253.5 -> 254
        {0x123456, 0x654321, 0, {0x123456}},                     // no height, no division
        {0x123456, 0x654321, 1, {0x123456, 0x654321}},
    };
    // Returns height + 1 rows from face to gradient. Each channel is interpolated separately, and
    // exact halves round to the even value.
    for (const Case& c : cases)
        EXPECT_EQ(TvaButton::GradientRows(c.face, c.gradient, c.height), c.rows) << std::hex << c.face;

    // For 0xFF to 0xE2 over 27 rows, row 1 is 255 − 29/27 ≈ 253.93, which rounds to 254 (0xFE).
    // Row 13 is 255 − 29·13/27 ≈ 241.04, which rounds to 241 (0xF1).
    const std::vector<quint32> silver = TvaButton::GradientRows(0xFFFFFF, 0xE2E2E2, 27);
    ASSERT_EQ(silver.size(), 28u);
    EXPECT_EQ(silver[0], 0xFFFFFFu);
    EXPECT_EQ(silver[1], 0xFEFEFEu);
    EXPECT_EQ(silver[13], 0xF1F1F1u);
    EXPECT_EQ(silver[27], 0xE2E2E2u);
}

TEST(TvaButton, PaintsTheGradientFromFaceToGradientEnd)
{
    TestApplication();
    TvaButton button;
    button.SetColorScheme(csNeoSky);
    button.SetCtl3D(false);
    QImage image = Render(button);
    // Face 0xFFEEDD towards 0xFFB66C over 27 rows, channel by channel.
    EXPECT_EQ(image.pixel(2, 1), Win(0xFFECD9));
    EXPECT_EQ(image.pixel(2, 13), Win(0xFFD3A7));
    EXPECT_EQ(image.pixel(87, 25), Win(0xFFBA74));

    button.SetGradient(false);
    image = Render(button);
    // With the gradient off, every row is the plain face colour.
    EXPECT_EQ(image.pixel(2, 1), Win(0xFFEEDD));
    EXPECT_EQ(image.pixel(2, 25), Win(0xFFEEDD));
}

TEST(TvaButton, PaintsTheBorderOnTheOutermostPixels)
{
    TestApplication();
    TvaButton button;
    button.SetColorScheme(csNeoSky);
    const QImage image = Render(button);
    // The inner edges, drawn later, stop short of the border.
    for (const QPoint point : {QPoint(0, 0), QPoint(45, 0), QPoint(89, 1), QPoint(89, 13), QPoint(89, 26),
                               QPoint(88, 26), QPoint(45, 26), QPoint(1, 26), QPoint(0, 25), QPoint(0, 13)})
        EXPECT_EQ(image.pixel(point), Win(0xB35900)) << point.x() << "," << point.y();
}

TEST(TvaButton, Ctl3DDrawsLightTopLeftAndDarkBottomRightEdges)
{
    TestApplication();
    TvaButton button;
    button.SetColorLight(0x00FF00);
    button.SetColorDark(0x0000FF);
    QImage image = Render(button);
    const QRgb light = Win(0x00FF00);
    const QRgb dark = Win(0x0000FF);
    // The light edge runs along column 1 and row 1. The dark edge runs along column 88 and row 25,
    // and starts as far left as x = 2.
    for (const QPoint point : {QPoint(1, 1), QPoint(1, 13), QPoint(1, 25), QPoint(45, 1), QPoint(87, 1)})
        EXPECT_EQ(image.pixel(point), light) << point.x() << "," << point.y();
    for (const QPoint point : {QPoint(88, 1), QPoint(88, 13), QPoint(88, 25), QPoint(45, 25), QPoint(2, 25)})
        EXPECT_EQ(image.pixel(point), dark) << point.x() << "," << point.y();
    // Each edge is one pixel wide, so the next pixel inwards is not edge-coloured.
    EXPECT_NE(image.pixel(2, 13), light);
    EXPECT_NE(image.pixel(87, 13), dark);

    // Without Ctl3D, neither edge is drawn.
    button.SetCtl3D(false);
    image = Render(button);
    EXPECT_NE(image.pixel(1, 13), light);
    EXPECT_NE(image.pixel(88, 13), dark);
}

TEST(TvaButton, FocusRectangleIsDrawnOnlyWithTheFocus)
{
    TestApplication();
    TvaButton button;
    const QRgb focus = Win(0xFF0000);
    EXPECT_NE(Render(button).pixel(3, 13), focus);

    GiveFocus(button);
    const QImage image = Render(button);
    // The focus rectangle is a one-pixel outline inset three pixels on each side. On a 90 by 27
    // button its columns are 3 and 86 and its rows are 3 and 23.
    for (const QPoint point : {QPoint(3, 3), QPoint(3, 13), QPoint(86, 13), QPoint(45, 3), QPoint(45, 23)})
        EXPECT_EQ(image.pixel(point), focus) << point.x() << "," << point.y();
    for (const QPoint point : {QPoint(2, 13), QPoint(87, 13), QPoint(45, 2), QPoint(45, 24), QPoint(4, 13)})
        EXPECT_NE(image.pixel(point), focus) << point.x() << "," << point.y();
}

TEST(TvaButton, DisabledButtonShowsDisabledColoursEvenUnderTheMouse)
{
    TestApplication();
    TvaButton button;
    MouseEnters(button);
    ASSERT_EQ(button.StatePressed(), bsOver);
    EXPECT_EQ(Render(button).pixel(0, 0), Win(0xFF0000));
    EXPECT_EQ(Render(button).pixel(45, 1), Win(0xF9BDA0));

    // Disabling keeps the hover state but paints the disabled colours.
    button.setEnabled(false);
    EXPECT_EQ(button.StatePressed(), bsOver);
    const QImage image = Render(button);
    EXPECT_EQ(image.pixel(0, 0), Win(0x808080));
    EXPECT_EQ(image.pixel(45, 1), Win(0xFFFFFF));
    EXPECT_EQ(image.pixel(88, 13), Win(0xD2D2D2));
}

TEST(TvaButton, PressedStateShiftsCaptionAndGlyphOnePixel)
{
    TestApplication();
    struct Case
    {
        QString caption;
        bool glyph;
    };
    for (const Case& c : {Case{"OK", false}, Case{"", true}, Case{"&OK", true}}) {
        TvaButton button;
        MakePlain(button);
        button.setText(c.caption);
        button.SetSpacing(4);
        if (c.glyph)
            button.SetGlyph(SolidGlyph(12, 10, qRgb(255, 0, 0)));
        const QImage normal = Render(button);
        // Set by hand, so the same button is rendered in both states.
        button.SetStatePressed(bsDown);
        const QImage pressed = Render(button);

        const QRect ink = InkBox(normal, Win(0xFFFFFF));
        ASSERT_FALSE(ink.isEmpty()) << c.caption.toStdString();
        EXPECT_EQ(InkBox(pressed, Win(0xFFFFFF)), ink.translated(1, 1)) << c.caption.toStdString();
        // Compares the inside of the frame pixel for pixel against the normal render shifted by
        // one. The bounds keep x + 1 and y + 1 clear of the edges and focus rectangle.
        for (int y = 3; y < normal.height() - 5; ++y) {
            for (int x = 3; x < normal.width() - 5; ++x)
                ASSERT_EQ(pressed.pixel(x + 1, y + 1), normal.pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(TvaButton, GlyphIsPlacedByLayoutAndSpacing)
{
    TestApplication();
    struct Case
    {
        TButtonLayout layout;
        int captionDx;
        int captionDy;
    };
    // Glyph 9 x 7, spacing 5: the caption moves by 9/2 + 5/2 = 6 or 7/2 + 5/2 = 5 away from it.
    const Case cases[] = {
        {blGlyphLeft, 6, 0},
        {blGlyphRight, -6, 0},
        {blGlyphTop, 0, 5},
        {blGlyphBottom, 0, -5},
    };
    const QRgb white = Win(0xFFFFFF);
    const QRgb red = qRgb(255, 0, 0);
    TvaButton plain;
    MakePlain(plain);
    plain.resize(120, 60);
    plain.setText("Go");
    const QImage withoutGlyph = Render(plain);
    const QRect captionInk = InkBox(withoutGlyph, white);
    const QSize text = CaptionSize(plain, withoutGlyph);
    const int w = 120;
    const int h = 60;
    // tx and ty are where a centred caption with no glyph would start. The expected glyph
    // positions are worked out from them.
    const int tx = (w - text.width()) / 2;
    const int ty = (h - text.height()) / 2;
    const int gw = 9;
    const int gh = 7;

    for (const Case& c : cases) {
        TvaButton button;
        MakePlain(button);
        button.resize(w, h);
        button.setText("Go");
        button.SetGlyph(SolidGlyph(gw, gh, red));
        button.SetTransparentGlyph(false);
        button.SetSpacing(5);
        button.SetLayout(c.layout);
        const QImage image = Render(button);

        QPoint glyph;
        switch (c.layout) {
        case blGlyphLeft:
            // With glyph width 9 and spacing 5, the glyph's left edge is tx − 4 − 3 = tx − 7.
            glyph = QPoint(tx - gw / 2 - (5 / 2 + 5 % 2), (h - gh) / 2);
            break;
        case blGlyphRight:
            glyph = QPoint(tx + text.width() - gw / 2 + (5 / 2 + 5 % 2), (h - gh) / 2);
            break;
        case blGlyphTop:
            // gh / 2 + gh % 2 rounds half of the 7-pixel height up to 4.
            glyph = QPoint((w - gw) / 2, ty - gh / 2 - gh % 2 - (5 / 2 + 5 % 2));
            break;
        case blGlyphBottom:
            glyph = QPoint((w - gw) / 2, ty + text.height() - gh / 2 + (5 / 2 + 5 % 2));
            break;
        }
        QRect redBox;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Transparency is off, so the pure red glyph is the only red on the white button.
                if (image.pixel(x, y) == red)
                    redBox |= QRect(x, y, 1, 1);
            }
        }
        EXPECT_EQ(redBox, QRect(glyph, QSize(gw, gh))) << c.layout;
        EXPECT_EQ(InkBox(image, white, red), captionInk.translated(c.captionDx, c.captionDy)) << c.layout;
    }

    // Without a caption the spacing does not count.
    TvaButton alone;
    alone.resize(w, h);
    alone.SetGlyph(SolidGlyph(gw, gh, red));
    alone.SetTransparentGlyph(false);
    alone.SetSpacing(5);
    const QImage image = Render(alone);
    // Centred alone: on 120 by 60, the glyph starts at x = 60 − 4 = 56 with no room left for
    // spacing.
    EXPECT_EQ(image.pixel(w / 2 - gw / 2, (h - gh) / 2), red);
    EXPECT_NE(image.pixel(w / 2 - gw / 2 - 1, (h - gh) / 2), red);
}

TEST(TvaButton, TransparentColourComesFromColumnZeroRowWidthMinusOne)
{
    TestApplication();
    const QRgb magenta = qRgb(255, 0, 255);
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb green = qRgb(0, 255, 0);
    const QRgb white = Win(0xFFFFFF);

    // Square: the bottom-left pixel's colour vanishes.
    QImage square = SolidGlyph(16, 16, magenta);
    for (int y = 4; y < 12; ++y) {
        for (int x = 4; x < 12; ++x)
            square.setPixel(x, y, blue);
    }
    TvaButton button;
    MakePlain(button);
    button.SetGlyph(square);
    // Glyphs are centred on the 90 by 27 default: 45 − 8 = 37 across and (27 − 16) / 2 = 5 down.
    const int gx = 45 - 8;
    const int gy = (27 - 16) / 2;
    QImage image = Render(button);
    // The colour at (0, 15), the bottom-left pixel, is the key, so the magenta border shows the
    // white face through it.
    EXPECT_EQ(image.pixel(gx + 1, gy + 1), white);
    EXPECT_EQ(image.pixel(gx + 8, gy + 8), blue);
    // With transparency off, the key colour is drawn as it is.
    button.SetTransparentGlyph(false);
    EXPECT_EQ(Render(button).pixel(gx + 1, gy + 1), magenta);

    // Taller than wide: the key is at (0, 7), not at the bottom-left corner.
    QImage tall = SolidGlyph(8, 16, magenta);
    tall.setPixel(0, 7, green);
    // Green sits both at the key position (0, 7) and at (3, 3). The green at (3, 3) vanishes while
    // the magenta around it stays.
    tall.setPixel(3, 3, green);
    button.SetGlyph(tall);
    button.SetTransparentGlyph(true);
    image = Render(button);
    const int tx = 45 - 4;
    EXPECT_EQ(image.pixel(tx + 3, gy + 3), white);
    EXPECT_EQ(image.pixel(tx + 1, gy + 1), magenta);

    // Wider than tall: row 15 lies outside the glyph, so nothing is transparent.
    const QImage wide = SolidGlyph(16, 8, magenta);
    button.SetGlyph(wide);
    image = Render(button);
    // For a 16 by 8 glyph the key would be row 15, which is outside the glyph, so magenta stays
    // drawn.
    EXPECT_EQ(image.pixel(45 - 8 + 1, (27 - 8) / 2 + 1), magenta);
}

TEST(TvaButton, DegenerateSizesPaintWithoutFault)
{
    TestApplication();
    for (const QSize size :
         {QSize(90, 0), QSize(0, 27), QSize(1, 1), QSize(2, 2), QSize(3, 5), QSize(6, 6)}) {
        TvaButton button;
        button.resize(size);
        button.setText("&OK");
        button.SetGlyph(SolidGlyph(32, 16, qRgb(1, 2, 3)));
        GiveFocus(button);
        QImage image(size, QImage::Format_RGB32);
        button.PaintButton(image);
        // A zero width or height gives a null image, which is skipped. Every other size must still
        // start with the default border colour at its top-left pixel.
        if (!image.isNull()) {
            EXPECT_EQ(image.pixel(0, 0), Win(0x626262)) << size.width() << "x" << size.height();
        }
    }
}

TEST(TvaButton, MultiLineCaptionStartsAtTheTop)
{
    TestApplication();
    const QRgb white = Win(0xFFFFFF);
    auto inkFor = [white](const QString& caption, int height) {
        TvaButton button;
        MakePlain(button);
        button.resize(90, height);
        button.setText(caption);
        return InkBox(Render(button), white);
    };
    const QRect single40 = inkFor("Line one", 40);
    const QRect single60 = inkFor("Line one", 60);
    const QRect multi40 = inkFor("Line one\r\nLine two", 40);
    const QRect multi60 = inkFor("Line one\r\nLine two", 60);
    ASSERT_FALSE(single60.isEmpty());

    // A multi-line caption starts at the same height whether the button is 40 or 60 pixels tall.
    EXPECT_EQ(multi40.top(), multi60.top()) << "a multi-line caption does not follow the height";
    EXPECT_NE(single40.top(), single60.top()) << "a single line is centred";

    // The first line sits where a single line would if its rectangle began at y = 1.
    TvaButton probe;
    probe.setText("Line one");
    const QImage device(1, 1, QImage::Format_RGB32);
    const int th = CaptionSize(probe, device).height();
    // A single line's top sits (60 − th) / 2 below its rectangle. The multi-line caption starts as
    // if that rectangle began at y = 1 with no centring gap.
    EXPECT_EQ(multi60.top() - 1, single60.top() - (60 - th) / 2);
    EXPECT_GT(multi60.height(), single60.height() + th / 2) << "the second line is drawn too";
}

TEST(TvaButton, AmpersandUnderlinesTheAcceleratorInsteadOfShowing)
{
    TestApplication();
    const QRgb white = Win(0xFFFFFF);
    auto inkFor = [white](const QString& caption) {
        TvaButton button;
        MakePlain(button);
        button.setText(caption);
        return InkBox(Render(button), white);
    };
    const QRect plain = inkFor("OK");
    const QRect marked = inkFor("&OK");
    ASSERT_FALSE(plain.isEmpty());
    // The underline lies below the letters, while the width stays within a pixel of "OK" without
    // an ampersand.
    EXPECT_GT(marked.bottom(), plain.bottom()) << "underline below the letters";
    EXPECT_LE(std::abs(marked.width() - plain.width()), 1) << "no ampersand drawn";
}

TEST(TvaButton, LinesLieOnWholeDevicePixelsAtAFractionalRatio)
{
    TestApplication();
    TvaButton button; // 90 x 27
    // At ratio 1.25, the 90 by 27 button covers 112.5 by 33.75 device pixels, so a 113 by 34 image
    // holds all of it.
    QImage image(QSize(113, 34), QImage::Format_RGB32);
    image.setDevicePixelRatio(1.25);
    image.fill(Qt::magenta);
    button.PaintButton(image);

    // A screen at 125 % surely shows 112 x 33 device pixels of the button: the border is one device
    // pixel at their edges, and reaches on over the last row and column, which the screen shows or
    // not; the inner edges lie one device pixel inside.
    const QRgb border = Win(0x626262);
    for (int x = 0; x < image.width(); ++x) {
        // Rows 32 and 33 are the border at the bottom; columns 111 and 112 are the border on the
        // right.
        for (const int y : {0, 32, 33})
            EXPECT_EQ(image.pixel(x, y), border) << x << "," << y;
    }
    for (int y = 0; y < image.height(); ++y) {
        for (const int x : {0, 111, 112})
            EXPECT_EQ(image.pixel(x, y), border) << x << "," << y;
    }
    // The inner light and dark edges each lie exactly one device pixel inside the border, and the
    // pixel next to them already differs.
    EXPECT_EQ(image.pixel(1, 16), Win(0xF7F7F7));
    EXPECT_EQ(image.pixel(56, 1), Win(0xF7F7F7));
    EXPECT_EQ(image.pixel(110, 16), Win(0xC0C0C0));
    EXPECT_EQ(image.pixel(56, 31), Win(0xC0C0C0));
    EXPECT_NE(image.pixel(2, 16), Win(0xF7F7F7));
}
