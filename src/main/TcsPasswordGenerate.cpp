/*
 * Builds the password generation options dialog: three case radios, four character checks and two
 * length boxes that map one to one onto the fields of PasswordOptions. The constructor ends in
 * FormCreate, which loads the options from the file at GetOptionsIniPath into the controls;
 * ShowPasswordGenerator saves them back after ShowModal returns. Generate reads the controls as
 * they stand, turns them into character groups, and puts GeneratePassword's result in the result
 * box; the copy button puts that text on the clipboard. F1 opens the help page, or What's This
 * when Shift alone is held.
 */
#include "main/TcsPasswordGenerate.h"

#include "store/Settings.h"
#include "toolkit/DialogService.h"
#include "toolkit/HelpLauncher.h"
#include "toolkit/TvaButton.h"
#include "toolkit/WhatsThisHelp.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <algorithm>

static const QString HelpTopicName = QStringLiteral("admin-tab-generate");
// The title and the advice of the message shown when GeneratePassword reports a minimum above the
// maximum.
static const QString LengthNotice = QStringLiteral("Min. Chars must not be greater than Max. Chars.");
static const QString LengthAdvice = QStringLiteral("Please correct the password length.");

static TvaButton* makeButton(QWidget* parent, const QString& name, const QString& caption,
                             const QString& hint, const QRect& geometry)
{
    TvaButton* button = TvaButton::Make(parent, name, caption, hint);
    button->setGeometry(geometry);
    return button;
}

// The radios share one left edge and one width; the callers space them 24 pixels apart.
static QRadioButton* makeRadio(QWidget* parent, const QString& name, const QString& caption, int top)
{
    auto* radio = new QRadioButton(caption, parent);
    radio->setObjectName(name);
    radio->setGeometry(12, top, 212, 20);
    return radio;
}

static QCheckBox* makeCheck(QWidget* parent, const QString& name, const QString& caption, const QPoint& at)
{
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(name);
    check->setGeometry(at.x(), at.y(), 100, 20);
    return check;
}

// QSpinBox clamps setValue to its range, so a stored length outside 0 to MaxPasswordLength reads
// back at the nearest end of that range.
static QSpinBox* makeLengthBox(QWidget* parent, const QString& name)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(0, MaxPasswordLength);
    return box;
}

// The theme icon of that name is used when the platform theme has one, otherwise the style's
// standard icon; either is rendered at 16 by 16.
static QImage glyph(const QWidget* form, const QString& themeName, QStyle::StandardPixmap fallback)
{
    const QIcon icon = QIcon::fromTheme(themeName, form->style()->standardIcon(fallback));
    return icon.pixmap(16, 16).toImage();
}

// A radio button of a group can only be cleared with its group's exclusivity switched off; a
// stored choice of none must still read back as none.
static void setRadio(QRadioButton* radio, bool checked)
{
    // Checking a radio, or clearing one that is already clear, needs no extra step; only clearing
    // the checked radio goes through the exclusivity switch below.
    if (checked || !radio->isChecked()) {
        radio->setChecked(checked);
        return;
    }
    radio->setAutoExclusive(false);
    radio->setChecked(false);
    radio->setAutoExclusive(true);
}

