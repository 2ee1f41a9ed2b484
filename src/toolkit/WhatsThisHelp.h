// "What's This?" help for a dialog form: the user points at a control and a small popup shows
// the control's help text (the long part of its hint, its What's This text in Qt). It rides on
// Qt's What's This machinery: the mode and its cursor come from QWhatsThis, the click in the mode
// arrives as a QEvent::WhatsThis, and QEvent::QueryWhatsThis keeps the help cursor over every
// control of the form. The popup is THelpWindow.
//
// A control's Tag is its dynamic property "Tag" (a form's own Tag for a TForm): 666 makes a
// control without help text borrow its owner's, 995 keeps the right-click menu away from it. A
// standard push button's modal result is its dynamic property "ModalResult" or the OK or Cancel
// role it has in a QDialogButtonBox.
#pragma once

#include "toolkit/HelpPopupLayout.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

class QHelpEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QWidget;

// The application's switch for hint windows (tool tips). Qt keeps no such switch, so while it is
// off a filter on the application swallows the tool-tip requests of every widget.
class ApplicationHints
{
public:
    static bool ShowHint();
    static void SetShowHint(bool show);
};

struct TmdFormHelpMargins
{
    quint8 Horizontal = 11;
    quint8 Vertical = 7;
};

struct TmdTextStyle
{
    bool PlainText = false;
    QChar TagOpen{u'<'};
    QChar TagClose{u'>'};
};

struct TmdWhatsThis
{
    // The right-click menu is offered only while this is on.
    bool Enabled = true;
    QString Caption = QStringLiteral("&What's This?");
};

class TmdFormHelp : public QObject
{
    Q_OBJECT

public:
    static constexpr int BorrowOwnerHelpTag = 666;
    static constexpr int NoWhatsThisMenuTag = 995;
    static constexpr int MinPopupWidth = 40;
    static constexpr int MaxPopupWidth = 1000;

    // Watches `owner` (the form) and all its controls. Throws std::invalid_argument without one.
    explicit TmdFormHelp(QWidget* owner);
    ~TmdFormHelp() override;

    QWidget* Form() const { return m_form; }

    // Gates every help action: the mode's click, F1, the right-click menu and the click on the form.
    bool Active = true;
    bool AdjustPopupWidth = true;
    // Milliseconds after which a popup closes by itself; 0 keeps it open.
    quint16 DelayInterval = 0;
    QColor Color{0xFF, 0xFF, 0xEE};
    QColor ShadowColor{Qt::black};
    bool ShowShadow = true;
    // F1 shows the help of the control under the mouse pointer.
    bool UseF1 = true;
    TmdFormHelpMargins Margins;
    TmdTextStyle TextStyle;
    TmdWhatsThis WhatsThis;

    // The popup's base font and its colour; setting either turns ParentFont off.
    QFont Font() const { return m_font; }
    void SetFont(const QFont& font);
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor& color);
    // When on, the popup takes the form's font each time it opens.
    bool ParentFont() const { return m_parentFont; }
    void SetParentFont(bool parentFont) { m_parentFont = parentFont; }
    // The popup's width limit in pixels, kept within MinPopupWidth..MaxPopupWidth.
    int PopupWidth() const { return m_popupWidth; }
    void SetPopupWidth(int width);

    // Before a popup opens; may change the text.
    std::function<void(TmdFormHelp* sender, QWidget* helpControl, QString& helpMessage)> OnShow;
    // After a popup closed.
    std::function<void(TmdFormHelp* sender, QWidget* helpControl)> OnHide;
    // Before the right-click menu; may suppress it or show the help at once.
    std::function<void(TmdFormHelp* sender, QWidget* helpControl, const QPoint& mousePos, bool& showPopup,
                       bool& showHelp)>
        OnWhatsThis;

    // Enters What's This mode: the help cursor, and the next left click shows the help of the
    // control under the pointer.
    void StartWhatsThis();
    // Opens the popup for `control` at the screen point `pos` ((-1, -1): the mouse pointer); an
    // empty text means the control's help text.
    virtual void ShowHelpPopup(QWidget* control, QPoint pos = QPoint(-1, -1), QString text = QString());
    // The common road to a popup. Without a control: the control with help under the mouse pointer.
    void ShowHelpFor(QWidget* control);
    // The control whose help is shown for the screen point, or null.
    QWidget* FindHelpControl(const QPoint& globalPos) const;
    // Climbs from `control` to the first control with help text: true with it; false with a null
    // control when none has any, or with a standard push button that was just given its help.
    static bool ResolveHelpControl(QWidget*& control);

    // What the popup takes from this component.
    HelpPopupSettings PopupSettings() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool BelongsToForm(const QWidget* widget) const;
    QWidget* EnabledControlAt(const QPoint& globalPos) const;
    void ShowHelpAt(const QPoint& globalPos);
    bool WhatsThisClicked(QHelpEvent* event);
    void FormClicked(QMouseEvent* event);
    void RightButtonReleased(QMouseEvent* event);
    void WhatsThisChosen();

    QWidget* m_form;
    QFont m_font;
    QColor m_fontColor{Qt::black};
    bool m_parentFont = false;
    int m_popupWidth = 300;
    QPointer<QMenu> m_contextMenu;
    QPointer<QWidget> m_rightClickControl;
};

// The help component of the form that holds `control`, or null.
TmdFormHelp* FindFormHelp(QWidget* control);

// Help text as the popup takes it: cut at its first NUL character, blanks and control
// characters trimmed from both ends.
QString CleanHelpText(const QString& text);
