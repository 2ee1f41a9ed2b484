// The push button of every form: paints itself completely (gradient face, border, raised inner
// edges, glyph, centred caption, focus rectangle) in one of four looks, and keeps the keyboard
// contract of a dialog push button (Space, Enter, Esc with Cancel, Enter with Default, Alt+letter).
#pragma once

#include "toolkit/TForm.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <array>
#include <vector>

enum TBtnState
{
    bsNormal = 0,
    bsOver = 1,
    bsDown = 2,
};

enum TButtonLayout
{
    blGlyphLeft = 0,
    blGlyphRight = 1,
    blGlyphTop = 2,
    blGlyphBottom = 3,
};

enum TColorScheme
{
    csNeoDesert = 0,
    csNeoSky = 1,
    csNeoGrass = 2,
    csNeoSilver = 3,
    csNeoRose = 4,
    csNeoSun = 5,
    csDesert = 6,
    csGrass = 7,
    csSky = 8,
    csSun = 9,
    csRose = 10,
    csSilver = 11,
    csCustom = 12,
};

// The button's colours are Windows colour values, 0x00BBGGRR, as the forms store them.
QColor WinColorToQColor(quint32 value);

class TvaButton : public QAbstractButton, public DialogKeyTarget
{
    Q_OBJECT

public:
    // Colour indexes 0..23 are four groups of six (normal, over, down, disabled), each in the
    // order face, gradient end, dark edge, light edge, border, text; 24 is the focus rectangle.
    static constexpr int ColorCount = 25;

    explicit TvaButton(QWidget* parent = nullptr);
    // A button as the forms make them: its name, caption and "short|long" hint (none when empty).
    static TvaButton* Make(QWidget* parent, const QString& name, const QString& caption,
                           const QString& hint = QString());

    quint32 Color(int index) const;
    // Stores the colour and makes the scheme csCustom; an index outside 0..24 is ignored.
    void SetColor(int index, quint32 value);

    quint32 ColorFace() const { return Color(0); }
    void SetColorFace(quint32 value) { SetColor(0, value); }
    quint32 ColorGrad() const { return Color(1); }
    void SetColorGrad(quint32 value) { SetColor(1, value); }
    quint32 ColorDark() const { return Color(2); }
    void SetColorDark(quint32 value) { SetColor(2, value); }
    quint32 ColorLight() const { return Color(3); }
    void SetColorLight(quint32 value) { SetColor(3, value); }
    quint32 ColorBorder() const { return Color(4); }
    void SetColorBorder(quint32 value) { SetColor(4, value); }
    quint32 ColorText() const { return Color(5); }
    void SetColorText(quint32 value) { SetColor(5, value); }
    quint32 OverColorFace() const { return Color(6); }
    void SetOverColorFace(quint32 value) { SetColor(6, value); }
    quint32 OverColorGrad() const { return Color(7); }
    void SetOverColorGrad(quint32 value) { SetColor(7, value); }
    quint32 OverColorDark() const { return Color(8); }
    void SetOverColorDark(quint32 value) { SetColor(8, value); }
    quint32 OverColorLight() const { return Color(9); }
    void SetOverColorLight(quint32 value) { SetColor(9, value); }
    quint32 OverColorBorder() const { return Color(10); }
    void SetOverColorBorder(quint32 value) { SetColor(10, value); }
    quint32 OverColorText() const { return Color(11); }
    void SetOverColorText(quint32 value) { SetColor(11, value); }
    quint32 DownColorFace() const { return Color(12); }
    void SetDownColorFace(quint32 value) { SetColor(12, value); }
    quint32 DownColorGrad() const { return Color(13); }
    void SetDownColorGrad(quint32 value) { SetColor(13, value); }
    quint32 DownColorDark() const { return Color(14); }
    void SetDownColorDark(quint32 value) { SetColor(14, value); }
    quint32 DownColorLight() const { return Color(15); }
    void SetDownColorLight(quint32 value) { SetColor(15, value); }
    quint32 DownColorBorder() const { return Color(16); }
    void SetDownColorBorder(quint32 value) { SetColor(16, value); }
    quint32 DownColorText() const { return Color(17); }
    void SetDownColorText(quint32 value) { SetColor(17, value); }
    quint32 DisabledColorFace() const { return Color(18); }
    void SetDisabledColorFace(quint32 value) { SetColor(18, value); }
    quint32 DisabledColorGrad() const { return Color(19); }
    void SetDisabledColorGrad(quint32 value) { SetColor(19, value); }
    quint32 DisabledColorDark() const { return Color(20); }
    void SetDisabledColorDark(quint32 value) { SetColor(20, value); }
    quint32 DisabledColorLight() const { return Color(21); }
    void SetDisabledColorLight(quint32 value) { SetColor(21, value); }
    quint32 DisabledColorBorder() const { return Color(22); }
    void SetDisabledColorBorder(quint32 value) { SetColor(22, value); }
    quint32 DisabledColorText() const { return Color(23); }
    void SetDisabledColorText(quint32 value) { SetColor(23, value); }
    quint32 ColorFocusRect() const { return Color(24); }
    void SetColorFocusRect(quint32 value) { SetColor(24, value); }

    TColorScheme ColorScheme() const { return m_colorScheme; }
    // Loads the colours of a named scheme (csCustom loads nothing); the scheme reads back as chosen.
    void SetColorScheme(TColorScheme scheme);

    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool value);
    TButtonLayout Layout() const { return m_layout; }
    void SetLayout(TButtonLayout value);
    const QImage& Glyph() const { return m_glyph; }
    void SetGlyph(const QImage& glyph);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int value);
    bool TransparentGlyph() const { return m_transparentGlyph; }
    void SetTransparentGlyph(bool value);
    bool Gradient() const { return m_gradient; }
    void SetGradient(bool value);
    bool HotTrack() const { return m_hotTrack; }
    void SetHotTrack(bool value) { m_hotTrack = value; }
    TBtnState StatePressed() const { return m_state; }
    void SetStatePressed(TBtnState value) { m_state = value; }
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int value) { m_modalResult = value; }
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool value) { m_cancel = value; }
    bool Default() const { return m_default; }
    void SetDefault(bool value) { m_default = value; }

    // Clicks the button as the user would (nothing happens while it is disabled).
    void Click();

    // Paints the button, sized as the target (in its device-independent pixels), onto the target
    // in its current look.
    void PaintButton(QImage& target) const;
    // The colours of the gradient's rows 0..height, from face to gradient end.
    static std::vector<quint32> GradientRows(quint32 face, quint32 gradient, int height);
    // The caption as it is drawn: its line breaks, a carriage return among them, as line feeds.
    static QString CaptionForDrawing(QString caption);

    bool DialogKey(QKeyEvent* event, bool focused) override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool IsStrictlyInside(const QPoint& pos) const;
    bool CanTakeFocus() const;
    QImage PreparedGlyph() const;

    TBtnState m_state = bsNormal;
    std::array<quint32, ColorCount> m_colors{};
    bool m_focused = false;
    TColorScheme m_colorScheme = csCustom;
    bool m_ctl3D = true;
    TButtonLayout m_layout = blGlyphLeft;
    QImage m_glyph;
    bool m_transparentGlyph = true;
    bool m_gradient = true;
    int m_spacing = 0;
    int m_modalResult = mrNone;
    bool m_cancel = false;
    bool m_default = false;
    bool m_hotTrack = true;
    bool m_mouseHeld = false;
};