TmdMuPassword::TmdMuPassword(QWidget* parent) : TForm(parent)
{
    SetUpDialog(QStringLiteral("mdMuPassword"), QStringLiteral("Password Generation Options"), 490, 294);

    // The three radios are children of gbCase, so auto-exclusivity makes them one group.
    gbCase = new QGroupBox(QStringLiteral("  Password Character Case "), this);
    gbCase->setObjectName(QStringLiteral("gbCase"));
    gbCase->setGeometry(8, 8, 236, 100);
    rbC1 = makeRadio(gbCase, QStringLiteral("rbC1"), QStringLiteral("Only 'UPPERCASE' characters"), 24);
    rbC2 = makeRadio(gbCase, QStringLiteral("rbC2"), QStringLiteral("Only 'lowercase' characters"), 48);
    rbC3 = makeRadio(gbCase, QStringLiteral("rbC3"), QStringLiteral("Only Mixed Case"), 72);

    gbInclude = new QGroupBox(QStringLiteral("  Password Characters to Include  "), this);
    gbInclude->setObjectName(QStringLiteral("gbInclude"));
    gbInclude->setGeometry(252, 8, 230, 100);
    cbA1 = makeCheck(gbInclude, QStringLiteral("cbA1"), QStringLiteral("A to Z"), QPoint(12, 24));
    cbA2 = makeCheck(gbInclude, QStringLiteral("cbA2"), QStringLiteral("1 to 9"), QPoint(12, 48));
    cbA3 = makeCheck(gbInclude, QStringLiteral("cbA3"), QStringLiteral("Symbols"), QPoint(120, 24));
    cbA4 = makeCheck(gbInclude, QStringLiteral("cbA4"), QStringLiteral("Spaces"), QPoint(120, 48));

    gbLength = new QGroupBox(QStringLiteral("  Password Length "), this);
    gbLength->setObjectName(QStringLiteral("gbLength"));
    gbLength->setGeometry(8, 114, 236, 84);
    lblP1 = new QLabel(QStringLiteral("Min. Chars:"), gbLength);
    lblP1->setObjectName(QStringLiteral("lblP1"));
    edtP1 = makeLengthBox(gbLength, QStringLiteral("edtP1"));
    lblP2 = new QLabel(QStringLiteral("Max. Chars:"), gbLength);
    lblP2->setObjectName(QStringLiteral("lblP2"));
    edtP2 = makeLengthBox(gbLength, QStringLiteral("edtP2"));
    // One length a row, the boxes after the wider caption, so that neither caption is cut or
    // reaches into a box at a larger font.
    const int captionWidth = std::max(lblP1->sizeHint().width(), lblP2->sizeHint().width());
    lblP1->setGeometry(10, 26, captionWidth, 18);
    edtP1->setGeometry(16 + captionWidth, 24, 52, 22);
    lblP2->setGeometry(10, 54, captionWidth, 18);
    edtP2->setGeometry(16 + captionWidth, 52, 52, 22);
    lblP1->setBuddy(edtP1);
    lblP2->setBuddy(edtP2);

    btnGenerate = makeButton(this, QStringLiteral("btnGenerate"), QStringLiteral("&Generate Password"),
                             QStringLiteral("Generate Password"), QRect(252, 142, 230, 27));

    lblGen = new QLabel(QStringLiteral("Result Password:"), this);
    lblGen->setObjectName(QStringLiteral("lblGen"));
    lblGen->setGeometry(8, 204, 200, 18);
    edtGen = new QLineEdit(this);
    edtGen->setObjectName(QStringLiteral("edtGen"));
    edtGen->setGeometry(8, 224, 440, 25);
    lblGen->setBuddy(edtGen);
    btnCopy = makeButton(this, QStringLiteral("btnCopy"), QString(), QStringLiteral("Copy to Clipboard"),
                         QRect(455, 223, 27, 27));

    mnuHelpQ3 = makeButton(this, QStringLiteral("mnuHelpQ3"), QString(),
                           QStringLiteral("Click to show ToolTips"), QRect(8, 260, 27, 27));
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QString(), QStringLiteral("Click to show Help"),
                         QRect(40, 260, 27, 27));
    btnOK2 = makeButton(this, QStringLiteral("btnOK2"), QStringLiteral("&OK"),
                        QStringLiteral("Accept Password and close dialog"), QRect(298, 260, 90, 27));
    btnCancel =
        makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("&Cancel"),
                   QStringLiteral("Cancel changes and close this dialog box"), QRect(392, 260, 90, 27));

    mdHelp = new TmdFormHelp(this);
    mdHelp->setObjectName(QStringLiteral("mdHelp"));
    // F1 belongs to the form: the help page, or What's This with Shift.
    mdHelp->UseF1 = false;

    connect(btnGenerate, &QAbstractButton::clicked, this, &TmdMuPassword::btnGenerateClick);
    connect(btnCopy, &QAbstractButton::clicked, this, &TmdMuPassword::btnCopyClick);
    connect(btnOK2, &QAbstractButton::clicked, this, &TmdMuPassword::btnOK2Click);
    connect(btnCancel, &QAbstractButton::clicked, this, &TmdMuPassword::btnCancelClick);
    connect(btnHelp, &QAbstractButton::clicked, this, &TmdMuPassword::btnHelpClick);
    connect(mnuHelpQ3, &QAbstractButton::clicked, this, &TmdMuPassword::mnuHelpQ3Click);

    // FormCreate fills the radios, checks and spin boxes from the options file, so it must run
    // after all of them are created.
    FormCreate();

    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TmdMuPassword::FormCreate()
{
    mnuHelpQ3->SetGlyph(glyph(this, QStringLiteral("help-contextual"), QStyle::SP_TitleBarContextHelpButton));
    btnHelp->SetGlyph(glyph(this, QStringLiteral("help-contents"), QStyle::SP_DialogHelpButton));
    btnCopy->SetGlyph(glyph(this, QStringLiteral("edit-copy"), QStyle::SP_FileDialogDetailedView));
    LoadINI();
}

