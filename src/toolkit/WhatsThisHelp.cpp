#include "toolkit/WhatsThisHelp.h"

#include "toolkit/HelpWindow.h"
#include "toolkit/TForm.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>
#include <QWhatsThis>
#include <algorithm>
#include <stdexcept>

namespace {

bool showHint = true;

// Swallows tool-tip requests while the application's hints are off. It stays installed: an
// application filter installed while an event is being filtered would see that event again.
class ToolTipBlocker : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        return !showHint && event->type() == QEvent::ToolTip;
    }
};

void installToolTipBlocker()
{
    static QPointer<ToolTipBlocker> blocker;
    if (blocker.isNull()) {
        blocker = new ToolTipBlocker(qApp);
        qApp->installEventFilter(blocker);
    }
}

QString longHint(const QWidget* control)
{
    return control->whatsThis();
}

int tagOf(const QWidget* control)
{
    if (const auto* form = qobject_cast<const TForm*>(control))
        return form->Tag;
    return control->property("Tag").toInt();
}

int modalResultOf(QPushButton* button)
{
    const QVariant property = button->property("ModalResult");
    if (property.isValid())
        return property.toInt();
    if (const auto* box = qobject_cast<const QDialogButtonBox*>(button->parentWidget())) {
        const QDialogButtonBox::StandardButton standard = box->standardButton(button);
        if (standard == QDialogButtonBox::Ok)
            return mrOk;
        if (standard == QDialogButtonBox::Cancel)
            return mrCancel;
    }
    return mrNone;
}

// The help a standard push button gets when it has none of its own; empty for other buttons.
QString defaultButtonHelp(QPushButton* button)
{
    const int modalResult = modalResultOf(button);
    if (modalResult == mrOk)
        return QStringLiteral("Closes the dialog box and saves any changes you have made.");
    if (modalResult == mrCancel)
        return QStringLiteral("Closes the dialog box without saving any changes you have made.");
    if (button->text().contains(QLatin1String("Apply")))
        return QStringLiteral("Saves all the changes you have made without closing the dialog box.");
    if (button->text().contains(QLatin1String("Help")))
        return QStringLiteral("Click to display an overview of the dialog box.");
    return {};
}

// A control that brings a menu of its own keeps the right click to itself.
bool hasOwnContextMenu(const QWidget* control)
{
    const Qt::ContextMenuPolicy policy = control->contextMenuPolicy();
    return policy == Qt::CustomContextMenu || policy == Qt::ActionsContextMenu ||
           policy == Qt::PreventContextMenu;
}

bool isBlank(QChar character)
{
    return character.unicode() <= u' ';
}

} // namespace

bool ApplicationHints::ShowHint()
{
    return showHint;
}

void ApplicationHints::SetShowHint(bool show)
{
    installToolTipBlocker();
    showHint = show;
    if (!show)
        QToolTip::hideText();
}

TmdFormHelp::TmdFormHelp(QWidget* owner) : QObject(owner), m_form(owner)
{
    if (owner == nullptr)
        throw std::invalid_argument("Owner must be TWinControl or its descendant!");
    m_font = owner->font();
    m_font.setPointSize(12);
    m_contextMenu = new QMenu(owner);
    m_contextMenu->setObjectName(QStringLiteral("mdFormHelpMenu"));
    installToolTipBlocker();
    qApp->installEventFilter(this);
}

TmdFormHelp::~TmdFormHelp()
{
    qApp->removeEventFilter(this);
    delete m_contextMenu;
}

void TmdFormHelp::SetFont(const QFont& font)
{
    m_font = font;
    m_parentFont = false;
}

void TmdFormHelp::SetFontColor(const QColor& color)
{
    m_fontColor = color;
    m_parentFont = false;
}

void TmdFormHelp::SetPopupWidth(int width)
{
    m_popupWidth = std::clamp(width, MinPopupWidth, MaxPopupWidth);
}

void TmdFormHelp::StartWhatsThis()
{
    QWhatsThis::enterWhatsThisMode();
}

