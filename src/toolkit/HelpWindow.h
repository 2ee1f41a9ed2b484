// The What's This popup: a borderless box sized to one help text, drawn once when it opens, over
// what the screen shows behind it where the platform lets us copy that. It closes at the first
// key, click, loss of focus or close request, or when its time runs out. One popup is open at a
// time, and the application's hints stay off while one is.
#pragma once

#include "toolkit/HelpPopupLayout.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QMenu;
class TmdFormHelp;

class THelpWindow : public QWidget
{
    Q_OBJECT

public:
    // Opens a popup with `text` for `control` (may be null) at the screen point `pos`, with the
    // settings and events of `formHelp`. The popup that was open closes, as on losing the focus.
    static THelpWindow* Open(TmdFormHelp* formHelp, const QString& text, const QPoint& pos, QWidget* control);
    // The open popup, or null.
    static THelpWindow* Current();

    ~THelpWindow() override;

    QWidget* HelpControl() const { return m_control; }
    // The text shown, after the component's OnShow had its say.
    QString Text() const { return m_text; }
    const HelpPopupLayout& Layout() const { return m_layout; }
    // The popup as drawn.
    const QImage& Bitmap() const { return m_bitmap; }
    // The menu of a right click on the popup (null before the first).
    QMenu* ContextMenu() const { return m_contextMenu; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    THelpWindow(TmdFormHelp* formHelp, QString text, const QPoint& pos, QWidget* control);
    void Finish();
    void ShowContextMenu(const QPoint& globalPos);
    void CopyText();

    QPointer<TmdFormHelp> m_formHelp;
    QPointer<QWidget> m_control;
    QString m_text;
    QMenu* m_contextMenu = nullptr;
    bool m_closing = false;
    HelpPopupLayout m_layout;
    QImage m_bitmap;
    QTimer m_timer;
};

// Draws a laid-out popup: what lies behind it (`behind`, or plain `faceColor` when null), the
// framed box, the dotted shadow along its bottom and right, and the text in its runs' styles.
QImage RenderHelpPopup(const HelpPopupLayout& layout, const HelpPopupSettings& settings, const QImage& behind,
                       const QColor& faceColor);
