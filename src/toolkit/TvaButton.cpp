#include "toolkit/TvaButton.h"

#include "toolkit/KeyRepeat.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcutEvent>
#include <QtMath>
#include <cmath>

namespace {

// Offsets within a group of six colours, and the first index of each group.
constexpr int kFace = 0;
constexpr int kGrad = 1;
constexpr int kDark = 2;
constexpr int kLight = 3;
constexpr int kBorder = 4;
constexpr int kText = 5;
constexpr int kNormalGroup = 0;
constexpr int kOverGroup = 6;
constexpr int kDownGroup = 12;
constexpr int kDisabledGroup = 18;
constexpr int kFocusRect = 24;

// Marks a colour that a scheme leaves as it is; no colour value has its high byte set.
constexpr quint32 kKeep = 0xFFFFFFFF;

constexpr int kNamedSchemes = 12;

// One row per colour index, one column per named scheme (csNeoDesert .. csSilver).
// clang-format off
constexpr quint32 kSchemeColors[TvaButton::ColorCount][kNamedSchemes] = {
    // NeoDesert NeoSky    NeoGrass  NeoSilver NeoRose   NeoSun    Desert    Grass     Sky       Sun       Rose      Silver
    {0xC6ECFF, 0xFFEEDD, 0xDDF9E8, 0xFFFFFF, 0xE8E8FF, 0xF0FFFF, 0x95DDFF, 0x98EBB7, 0xFFE0C1, 0xA8FFFF, 0xC6C6FF, 0xE0E0E0}, // ColorFace
    {0x37BEFF, 0xFFB66C, 0x5EDF8E, 0xE2E2E2, 0x9595FF, 0x20D8F9, kKeep,    kKeep,    kKeep,    kKeep,    kKeep,    kKeep},    // ColorGrad
    {0x009CE8, 0xFFA851, 0x24B95C, 0xC0C0C0, 0x8282FF, 0x00BBBB, 0x009CE8, 0x24B95C, 0xFFA953, 0x00BBBB, 0x8282FF, 0xAEAEAE}, // ColorDark
    {0xB9E7FF, 0xFFECD9, 0xCBF5DB, 0xF7F7F7, 0xDDDDFF, 0xF2FFFF, 0xB9E7FF, 0xCBF5DB, 0xFFECD9, 0xF2FFFF, 0xDDDDFF, 0xF7F7F7}, // ColorLight
    {0x005680, 0xB35900, 0x156F37, 0x626262, 0x00009D, 0x006464, 0x005680, 0x156F37, 0xB35900, 0x006464, 0x00009D, 0x626262}, // ColorBorder
    {0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000}, // ColorText
    {0xB3E7FF, 0xFFEBD7, 0xBFF2D2, 0xFFFFFF, 0xDFDFFF, 0xD5FCFF, 0x6FD0FF, 0x68E196, 0xFFCD9B, 0x66F3FF, 0xB0B0FF, 0xCFCFCF}, // OverColorFace
    {0x00A3F0, 0xFFA346, 0x3DD877, 0xF9BDA0, 0x7777FF, 0x05BCDC, kKeep,    kKeep,    kKeep,    kKeep,    kKeep,    kKeep},    // OverColorGrad
    {0x008ED2, 0xFF9E3E, 0x23B459, 0xF9BDA0, 0x6A6AFF, 0x00A6A6, 0x008ED2, 0x23B459, 0xFFB164, 0x00A6A6, 0x6A6AFF, 0x797979}, // OverColorDark
    {0x95DAFF, 0xFFE4CA, 0xB5F0CB, 0xF9BDA0, 0xD7D7FF, 0xCCFFFF, 0x95DAFF, 0xB5F0CB, 0xFFE4CA, 0xCCFFFF, 0xD7D7FF, 0xEEEEEE}, // OverColorLight
    {0x005680, 0xB35900, 0x17793D, 0xFF0000, 0x00009D, 0x006464, 0x005680, 0x17793D, 0xB35900, 0x006464, 0x00009D, 0x757575}, // OverColorBorder
    {0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000}, // OverColorText
    {0x2BBAFF, 0xFFB366, 0x4EDC83, 0xFFFFFF, 0xA6A6FF, 0x05D1F5, 0x6FD0FF, 0x4EDC83, 0xFFC082, 0x22EEFF, 0x9F9FFF, 0xD3D3D3}, // DownColorFace
    {0x77D2FF, 0xFFCE9D, 0x80E6A6, 0xF8AA85, 0xB9B9FF, 0x66F0FB, kKeep,    kKeep,    kKeep,    kKeep,    kKeep,    kKeep},    // DownColorGrad
    {0x8AD9FF, 0xFFD3A8, 0x89E7AC, 0xF9BDA0, 0xCECEFF, 0x66F3FF, 0x8AD9FF, 0x89E7AC, 0xFFD3A8, 0x66F3FF, 0x8888FF, 0xE9E9E9}, // DownColorDark
    {0x0077B7, 0xFF9E3E, 0x177D3E, 0xF9BDA0, 0x5E5EFF, 0x008484, 0x0077B7, 0x177D3E, 0xFF9122, 0x008484, 0x5E5EFF, 0x7C7C7C}, // DownColorLight
    {0x0070A6, 0xB35900, 0x167439, 0xFF0000, 0x00009D, 0x006464, 0x0070A6, 0x167439, 0xB35900, 0x006464, 0x00009D, 0x4E4E4E}, // DownColorBorder
    {0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000}, // DownColorText
    {0xEEEEEE, 0xEEEEEE, 0xEEEEEE, 0xEEEEEE, 0xEEEEEE, 0xEEEEEE, 0xE2E2E2, 0xE2E2E2, 0xE2E2E2, 0xE2E2E2, 0xE2E2E2, 0xE2E2E2}, // DisabledColorFace
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, kKeep,    kKeep,    kKeep,    kKeep,    kKeep,    kKeep},    // DisabledColorGrad
    {0xD2D2D2, 0xD2D2D2, 0xD2D2D2, 0xD2D2D2, 0xD2D2D2, 0xD2D2D2, 0xD8D8D8, 0xD8D8D8, 0xD8D8D8, 0xD8D8D8, 0xD8D8D8, 0xD8D8D8}, // DisabledColorDark
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xEAEAEA, 0xEAEAEA, 0xEAEAEA, 0xEAEAEA, 0xEAEAEA, 0xEAEAEA}, // DisabledColorLight
    {0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0xC4C4C4, 0xC4C4C4, 0xC4C4C4, 0xC4C4C4, 0xC4C4C4, 0xC4C4C4}, // DisabledColorBorder
    {0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080}, // DisabledColorText
    {0x4080FF, 0xFFA953, 0x24B95C, 0xFF0000, 0x5E5EFF, 0x00BBBB, 0x4080FF, 0x00A421, 0xDC9B14, 0x008CF4, 0x5E5EFF, 0x8A8A8A}, // ColorFocusRect
};
// clang-format on

