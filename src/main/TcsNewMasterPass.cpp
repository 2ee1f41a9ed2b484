/*
 * Builds a fixed-size dialog with two tabs: one page to change the master password, and one
 * showing read-only counts and the data file's path. SetValues must run before ShowModal; it keeps
 * the handed-in password and administration values, fills the counts, and opens or locks the
 * password boxes. Typing is followed through textChanged and through FormKeyUp, which passes
 * key-ups in the three boxes to handlers that recheck the old password and the Caps Lock notice.
 * OK checks the whole change with CheckMasterPasswordChange. Only when no notice comes back does
 * it store the new password and set Accepted, which ShowPropertiesDialog uses to copy the values
 * back.
 */
#include "main/TcsNewMasterPass.h"

#include "main/PropertiesRules.h"
#include "toolkit/DialogService.h"
#include "toolkit/HelpLauncher.h"
#include "toolkit/TvaButton.h"
#include "toolkit/WhatsThisHelp.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

// The smallest client size. The constructor grows it when the layout asks for more; for example, a
// layout hint of 380 by 400 gives 414 by 400.
static const QSize ClientSize(414, 352);
static const QString HelpTopicName = QStringLiteral("admin-tab-properties");

static QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

static QLabel* makeBoldLabel(QWidget* parent, const QString& name, const QString& text)
{
    QLabel* label = makeLabel(parent, name, text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

static QLineEdit* makePasswordEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    return edit;
}

// The counts go into read-only line edits, so they can be selected and copied but not changed.
static QLineEdit* makeCountBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    return box;
}

static TvaButton* makeButton(QWidget* parent, const QString& name, const QString& caption,
                             const QString& hint)
{
    TvaButton* button = TvaButton::Make(parent, name, caption, hint);
    // Every button starts at 90 by 27; the two glyph buttons are made smaller afterwards.
    button->setFixedSize(90, 27);
    return button;
}