void TmdFormHelp::ShowHelpPopup(QWidget* control, QPoint pos, QString text)
{
    if (pos == QPoint(-1, -1))
        pos = QCursor::pos();
    if (text.isEmpty() && control != nullptr)
        text = longHint(control);
    THelpWindow::Open(this, CleanHelpText(text), pos, control);
}

void TmdFormHelp::ShowHelpFor(QWidget* control)
{
    if (control == nullptr) {
        ShowHelpAt(QCursor::pos());
        return;
    }
    TmdFormHelp* helper = FindFormHelp(control);
    (helper != nullptr ? helper : this)->ShowHelpPopup(control);
}

void TmdFormHelp::ShowHelpAt(const QPoint& globalPos)
{
    if (QWidget* control = FindHelpControl(globalPos))
        ShowHelpPopup(control, globalPos);
}

QWidget* TmdFormHelp::FindHelpControl(const QPoint& globalPos) const
{
    QWidget* control = EnabledControlAt(globalPos);
    ResolveHelpControl(control);
    return control;
}

QWidget* TmdFormHelp::EnabledControlAt(const QPoint& globalPos) const
{
    if (!m_form->isVisible() || !m_form->isEnabled() ||
        !m_form->rect().contains(m_form->mapFromGlobal(globalPos)))
        return nullptr;
    // Walks down from the form through the topmost visible, enabled child under the point; a
    // disabled control lets the point through to what lies beneath it.
    QWidget* found = m_form;
    for (;;) {
        QWidget* next = nullptr;
        const QObjectList& children = found->children();
        for (auto it = children.crbegin(); it != children.crend() && next == nullptr; ++it) {
            auto* child = qobject_cast<QWidget*>(*it);
            if (child == nullptr || child->isWindow() || !child->isVisible() || !child->isEnabled() ||
                child->testAttribute(Qt::WA_TransparentForMouseEvents))
                continue;
            if (child->rect().contains(child->mapFromGlobal(globalPos)))
                next = child;
        }
        if (next == nullptr)
            return found;
        found = next;
    }
}

bool TmdFormHelp::ResolveHelpControl(QWidget*& control)
{
    if (control == nullptr)
        return false;
    if (longHint(control).isEmpty() && tagOf(control) == BorrowOwnerHelpTag) {
        if (auto* owner = qobject_cast<QWidget*>(control->parent()))
            control = owner;
    }
    while (control != nullptr) {
        if (!longHint(control).isEmpty())
            return true;
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            const QString help = defaultButtonHelp(button);
            if (!help.isEmpty()) {
                TForm::SetHint(button, button->toolTip() + QLatin1Char('|') + help);
                return false;
            }
        }
        control = control->isWindow() ? nullptr : control->parentWidget();
    }
    return false;
}

HelpPopupSettings TmdFormHelp::PopupSettings() const
{
    HelpPopupSettings settings;
    settings.font = m_parentFont ? m_form->font() : m_font;
    // Measuring and drawing then agree in pixels, whatever the resolution of what is drawn on.
    if (settings.font.pixelSize() <= 0)
        settings.font.setPixelSize(QFontInfo(settings.font).pixelSize());
    settings.textColor = m_parentFont ? m_form->palette().color(QPalette::WindowText) : m_fontColor;
    settings.color = Color;
    settings.shadowColor = ShadowColor;
    settings.showShadow = ShowShadow;
    settings.popupWidth = m_popupWidth;
    settings.adjustPopupWidth = AdjustPopupWidth;
    settings.marginHorizontal = Margins.Horizontal;
    settings.marginVertical = Margins.Vertical;
    settings.plainText = TextStyle.PlainText;
    settings.tagOpen = TextStyle.TagOpen;
    settings.tagClose = TextStyle.TagClose;
    return settings;
}

bool TmdFormHelp::BelongsToForm(const QWidget* widget) const
{
    return widget == m_form || m_form->isAncestorOf(widget);
}