// A rectangle outline with the right and bottom edges exclusive, its lines `thickness` pixels wide.
void DrawFrame(QPainter& painter, int left, int top, int right, int bottom, int thickness,
               const QColor& colour)
{
    if (right <= left || bottom <= top)
        return;
    painter.fillRect(left, top, right - left, thickness, colour);
    painter.fillRect(left, bottom - thickness, right - left, thickness, colour);
    painter.fillRect(left, top, thickness, bottom - top, colour);
    painter.fillRect(right - thickness, top, thickness, bottom - top, colour);
}

void FillSpan(QPainter& painter, int x, int y, int width, int height, const QColor& colour)
{
    if (width > 0 && height > 0)
        painter.fillRect(x, y, width, height, colour);
}

// The device pixels of a target. The face and the lines around it are drawn on whole device
// pixels, each line as many device pixels wide as make one pixel of the button (never a blend of
// two), at the edges of the part of the target that a screen surely shows: at a fractional pixel
// ratio the button ends inside a device pixel, which the screen shows or not.
struct DeviceGrid
{
    int unit;
    int width;
    int height;
    int fullWidth;
    int fullHeight;
};

DeviceGrid GridOf(const QImage& target, int width, int height)
{
    const qreal ratio = target.devicePixelRatio();
    return {std::max(1, qFloor(ratio)), std::min(target.width(), qFloor(width * ratio)),
            std::min(target.height(), qFloor(height * ratio)), target.width(), target.height()};
}

} // namespace

// Qt breaks lines at line feeds only; a caption breaks at a carriage return too.
QString TvaButton::CaptionForDrawing(QString caption)
{
    caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    caption.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return caption;
}

