/*
 * Builds the common tool dialog on TForm. The constructor sets up the window and the help topic,
 * and AddCloseButton and AddHelpButtons add optional buttons wired to their slots. The key
 * handlers act on F1, Esc or ToolKeyUp only for a release paired with a press kept in m_pressed.
 * The dialog is centred each time it shows.
 */
#include "tools/ToolDialog.h"

#include "toolkit/HelpLauncher.h"
#include "toolkit/TvaButton.h"
#include "toolkit/WhatsThisHelp.h"
#include "tools/ToolControls.h"

#include <QIcon>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>

namespace {

QImage glyph(const QWidget* form, const QString& themeName, QStyle::StandardPixmap fallback)
{
    // Uses a theme icon when the desktop has one, else the style's standard icon, at 16 by 16
    // pixels.
    const QIcon icon = QIcon::fromTheme(themeName, form->style()->standardIcon(fallback));
    return icon.pixmap(16, 16).toImage();
}

} // namespace

ToolDialog::ToolDialog(const QString& name, const QString& caption, int width, int height,
                       const QString& helpTopic)
    : TForm(nullptr)
{
    SetUpDialog(name, caption, width, height);
    HelpTopic = helpTopic;
}

TvaButton* ToolDialog::AddCloseButton(const QRect& geometry)
{
    btnClose = MakeButton(this, QStringLiteral("btnClose"), QStringLiteral("Close"),
                          QStringLiteral("Close this dialog box"), geometry);
    connect(btnClose, &QAbstractButton::clicked, this, &ToolDialog::btnCloseClick);
    return btnClose;
}

void ToolDialog::AddHelpButtons(const QRect& whatsThis, const QRect& help)
{
    mnuHelpQ3 = TvaButton::Make(this, QStringLiteral("mnuHelpQ3"), QString(),
                                QStringLiteral("Click to show ToolTips"));
    mnuHelpQ3->setGeometry(whatsThis);
    mnuHelpQ3->SetGlyph(glyph(this, QStringLiteral("help-contextual"), QStyle::SP_TitleBarContextHelpButton));
    btnHelp =
        TvaButton::Make(this, QStringLiteral("btnHelp"), QString(), QStringLiteral("Click to show Help"));
    btnHelp->setGeometry(help);
    btnHelp->SetGlyph(glyph(this, QStringLiteral("help-contents"), QStyle::SP_DialogHelpButton));
    mdHelp = new TmdFormHelp(this);
    mdHelp->setObjectName(QStringLiteral("mdHelp"));
    // F1 belongs to the dialog: its help topic.
    mdHelp->UseF1 = false;
    connect(mnuHelpQ3, &QAbstractButton::clicked, this, &ToolDialog::mnuHelpQ3Click);
    connect(btnHelp, &QAbstractButton::clicked, this, &ToolDialog::btnHelpClick);
}

void ToolDialog::btnCloseClick()
{
    close();
}

void ToolDialog::btnHelpClick()
{
    ShowHelpTopic(HelpTopic);
}

void ToolDialog::mnuHelpQ3Click()
{
    // The What's This helper exists only after AddHelpButtons.
    if (mdHelp)
        mdHelp->StartWhatsThis();
}

bool ToolDialog::ToolKeyUp(QKeyEvent*)
{
    return false;
}

bool ToolDialog::FormKeyDown(QKeyEvent* event)
{
    m_pressed.insert(event->key());
    // Returning false lets the press go on to the default handling; the key is only remembered.
    return false;
}

bool ToolDialog::FormKeyUp(QKeyEvent* event)
{
    // Auto-repeated releases are ignored, and remove also clears the key so its next release needs
    // a new press.
    if (event->isAutoRepeat() || !m_pressed.remove(event->key()))
        return false;
    switch (event->key()) {
    case Qt::Key_F1:
        // A tool without a help topic does nothing on F1.
        if (!HelpTopic.isEmpty())
            ShowHelpTopic(HelpTopic);
        // F1 counts as handled even when no topic is set.
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    default:
        return ToolKeyUp(event);
    }
}

void ToolDialog::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
    CentreOnScreen(this);
}

void CentreOnScreen(QWidget* window)
{
    // Subtracting the window's own centre puts its middle on the free area's middle. For example,
    // a 620 by 360 dialog on a 1920 by 1040 area has centre (309, 179) and moves to (650, 340).
    if (const QScreen* screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}