TcsNewMasterPass::TcsNewMasterPass(QWidget* parent) : TForm(parent)
{
    SetUpDialog(QStringLiteral("csNewMasterPass"), QStringLiteral("Properties"), ClientSize.width(),
                ClientSize.height());

    main = new QTabWidget(this);
    main->setObjectName(QStringLiteral("main"));
    main->setStyleSheet(QStringLiteral("QTabBar::tab:selected { font-weight: bold; }"));
    CreatePasswordPage();
    CreateMaintenancePage();

    // The zero-margin layout lets the tab widget fill the whole dialog.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(main);

    mdFormHelp1 = new TmdFormHelp(this);
    mdFormHelp1->setObjectName(QStringLiteral("mdFormHelp1"));
    mdFormHelp1->SetFont(QFont(QStringLiteral("Arial"), 12));

    // FormCreate sets glyphs on mnuHelpQ3 and btnHelp, so it must run after CreatePasswordPage,
    // which makes them.
    FormCreate();

    // The size is set once both pages are laid out and is then fixed, so the dialog cannot be
    // resized.
    setFixedSize(layout->sizeHint().expandedTo(ClientSize));
    // The dialog is centred on the available area of its screen; this step is skipped when no
    // screen is known.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TcsNewMasterPass::CreatePasswordPage()
{
    tsPass = new QWidget(main);
    tsPass->setObjectName(QStringLiteral("tsPass"));
    main->addTab(tsPass, QStringLiteral("  Passwords  "));

    lblMaster = makeBoldLabel(tsPass, QStringLiteral("lblMaster"), QStringLiteral("Master Password:"));
    edtOld = makePasswordEdit(tsPass, QStringLiteral("edtOld"));
    lblOld = makeLabel(tsPass, QStringLiteral("lblOld"), QStringLiteral("Old password:"));
    edtNew = makePasswordEdit(tsPass, QStringLiteral("edtNew"));
    lblNew1 = makeLabel(tsPass, QStringLiteral("lblNew1"), QStringLiteral("New password:"));
    edtNew2 = makePasswordEdit(tsPass, QStringLiteral("edtNew2"));
    lblNew2 = makeLabel(tsPass, QStringLiteral("lblNew2"), QStringLiteral("Repeat new password:"));
    lblOld->setBuddy(edtOld);
    lblNew1->setBuddy(edtNew);
    lblNew2->setBuddy(edtNew2);
    // The label starts empty; CheckCapsLock rewrites it on each key-up in a password box.
    lblInfo = makeLabel(tsPass, QStringLiteral("lblInfo"), QString());
    lblDisclaimer = makeBoldLabel(tsPass, QStringLiteral("lblDisclaimer"), QStringLiteral("Disclaimer:"));
    lblWrapA = makeLabel(
        tsPass, QStringLiteral("lblWrapA"),
        QStringLiteral("Make sure you use a password which you will not forget. The vendor cannot recover a "
                       "lost password. This product uses high security to encrypt your data file."));
    lblWrapA->setWordWrap(true);

    btnOK = makeButton(tsPass, QStringLiteral("btnOK"), QStringLiteral("OK"),
                       QStringLiteral("Accept Changes and Close this Dialog Box"));
    btnCancel = makeButton(tsPass, QStringLiteral("btnCancel"), QStringLiteral("Cancel"),
                           QStringLiteral("Cancel Changes and Close this Dialog Box"));
    btnHelp = makeButton(tsPass, QStringLiteral("btnHelp"), QString(),
                         QStringLiteral("Click for F1 Help|Activate F1 Help"));
    mnuHelpQ3 = makeButton(tsPass, QStringLiteral("mnuHelpQ3"), QString(),
                           QStringLiteral("Click for What's This Help|Activate What's This? Help"));
    // The help buttons carry only a glyph, so they are made square.
    for (TvaButton* glyphButton : {btnHelp, mnuHelpQ3})
        glyphButton->setFixedSize(27, 27);

    auto* boxes = new QGridLayout;
    boxes->addWidget(lblOld, 0, 0);
    boxes->addWidget(edtOld, 0, 1);
    boxes->addWidget(lblNew1, 1, 0);
    boxes->addWidget(edtNew, 1, 1);
    boxes->addWidget(lblNew2, 2, 0);
    boxes->addWidget(edtNew2, 2, 1);
    // The stretch keeps the help buttons at the left and pushes OK and Cancel to the right.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mnuHelpQ3);
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    // The stretch before the button row keeps the boxes and the disclaimer at the top when the
    // page is taller than its content.
    auto* layout = new QVBoxLayout(tsPass);
    layout->addWidget(lblMaster);
    layout->addLayout(boxes);
    layout->addWidget(lblInfo);
    layout->addSpacing(8);
    layout->addWidget(lblDisclaimer);
    layout->addWidget(lblWrapA);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(btnOK, &QAbstractButton::clicked, this, &TcsNewMasterPass::btnOKClick);
    connect(btnCancel, &QAbstractButton::clicked, this, &TcsNewMasterPass::btnCancelClick);
    connect(btnHelp, &QAbstractButton::clicked, this, &TcsNewMasterPass::btnHelpClick);
    connect(mnuHelpQ3, &QAbstractButton::clicked, this, &TcsNewMasterPass::mnuHelpQ3Click);
    // A pasted old password opens the boxes as a typed one does.
    connect(edtOld, &QLineEdit::textChanged, this, &TcsNewMasterPass::UpdateNewPasswordBoxes);
}

void TcsNewMasterPass::CreateMaintenancePage()
{
    tsProfile = new QWidget(main);
    tsProfile->setObjectName(QStringLiteral("tsProfile"));
    main->addTab(tsProfile, QStringLiteral("Maintenance"));

    lblCountBookmark = makeCountBox(tsProfile, QStringLiteral("lblCountBookmark"));
    lblCountKeys = makeCountBox(tsProfile, QStringLiteral("lblCountKeys"));
    lblCountDeleted = makeCountBox(tsProfile, QStringLiteral("lblCountDeleted"));
    // A read-only plain text box with a permanent scroll bar lets a long path wrap and be
    // scrolled; Tab moves focus out of it instead of staying inside.
    lblWorkingFilePath = new QPlainTextEdit(tsProfile);
    lblWorkingFilePath->setObjectName(QStringLiteral("lblWorkingFilePath"));
    lblWorkingFilePath->setReadOnly(true);
    lblWorkingFilePath->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lblWorkingFilePath->setTabChangesFocus(true);
    btnClose2 = makeButton(tsProfile, QStringLiteral("btnClose2"), QStringLiteral("Close"),
                           QStringLiteral("Close this dialog box"));

    auto* counts = new QGridLayout;
    counts->addWidget(
        makeLabel(tsProfile, QStringLiteral("lblBookmarks"), QStringLiteral("Number of Bookmarks:")), 0, 0);
    counts->addWidget(lblCountBookmark, 0, 1);
    counts->addWidget(
        makeLabel(tsProfile, QStringLiteral("lblKeywords"), QStringLiteral("Number of Keywords:")), 1, 0);
    counts->addWidget(lblCountKeys, 1, 1);
    counts->addWidget(
        makeLabel(tsProfile, QStringLiteral("lblDeleted"), QStringLiteral("Deleted Bookmarks:")), 2, 0);
    counts->addWidget(lblCountDeleted, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose2);

    auto* layout = new QVBoxLayout(tsProfile);
    layout->addLayout(counts);
    layout->addSpacing(8);
    layout->addWidget(
        makeLabel(tsProfile, QStringLiteral("lblLocation"), QStringLiteral("Current Database Location:")));
    // Stretch factor 1 gives all the spare height of the page to the path box.
    layout->addWidget(lblWorkingFilePath, 1);
    layout->addLayout(buttons);

    // Close shares Cancel's handler, so leaving from this page never accepts a change.
    connect(btnClose2, &QAbstractButton::clicked, this, &TcsNewMasterPass::btnCancelClick);
}

void TcsNewMasterPass::FormCreate()
{
    mnuHelpQ3->SetGlyph(style()->standardIcon(QStyle::SP_TitleBarContextHelpButton).pixmap(16, 16).toImage());
    btnHelp->SetGlyph(style()->standardIcon(QStyle::SP_DialogHelpButton).pixmap(16, 16).toImage());
    // The dialog opens on the maintenance page, not on the password page.
    main->setCurrentWidget(tsProfile);
}

void TcsNewMasterPass::SetValues(const QString& masterPassword, const QString& admin2, const QString& admin3,
                                 const QString& admin4, int entryCount, int deletedCount, int keywordCount,
                                 const QString& dataPath)
{
    // Admin2 to Admin4 are kept only so that ShowPropertiesDialog can hand them back unchanged.
    MasterPassword = masterPassword;
    Admin2 = admin2;
    Admin3 = admin3;
    Admin4 = admin4;

    // With a master password the new one is asked only after the old one was typed; without one
    // there is nothing to type as the old password.
    const bool hasMaster = !MasterPassword.isEmpty();
    edtOld->setEnabled(hasMaster);
    lblOld->setEnabled(hasMaster);
    // Called here so the new-password boxes match the handed-in password before any key is typed.
    UpdateNewPasswordBoxes();

    lblCountBookmark->setText(QString::number(entryCount));
    lblCountDeleted->setText(QString::number(deletedCount));
    lblCountKeys->setText(QString::number(keywordCount));
    lblWorkingFilePath->setPlainText(dataPath);
}

void TcsNewMasterPass::UpdateNewPasswordBoxes()
{
    // Both new-password edits and their labels follow one flag. It is recomputed on every text
    // change and key-up in edtOld, so deleting a character can lock the boxes again.
    const bool open = OldPasswordMatches(MasterPassword, edtOld->text());
    for (QWidget* widget : std::initializer_list<QWidget*>{edtNew, edtNew2, lblNew1, lblNew2})
        widget->setEnabled(open);
}

void TcsNewMasterPass::CheckCapsLock(QKeyEvent* event)
{
    // Reads the platform's native modifier bits of the event rather than Qt's modifiers, and
    // replaces the notice on each call, so releasing any key in a password box refreshes it.
    lblInfo->setText(CapsLockNotice(CapsLockInNativeModifiers(event->nativeModifiers())));
}

void TcsNewMasterPass::edtOldKeyUp(QKeyEvent* event)
{
    UpdateNewPasswordBoxes();
    CheckCapsLock(event);
}

void TcsNewMasterPass::edtNewKeyUp(QKeyEvent* event)
{
    CheckCapsLock(event);
}

void TcsNewMasterPass::edtNew2KeyUp(QKeyEvent* event)
{
    CheckCapsLock(event);
}

void TcsNewMasterPass::btnOKClick()
{
    // An empty notice means the change passed every rule; edtNew2 is passed only for this check
    // and is never stored.
    const QString notice =
        CheckMasterPasswordChange(MasterPassword, edtOld->text(), edtNew->text(), edtNew2->text());
    // When the change is refused, the notice is shown and the dialog stays open with the typed
    // text kept.
    if (!notice.isEmpty()) {
        ShowInfo(QString(), notice, QString());
        return;
    }
    // MasterPassword changes only here, so a cancelled dialog still holds the password that was
    // handed in.
    MasterPassword = edtNew->text();
    Accepted = true;
    SetModalResult(mrOk);
}

// Ends the dialog through close rather than a modal result; callers read Accepted being false.
void TcsNewMasterPass::btnCancelClick()
{
    Accepted = false;
    close();
}

void TcsNewMasterPass::btnHelpClick()
{
    ShowHelpTopic(HelpTopicName);
}

void TcsNewMasterPass::mnuHelpQ3Click()
{
    mdFormHelp1->StartWhatsThis();
}

bool TcsNewMasterPass::FormKeyUp(QKeyEvent* event)
{
    // F1 and Escape are consumed here; Escape calls the handler directly instead of clicking the
    // button.
    switch (event->key()) {
    case Qt::Key_F1:
        btnHelp->Click();
        return true;
    case Qt::Key_Escape:
        btnCancelClick();
        return true;
    default:
        break;
    }
    // The boxes see their own key-ups after the form's preview.
    QWidget* focused = focusWidget();
    if (focused == edtOld)
        edtOldKeyUp(event);
    else if (focused == edtNew)
        edtNewKeyUp(event);
    else if (focused == edtNew2)
        edtNew2KeyUp(event);
    // Returns false so that handling of the key-up goes on after the box handlers have run.
    return false;
}

bool ShowPropertiesDialog(QString& masterPassword, QString& admin2, QString& admin3, QString& admin4,
                          int entryCount, int deletedCount, int keywordCount, const QString& dataPath)
{
    // The active window becomes the parent; there may be none.
    TcsNewMasterPass dialog(QApplication::activeWindow());
    dialog.SetValues(masterPassword, admin2, admin3, admin4, entryCount, deletedCount, keywordCount,
                     dataPath);
    dialog.ShowModal();
    // Only an accepted change is copied back, and the admin values come back exactly as they went
    // in.
    if (dialog.Accepted) {
        masterPassword = dialog.MasterPassword;
        admin2 = dialog.Admin2;
        admin3 = dialog.Admin3;
        admin4 = dialog.Admin4;
    }
    return dialog.Accepted;
}
