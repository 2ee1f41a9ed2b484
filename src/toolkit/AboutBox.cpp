/*
 * Builds the About dialog in code at fixed positions: an About tab with the logo and a version
 * text, and a contact tab whose links the dialog handles itself. The version, product name, year
 * and library version are put into the About text each time the dialog is shown, not at
 * construction. ShowAbout creates the dialog on the stack, centres it on the primary screen and
 * runs it modally. OK, Escape, Ctrl+W and Return end it, and the "?" button or F1 starts the
 * per-control help.
 */
#include "toolkit/AboutBox.h"

#include "store/VersionInfo.h"
#include "toolkit/HelpLauncher.h"
#include "toolkit/TvaButton.h"
#include "toolkit/WhatsThisHelp.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QUrl>

namespace {

// Links containing "http" open in the desktop browser; the one other link names a help topic (see
// htmlcLinkClick).
const QString contactText = QStringLiteral(
    "<b>Contact Us</b><br><br>"
    "Questions, ideas and problem reports are welcome in our support forum:<br>"
    "&nbsp;&nbsp;<a "
    "href=\"https://www.morvenne.com/vbulletin/?src=QVK\">www.morvenne.com/vbulletin</a><br><br>"
    "The latest version of Quillaby is always on our download page:<br>"
    "&nbsp;&nbsp;<a href=\"https://www.morvenne.com/download.htm\">www.morvenne.com/download.htm</a><br><br>"
    "Our web site:<br>"
    "&nbsp;&nbsp;<a href=\"https://www.morvenne.com/?src=QVK\">www.morvenne.com</a><br><br>"
    "New to Quillaby? Read the <a href=\"quick-start\">Quick start</a> in the help.");

QLabel* makeHtmlLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Falls back to the style's computer icon when the application has no window icon; 128 pixels
// matches the size of imLogo.
QPixmap productLogo(const QWidget* form)
{
    const QIcon icon = QApplication::windowIcon().isNull()
                           ? form->style()->standardIcon(QStyle::SP_ComputerIcon)
                           : QApplication::windowIcon();
    return icon.pixmap(128, 128);
}

} // namespace

const QString TxwbHelpAbout::ProductName = QStringLiteral("Quillaby");
const QString TxwbHelpAbout::CopyrightYear = QStringLiteral("2009");
// FillTemplate replaces the placeholders when the dialog is shown; until then the label holds the
// raw template.
const QString TxwbHelpAbout::AboutTemplate =
    QStringLiteral("<b>%PRODUCT%</b><br>"
                   "Copyright &copy; %YEAR% Morvenne. All rights reserved.<br>"
                   "<br>"
                   "This product is Version: %VERSION%<br>"
                   "<br>"
                   "This product runs on Linux, with Qt %QT%.");