bool TmdFormHelp::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::WhatsThis:
    case QEvent::QueryWhatsThis:
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::ContextMenu:
        break;
    default:
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !BelongsToForm(widget))
        return false;

    switch (event->type()) {
    case QEvent::QueryWhatsThis:
        // The help cursor stays over every control of the form, with help text or without.
        event->accept();
        return true;
    case QEvent::WhatsThis:
        return WhatsThisClicked(static_cast<QHelpEvent*>(event));
    case QEvent::KeyPress: {
        // F1 reaches the form itself unless a control keeps it, as a help request bubbles up.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (widget == m_form && key->key() == Qt::Key_F1 &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && Active && UseF1)
            ShowHelpAt(QCursor::pos());
        return false;
    }
    case QEvent::MouseButtonPress:
        if (widget == m_form)
            FormClicked(static_cast<QMouseEvent*>(event));
        return false;
    case QEvent::MouseButtonRelease:
        RightButtonReleased(static_cast<QMouseEvent*>(event));
        return false;
    case QEvent::ContextMenu:
        // A dialog's own right-click menu would offer Qt's "What's This?" in place of ours.
        return widget == m_form && qobject_cast<QDialog*>(m_form) != nullptr;
    default:
        return false;
    }
}

bool TmdFormHelp::WhatsThisClicked(QHelpEvent* event)
{
    // Accepted, so that Qt shows no popup of its own; the click ends the mode either way.
    const QPoint pos = event->globalPos();
    event->accept();
    if (QWhatsThis::inWhatsThisMode())
        QWhatsThis::leaveWhatsThisMode();
    if (Active)
        ShowHelpAt(pos);
    return true;
}

void TmdFormHelp::FormClicked(QMouseEvent* event)
{
    // Only a click on the form's background or on a label placed directly on it counts; a
    // control that lets a click pass on to the form is not pointing at help.
    if (event->button() != Qt::LeftButton || !Active)
        return;
    QWidget* hit = m_form->childAt(event->position().toPoint());
    if (hit != nullptr && !(qobject_cast<QLabel*>(hit) != nullptr && hit->parentWidget() == m_form))
        return;
    ShowHelpAt(event->globalPosition().toPoint());
}

void TmdFormHelp::RightButtonReleased(QMouseEvent* event)
{
    // Only the release as the input delivered it first, not the copies that travel on to the
    // parents of a control that ignored it.
    if (event->button() != Qt::RightButton || !event->spontaneous() || !WhatsThis.Enabled || !Active)
        return;
    const QPoint pos = event->globalPosition().toPoint();
    QWidget* control = FindHelpControl(pos);
    m_rightClickControl = control;
    if (control == nullptr || tagOf(control) == NoWhatsThisMenuTag || hasOwnContextMenu(control))
        return;
    bool showPopup = true;
    bool showHelp = false;
    if (OnWhatsThis)
        OnWhatsThis(this, control, pos, showPopup, showHelp);
    if (showPopup) {
        m_contextMenu->clear();
        QAction* item = m_contextMenu->addAction(WhatsThis.Caption);
        connect(item, &QAction::triggered, this, &TmdFormHelp::WhatsThisChosen);
        m_contextMenu->popup(pos);
    } else if (showHelp) {
        ShowHelpFor(control);
    }
}

void TmdFormHelp::WhatsThisChosen()
{
    if (Active && m_rightClickControl != nullptr)
        ShowHelpFor(m_rightClickControl);
}

TmdFormHelp* FindFormHelp(QWidget* control)
{
    if (control == nullptr)
        return nullptr;
    return control->window()->findChild<TmdFormHelp*>(QString(), Qt::FindDirectChildrenOnly);
}

QString CleanHelpText(const QString& text)
{
    QString clean = text;
    if (const qsizetype nul = clean.indexOf(QChar(0)); nul >= 0)
        clean.truncate(nul);
    qsizetype begin = 0;
    qsizetype end = clean.size();
    while (begin < end && isBlank(clean.at(begin)))
        ++begin;
    while (end > begin && isBlank(clean.at(end - 1)))
        --end;
    return clean.mid(begin, end - begin);
}