QColor WinColorToQColor(quint32 value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

TvaButton* TvaButton::Make(QWidget* parent, const QString& name, const QString& caption, const QString& hint)
{
    auto* button = new TvaButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    if (!hint.isEmpty())
        TForm::SetHint(button, hint);
    return button;
}

TvaButton::TvaButton(QWidget* parent) : QAbstractButton(parent)
{
    // A press takes the focus itself, and only strictly inside the button.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(90, 27);
    setFont(QFont(QStringLiteral("Arial"), 10));
    SetColorScheme(csNeoSilver);
    SetColor(kOverGroup + kGrad, 0xFFFFFF);
    SetColor(kDownGroup + kGrad, 0xFFFFFF);
    SetColor(kDisabledGroup + kGrad, 0xFFFFFF);
    m_colorScheme = csNeoSilver;
}

quint32 TvaButton::Color(int index) const
{
    return index >= 0 && index < ColorCount ? m_colors[index] : 0;
}

void TvaButton::SetColor(int index, quint32 value)
{
    if (index < 0 || index >= ColorCount)
        return;
    m_colors[index] = value;
    m_colorScheme = csCustom;
    update();
}

void TvaButton::SetColorScheme(TColorScheme scheme)
{
    m_colorScheme = scheme;
    if (scheme >= 0 && scheme < kNamedSchemes) {
        for (int index = 0; index < ColorCount; ++index) {
            const quint32 value = kSchemeColors[index][scheme];
            if (value != kKeep)
                SetColor(index, value);
        }
        SetGradient(scheme <= csNeoSun);
        if (scheme == csNeoSilver) {
            SetCtl3D(true);
            SetLayout(blGlyphLeft);
            SetSpacing(0);
        }
    }
    update();
    // Loading went through SetColor, which switched to csCustom.
    m_colorScheme = scheme;
}

void TvaButton::SetCtl3D(bool value)
{
    m_ctl3D = value;
    update();
}

void TvaButton::SetLayout(TButtonLayout value)
{
    m_layout = value;
    update();
}

void TvaButton::SetGlyph(const QImage& glyph)
{
    m_glyph = glyph;
    update();
}

void TvaButton::SetSpacing(int value)
{
    m_spacing = value;
    update();
}

void TvaButton::SetTransparentGlyph(bool value)
{
    m_transparentGlyph = value;
    update();
}

void TvaButton::SetGradient(bool value)
{
    m_gradient = value;
    update();
}

void TvaButton::Click()
{
    click();
}

std::vector<quint32> TvaButton::GradientRows(quint32 face, quint32 gradient, int height)
{
    // A button without height has no rows to spread the colours over.
    if (height <= 0)
        return {face};
    std::array<double, 3> value{};
    std::array<double, 3> step{};
    for (int channel = 0; channel < 3; ++channel) {
        const int from = static_cast<int>((face >> (8 * channel)) & 0xFF);
        const int to = static_cast<int>((gradient >> (8 * channel)) & 0xFF);
        value[channel] = from;
        step[channel] = static_cast<double>(to - from) / height;
    }
    std::vector<quint32> rows;
    rows.reserve(static_cast<size_t>(height) + 1);
    for (int y = 0; y <= height; ++y) {
        quint32 colour = 0;
        for (int channel = 0; channel < 3; ++channel) {
            // nearbyint rounds halves to the even neighbour, as the colours were always rounded.
            const int rounded = static_cast<int>(std::nearbyint(value[channel]));
            colour |= static_cast<quint32>(qBound(0, rounded, 255)) << (8 * channel);
            value[channel] += step[channel];
        }
        rows.push_back(colour);
    }
    return rows;
}

QImage TvaButton::PreparedGlyph() const
{
    QImage glyph = m_glyph.convertToFormat(QImage::Format_ARGB32);
    if (!m_transparentGlyph)
        return glyph;
    // The transparent colour is the pixel at column 0, row width - 1: the bottom-left pixel of a
    // square glyph. A glyph wider than tall has no such pixel; it gets no transparent colour and
    // is drawn whole rather than keyed on a colour read from outside the image.
    const int keyRow = glyph.width() - 1;
    if (keyRow >= glyph.height())
        return glyph;
    const QRgb key = glyph.pixel(0, keyRow);
    for (int y = 0; y < glyph.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(glyph.scanLine(y));
        for (int x = 0; x < glyph.width(); ++x) {
            if (line[x] == key)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return glyph;
}

void TvaButton::PaintButton(QImage& target) const
{
    if (target.isNull())
        return;
    // The button's own pixels: a target of a higher pixel ratio has more device pixels for them.
    const qreal ratio = target.devicePixelRatio();
    const int w = qRound(target.width() / ratio);
    const int h = qRound(target.height() / ratio);
    int group = kNormalGroup;
    if (!isEnabled())
        group = kDisabledGroup;
    else if (m_state == bsDown)
        group = kDownGroup;
    else if (m_state == bsOver)
        group = kOverGroup;
    const auto colour = [this, group](int part) { return WinColorToQColor(m_colors[group + part]); };
    const bool pressed = m_state == bsDown;

    const DeviceGrid grid = GridOf(target, w, h);
    QPainter painter(&target);
    painter.save();
    painter.scale(1 / ratio, 1 / ratio);
    painter.fillRect(0, 0, grid.fullWidth, grid.fullHeight, colour(kFace));
    if (m_gradient) {
        const std::vector<quint32> rows =
            GradientRows(m_colors[group + kFace], m_colors[group + kGrad], grid.height);
        // The last row, the height, lies just below the face; a last device row the screen may
        // show takes it.
        for (int y = 0; y < grid.fullHeight; ++y)
            painter.fillRect(0, y, grid.fullWidth, 1, WinColorToQColor(rows[std::min(y, grid.height)]));
    }
    painter.restore();

    // The caption is measured as one line, ampersands included, and the glyph placed beside it.
    const QString caption = text();
    painter.setFont(font());
    painter.setPen(colour(kText));
    const QFontMetricsF metrics(font(), &target);
    const int tw = static_cast<int>(std::ceil(metrics.horizontalAdvance(caption)));
    const int th = static_cast<int>(std::ceil(metrics.height()));
    int tx = (w - tw) / 2;
    int ty = (h - th) / 2;

    if (!m_glyph.isNull()) {
        const int gw = m_glyph.width();
        const int gh = m_glyph.height();
        const int spacing = caption.isEmpty() ? 0 : m_spacing;
        const int glyphGap = spacing / 2 + spacing % 2;
        const int captionGap = spacing / 2;
        int gx = 0;
        int gy = (h - gh) / 2;
        switch (m_layout) {
        case blGlyphLeft:
            gx = tx - gw / 2 - glyphGap;
            tx = tx + gw / 2 + captionGap;
            break;
        case blGlyphRight:
            gx = tx + tw - gw / 2 + glyphGap;
            tx = tx - gw / 2 - captionGap;
            break;
        case blGlyphTop:
            gx = (w - gw) / 2;
            gy = ty - gh / 2 - gh % 2 - glyphGap;
            ty = ty + gh / 2 + captionGap;
            break;
        case blGlyphBottom:
            gx = (w - gw) / 2;
            gy = ty + th - gh / 2 + glyphGap;
            ty = ty - gh / 2 - captionGap;
            break;
        }
        if (pressed) {
            ++gx;
            ++gy;
        }
        painter.drawImage(gx, gy, PreparedGlyph());
    }

    if (pressed) {
        ++tx;
        ++ty;
    }
    QRect captionRect(tx, ty, tw, th);
    // A caption of several lines starts at the top of the button.
    if (caption.contains(QLatin1Char('\r')))
        captionRect.setTop(1);
    if (!caption.isEmpty()) {
        // The rectangle is as wide as the whole caption on one line, so its lines break at the
        // caption's line breaks only; wrapping at words as well would break a caption whose laid-out
        // width exceeds its measured width by a fraction of a pixel, and push its end below the
        // button. The text is laid out from the top of its rectangle and may leave it.
        const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextDontClip;
        painter.drawText(captionRect, flags, CaptionForDrawing(caption));
    }

    painter.scale(1 / ratio, 1 / ratio);
    const int u = grid.unit;
    const int dw = grid.width;
    const int dh = grid.height;
    DrawFrame(painter, 0, 0, dw, dh, u, colour(kBorder));
    FillSpan(painter, dw, 0, grid.fullWidth - dw, grid.fullHeight, colour(kBorder));
    FillSpan(painter, 0, dh, grid.fullWidth, grid.fullHeight - dh, colour(kBorder));
    if (m_ctl3D) {
        const QColor light = colour(kLight);
        const QColor dark = colour(kDark);
        FillSpan(painter, u, u, u, dh - 2 * u, light);
        FillSpan(painter, u, u, dw - 2 * u, u, light);
        FillSpan(painter, dw - 2 * u, u, u, dh - 3 * u, dark);
        FillSpan(painter, 2 * u, dh - 2 * u, dw - 3 * u, u, dark);
    }
    if (m_focused)
        DrawFrame(painter, 3 * u, 3 * u, dw - 3 * u, dh - 3 * u, u, WinColorToQColor(m_colors[kFocusRect]));
}

bool TvaButton::DialogKey(QKeyEvent* event, bool focused)
{
    if (!CanTakeFocus())
        return false;
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool escape = key == Qt::Key_Escape;
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (((enter && focused) || (escape && m_cancel)) && held == Qt::NoModifier) {
        Click();
        return true;
    }
    // A held Enter clicks once: its repeats may reach whatever window the click brought up.
    if (enter && m_default && !IsKeyRepeat(event)) {
        Click();
        return true;
    }
    return false;
}

QSize TvaButton::sizeHint() const
{
    // The forms' usual button, or larger where the caption (each of its lines) or the glyph needs
    // more: the caption is drawn from a few pixels inside the frame and the focus rectangle.
    const QFontMetrics metrics(font());
    const QStringList lines = CaptionForDrawing(text()).remove(QLatin1Char('&')).split(QLatin1Char('\n'));
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    int height = text().isEmpty() ? 0 : int(lines.size()) * metrics.height();
    if (!m_glyph.isNull()) {
        if (m_layout == blGlyphLeft || m_layout == blGlyphRight) {
            width += m_glyph.width() + m_spacing;
            height = std::max(height, m_glyph.height());
        } else {
            width = std::max(width, m_glyph.width());
            height += m_glyph.height() + m_spacing;
        }
    }
    return QSize(std::max(90, width + 8), std::max(27, height + 4));
}

bool TvaButton::event(QEvent* event)
{
    // The caption's Alt+letter clicks at once, like a key press on the button, rather than after
    // QAbstractButton's animated delay. An ambiguous letter is left to QAbstractButton.
    if (event->type() == QEvent::Shortcut) {
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (!shortcut->isAmbiguous() && shortcut->key() == QKeySequence::mnemonic(text())) {
            if (isEnabled())
                Click();
            return true;
        }
    }
    return QAbstractButton::event(event);
}

void TvaButton::paintEvent(QPaintEvent*)
{
    // Drawn off screen in full, with as many pixels as the screen gives the button, so that a
    // scaled screen shows the caption as sharp as any other text rather than enlarged from a
    // picture at 1x; the same routine renders the button where there is no window.
    const qreal ratio = devicePixelRatioF();
    QImage image(QSize(qCeil(width() * ratio), qCeil(height() * ratio)), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    PaintButton(image);
    QPainter(this).drawImage(0, 0, image);
}

// Every click of QAbstractButton (mouse, click(), Space, the mnemonic) passes here just before
// clicked is emitted. A modal result of mrNone leaves the form open.
void TvaButton::nextCheckState()
{
    QAbstractButton::nextCheckState();
    if (m_modalResult != mrNone) {
        if (auto* form = qobject_cast<TForm*>(window()))
            form->SetModalResult(m_modalResult);
    }
    m_state = bsNormal;
    update();
}

void TvaButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    if (!m_hotTrack)
        return;
    m_state = m_mouseHeld ? bsDown : bsOver;
    update();
}

void TvaButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_state = bsNormal;
    update();
}

bool TvaButton::IsStrictlyInside(const QPoint& pos) const
{
    return pos.x() > 0 && pos.x() < width() && pos.y() > 0 && pos.y() < height();
}

bool TvaButton::CanTakeFocus() const
{
    return isEnabled() && isVisible();
}

void TvaButton::mousePressEvent(QMouseEvent* event)
{
    QAbstractButton::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !IsStrictlyInside(event->position().toPoint()))
        return;
    m_mouseHeld = true;
    m_state = bsDown;
    if (focusPolicy() & Qt::TabFocus)
        setFocus(Qt::MouseFocusReason);
    update();
}

void TvaButton::mouseReleaseEvent(QMouseEvent* event)
{
    // QAbstractButton clicks when the release is over the button; a click may close the form.
    QPointer<TvaButton> alive(this);
    QAbstractButton::mouseReleaseEvent(event);
    if (!alive)
        return;
    m_mouseHeld = false;
    if (m_state != bsNormal && IsStrictlyInside(event->position().toPoint()))
        m_state = m_hotTrack ? bsOver : bsNormal;
    update();
}

void TvaButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        event->accept();
        m_state = bsDown;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        Click();
        return;
    default:
        // Arrows move the focus; other keys travel on to the parent.
        QAbstractButton::keyPressEvent(event);
        break;
    }
    update();
}

void TvaButton::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
        QAbstractButton::keyReleaseEvent(event);
        return;
    }
    event->accept();
    m_state = bsNormal;
    update();
    Click();
}

void TvaButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    m_focused = true;
    update();
}

void TvaButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    m_focused = false;
    m_state = bsNormal;
    update();
}