TxwbHelpAbout::TxwbHelpAbout(QWidget* parent) : TForm(parent)
{
    SetUpDialog(QStringLiteral("xwbHelpAbout"), QStringLiteral("About"), 534, 325);

    // The dialog is 534 by 325: the bottom 41 pixels hold the buttons and the tabs fill the 284
    // above them.
    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setGeometry(0, 325 - 41, 534, 41);
    btnOK = TvaButton::Make(pnlBottom, QStringLiteral("btnOK"), QStringLiteral("&OK"),
                            QStringLiteral("Close this dialog box"));
    btnOK->setGeometry(446, 7, 80, 27);
    mnuHelpQ3 = TvaButton::Make(pnlBottom, QStringLiteral("mnuHelpQ3"), QString(),
                                QStringLiteral("Click to show ToolTips"));
    mnuHelpQ3->setGeometry(8, 7, 27, 27);
    connect(btnOK, &QAbstractButton::clicked, this, &TxwbHelpAbout::btnOKClick);
    connect(mnuHelpQ3, &QAbstractButton::clicked, this, &TxwbHelpAbout::mnuHelpQ3Click);

    nb = new QTabWidget(this);
    nb->setObjectName(QStringLiteral("nb"));
    nb->setGeometry(0, 0, 534, 325 - 41);
    nb->setStyleSheet(QStringLiteral("QTabBar::tab:selected { font-weight: bold; }"));

    auto* aboutPage = new QWidget;
    imLogo = new QLabel(aboutPage);
    imLogo->setObjectName(QStringLiteral("imLogo"));
    imLogo->setGeometry(12, 12, 128, 128);
    imLogo->setAlignment(Qt::AlignCenter);
    about = makeHtmlLabel(aboutPage, "about", QRect(156, 12, 362, 230));
    about->setText(AboutTemplate);
    SetHint(about, QStringLiteral("About this Application"));
    nb->addTab(aboutPage, QStringLiteral("About"));

    auto* contactPage = new QWidget;
    htmlc = makeHtmlLabel(contactPage, "htmlc", QRect(12, 12, 506, 230));
    htmlc->setText(contactText);
    // The dialog decides what a link does; the label itself never opens one.
    htmlc->setOpenExternalLinks(false);
    // Links react to mouse and keyboard, so linkActivated reaches htmlcLinkClick either way.
    htmlc->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(htmlc, &QLabel::linkActivated, this, &TxwbHelpAbout::htmlcLinkClick);
    nb->addTab(contactPage, QStringLiteral("Contact Us"));

    mdFormHelp = new TmdFormHelp(this);
    mdFormHelp->setObjectName(QStringLiteral("mdFormHelp"));
    mdFormHelp->SetFont(QFont(QStringLiteral("Arial"), 12));
}

// Every occurrence of each placeholder is replaced. qVersion gives the Qt library the program runs
// with, not the one it was built with.
QString TxwbHelpAbout::FillTemplate(QString text, const QString& version)
{
    text.replace(QStringLiteral("%PRODUCT%"), ProductName);
    text.replace(QStringLiteral("%VERSION%"), version);
    text.replace(QStringLiteral("%YEAR%"), CopyrightYear);
    text.replace(QStringLiteral("%QT%"), QString::fromLatin1(qVersion()));
    return text;
}

// FormShow runs before the base class, so each showing resets to the first tab and refreshes the
// version and logo.
void TxwbHelpAbout::showEvent(QShowEvent* event)
{
    FormShow();
    TForm::showEvent(event);
}

void TxwbHelpAbout::FormShow()
{
    mnuHelpQ3->SetGlyph(style()->standardIcon(QStyle::SP_TitleBarContextHelpButton).pixmap(16, 16).toImage());
    nb->setCurrentIndex(0);
    if (btnOK->isEnabled())
        btnOK->setFocus();
    QString version;
    // Gives "Unknown" when the build has no version numbers.
    acVerInfo().FileVersion(false, version);
    SetHint(imLogo, ProductName);
    about->setText(FillTemplate(AboutTemplate, version));
    imLogo->setPixmap(productLogo(this));
}

// The test is for "http" anywhere in the link, not only at its start; everything else is taken as
// a help topic name.
void TxwbHelpAbout::htmlcLinkClick(const QString& href)
{
    if (href.contains(QStringLiteral("http")))
        QDesktopServices::openUrl(QUrl(href));
    else
        ShowHelpTopic(href);
}

void TxwbHelpAbout::mnuHelpQ3Click()
{
    mdFormHelp->StartWhatsThis();
}

void TxwbHelpAbout::btnOKClick()
{
    SetModalResult(mrOk);
}

// Returns true when the key was handled. Return and Enter click OK, so the dialog ends as if OK
// were pressed.
bool TxwbHelpAbout::FormKeyUp(QKeyEvent* event)
{
    const bool ctrlW = event->key() == Qt::Key_W && (event->modifiers() & Qt::ControlModifier);
    if (event->key() == Qt::Key_Escape || ctrlW) {
        close();
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        btnOK->Click();
        return true;
    }
    if (event->key() == Qt::Key_F1) {
        mdFormHelp->StartWhatsThis();
        return true;
    }
    return false;
}

// The parent is whatever window is active, and without a primary screen the dialog is not moved.
// The form lives on the stack, so it is destroyed once ShowModal returns.
void ShowAbout()
{
    TxwbHelpAbout form(QApplication::activeWindow());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    form.ShowModal();
}
