/*
 * Builds the fixed-size "Auto-Update" dialog: a logo, a read-only log pane and a row of four
 * buttons, with the update check writing its log lines straight into the pane and reporting its
 * outcome to CheckFinished. Clicking Check disables the check and update buttons and shows a busy
 * cursor until the outcome arrives, and only an available update enables Update Program. Update
 * Program announces the close, starts the downloader from the executable's folder and quits the
 * application, or reports the missing downloader and stays open. Escape or Ctrl+W close the dialog
 * unless a check is running.
 */
#include "toolkit/TxwbCoreHelpUpdate.h"

#include "toolkit/DialogService.h"
#include "toolkit/TvaButton.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>

namespace {

// Shared top edge of the button row; with the height of 27 the row ends at 313, inside the
// 322-pixel-high dialog.
constexpr int buttonTop = 286;

TvaButton* makeButton(QWidget* parent, const char* name, int left, int width, const QString& caption,
                      const QString& hint)
{
    // Make already sets the name, caption and hint, so only the geometry is left to set here.
    TvaButton* button = TvaButton::Make(parent, QLatin1String(name), caption, hint);
    button->setGeometry(left, buttonTop, width, 27);
    return button;
}

} // namespace

TxwbCoreHelpUpdate::TxwbCoreHelpUpdate(QWidget* parent) : TForm(parent)
{
    SetUpDialog(QStringLiteral("xwbCoreHelpUpdate"), QStringLiteral("Auto-Update"), 574, 322);

    imLogo = new QLabel(this);
    imLogo->setObjectName(QStringLiteral("imLogo"));
    imLogo->setGeometry(8, 8, 128, 128);
    imLogo->setAlignment(Qt::AlignCenter);
    SetHint(imLogo, QStringLiteral("Auto-Update Logo"));

    lblStatus = new QLabel(QStringLiteral("Status:"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(148, 8, 418, 18);

    memDebug = new QPlainTextEdit(this);
    memDebug->setObjectName(QStringLiteral("memDebug"));
    // 28 + 248 = 276, so the log ends ten pixels above the button row at 286.
    memDebug->setGeometry(148, 28, 418, 248);
    memDebug->setReadOnly(true);
    memDebug->setLineWrapMode(QPlainTextEdit::NoWrap);
    // No wrapping and both scroll bars always present: long log lines scroll sideways, and the
    // text area keeps its width as lines arrive.
    memDebug->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memDebug->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    btnOK = makeButton(this, "btnOK", 8, 136, QStringLiteral("Check for Updates"),
                       QStringLiteral("Click to check for new updates"));
    btnView = makeButton(this, "btnView", 148, 136, QStringLiteral("View Updates"),
                         QStringLiteral("Click to view product changes listed on website"));
    btnUpdate2 = makeButton(this, "btnUpdate2", 288, 136, QStringLiteral("Update Program"),
                            QStringLiteral("Click to download and update application"));
    btnCancel = makeButton(this, "btnCancel", 430, 136, QStringLiteral("Close"),
                           QStringLiteral("Click to close this dialog box"));
    connect(btnOK, &QAbstractButton::clicked, this, &TxwbCoreHelpUpdate::btnOKClick);
    connect(btnView, &QAbstractButton::clicked, this, &TxwbCoreHelpUpdate::btnViewClick);
    connect(btnUpdate2, &QAbstractButton::clicked, this, &TxwbCoreHelpUpdate::btnUpdate2Click);
    connect(btnCancel, &QAbstractButton::clicked, this, &TxwbCoreHelpUpdate::btnCancelClick);

    // A child of the dialog, so it is destroyed with it, and its destructor aborts any request
    // still running.
    updateCheck = new UpdateCheck(this);
    connect(updateCheck, &UpdateCheck::LogLine, memDebug, &QPlainTextEdit::appendPlainText);
    connect(updateCheck, &UpdateCheck::Finished, this, &TxwbCoreHelpUpdate::CheckFinished);
    // Runs last because it uses the log pane, the update button and the logo, which must all exist
    // by now.
    FormCreate();
}

void TxwbCoreHelpUpdate::FormCreate()
{
    memDebug->clear();
    memDebug->appendPlainText(QStringLiteral("To begin,"));
    memDebug->appendPlainText(QStringLiteral("Please click \"Check for Updates\" command button."));
    // Update Program stays disabled until a check reports an available update.
    btnUpdate2->setEnabled(false);
    // Falls back to the style's reload icon when the application has no icon of its own.
    const QIcon logo = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_BrowserReload)
                                                           : QApplication::windowIcon();
    imLogo->setPixmap(logo.pixmap(128, 128));
}

void TxwbCoreHelpUpdate::btnOKClick()
{
    // A click while a check runs does nothing, so a second request never starts.
    if (Busy())
        return;
    // The window stays responsive during the check; the commands that depend on its outcome
    // wait for it.
    btnOK->setEnabled(false);
    btnUpdate2->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // CheckForUpdates refuses only when a check is already running, and then no Finished signal
    // comes for this click, so the cursor and buttons are restored here with the last outcome.
    if (!updateCheck->CheckForUpdates())
        CheckFinished(updateCheck->outcome());
}

// Reached through the Finished signal; any outcome other than an available update leaves Update
// Program disabled as the click left it.
void TxwbCoreHelpUpdate::CheckFinished(UpdateCheck::Outcome outcome)
{
    unsetCursor();
    btnOK->setEnabled(true);
    if (outcome == UpdateCheck::Outcome::UpdateAvailable) {
        btnUpdate2->setEnabled(true);
        btnView->setEnabled(true);
    }
}

void TxwbCoreHelpUpdate::btnCancelClick()
{
    close();
}

void TxwbCoreHelpUpdate::btnViewClick()
{
    QDesktopServices::openUrl(UpdateCheck::ProductChangesUrl());
}

void TxwbCoreHelpUpdate::btnUpdate2Click()
{
    // The announcement comes before the downloader is looked for, so it is shown even when the
    // downloader turns out to be missing.
    ShowInfo(QString(), QStringLiteral("This Application will close and install the Updates"), QString());
    // False both when the file is absent and when the process cannot be started; either way the
    // dialog stays open and the program keeps running.
    if (!UpdateCheck::StartDownloader(GetExeFolder())) {
        ShowInfo(QString(),
                 QStringLiteral("Error: The file QuillabyDownloader.Exe was missing. Could not update."),
                 QString());
        return;
    }
    close();
    QCoreApplication::quit();
}

// Returning true marks the key as handled; Escape and Ctrl+W are taken even while a check runs,
// when they close nothing.
bool TxwbCoreHelpUpdate::FormKeyUp(QKeyEvent* event)
{
    const bool ctrlW = event->key() == Qt::Key_W && (event->modifiers() & Qt::ControlModifier);
    if (ctrlW || event->key() == Qt::Key_Escape) {
        if (!Busy())
            close();
        return true;
    }
    return false;
}

void ShowUpdateCheck()
{
    // The dialog lives on the stack with the active window as parent, so it is freed when
    // ShowModal has returned and the function ends.
    TxwbCoreHelpUpdate form(QApplication::activeWindow());
    // Centred on the primary screen's usable area; with no primary screen the dialog keeps its
    // default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    form.ShowModal();
}