// Each control feeds one field, with no checks, so a minimum above the maximum is kept as it is.
PasswordOptions TmdMuPassword::Options() const
{
    PasswordOptions options;
    options.RB1 = rbC1->isChecked();
    options.RB2 = rbC2->isChecked();
    options.RB3 = rbC3->isChecked();
    options.A1 = cbA1->isChecked();
    options.A2 = cbA2->isChecked();
    options.A3 = cbA3->isChecked();
    options.A4 = cbA4->isChecked();
    options.P1 = edtP1->value();
    options.P2 = edtP2->value();
    return options;
}

// The radios are set in the order rbC1 to rbC3. When several flags are true, the last of them
// stays checked, because checking one clears the others.
void TmdMuPassword::SetOptions(const PasswordOptions& options)
{
    setRadio(rbC1, options.RB1);
    setRadio(rbC2, options.RB2);
    setRadio(rbC3, options.RB3);
    cbA1->setChecked(options.A1);
    cbA2->setChecked(options.A2);
    cbA3->setChecked(options.A3);
    cbA4->setChecked(options.A4);
    edtP1->setValue(options.P1);
    edtP2->setValue(options.P2);
}

void TmdMuPassword::LoadINI()
{
    SetOptions(PasswordOptions::Load(GetOptionsIniPath()));
}

void TmdMuPassword::SaveINI()
{
    // Saves the controls' current state, including options that were never used for a Generate.
    Options().Save(GetOptionsIniPath());
}

void TmdMuPassword::btnGenerateClick()
{
    // The options come from the controls, not from the file, so changes not yet saved apply at
    // once.
    const PasswordOptions options = Options();
    const PasswordCharacterGroups groups = PasswordCharacterGroups::FromOptions(options);
    QString password;
    const PasswordGeneration outcome =
        GeneratePassword(groups.Upper, groups.Lower, groups.Digits, groups.Symbols, groups.Spaces, options.P1,
                         options.P2, password);
    // On this outcome the result box keeps its previous password and focus moves to the minimum
    // box.
    if (outcome == PasswordGeneration::MinimumAboveMaximum) {
        ShowInfo(QString(), LengthNotice, LengthAdvice);
        edtP1->setFocus();
        return;
    }
    // Without any character group nothing is drawn and the box is cleared.
    edtGen->setText(password);
}

void TmdMuPassword::btnCopyClick()
{
    // Selecting all makes the copy take the whole password, whatever part the user had selected;
    // the caret is then put back where it was.
    const int caret = edtGen->cursorPosition();
    edtGen->selectAll();
    edtGen->copy();
    edtGen->setCursorPosition(caret);
}

void TmdMuPassword::btnOK2Click()
{
    // OK and Cancel differ only in the modal result, which ShowPasswordGenerator does not read.
    SetModalResult(mrOk);
}

void TmdMuPassword::btnCancelClick()
{
    SetModalResult(mrCancel);
}

void TmdMuPassword::btnHelpClick()
{
    ShowHelpTopic(HelpTopicName);
}

void TmdMuPassword::mnuHelpQ3Click()
{
    mdHelp->StartWhatsThis();
}

bool TmdMuPassword::FormKeyUp(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F1:
        // The keypad flag is masked out so that only Shift counts. For example, Shift+F1 starts
        // What's This, while plain F1 or Ctrl+Shift+F1 opens the help page.
        if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier)
            mdHelp->StartWhatsThis();
        else
            btnHelp->Click();
        return true;
    case Qt::Key_Escape:
        // Escape goes through the Cancel button; keys other than F1 and Escape return false.
        btnCancel->Click();
        return true;
    default:
        return false;
    }
}

void ShowPasswordGenerator()
{
    TmdMuPassword form(QApplication::activeWindow());
    form.ShowModal();
    // The options are saved whether the dialog ended with OK or Cancel, and no password is handed
    // back to the caller.
    form.SaveINI();
}
