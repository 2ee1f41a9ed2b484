/*
 * Gathers a path and, for a new file, a password typed twice, on one of two tab pages;
 * btnApplyClick passes that input to CheckCreatePage or CheckOpenPage, shows the returned
 * verdict's notice and focus, and only on acceptance stores the file name, sets OK and closes the
 * dialog. Browsing goes through the replaceable FileChooser members, which by default open a Qt
 * file dialog limited to the program's file type, and each chosen path joins its combo's drop-down
 * list. The constructor fills both lists from the options ini file and the destructor writes them
 * back, so paths added while the dialog was open are kept. ShowFileNewDialog runs the dialog
 * modally and reads the results once it has closed.
 */
#include "main/TcsFileNew.h"

#include "platform/WindowHelpers.h"
#include "store/Settings.h"
#include "toolkit/DialogService.h"
#include "toolkit/HelpLauncher.h"
#include "toolkit/TvaButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString FileFilter = QStringLiteral("Quillaby File (*.qvkx)");
const QString FileSuffix = QStringLiteral("qvkx");
const QString ApplyHint = QStringLiteral("Accept Changes and Close this Dialog Box");
// How often queued keystrokes are dropped after a file dialog, so that the key that closed it does
// not reach this dialog.
constexpr int KeyFlushesAfterFileDialog = 6;

// Shared by both choosers: returns the first selected path, or an empty string when the dialog is
// cancelled or nothing is selected.
QString runFileDialog(QWidget* parent, const QString& current, QFileDialog::AcceptMode acceptMode)
{
    QFileDialog dialog(parent);
    dialog.setNameFilter(FileFilter);
    dialog.setDefaultSuffix(FileSuffix);
    dialog.setAcceptMode(acceptMode);
    // A save dialog accepts a name that does not yet exist; an open dialog accepts only an
    // existing file.
    dialog.setFileMode(acceptMode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                             : QFileDialog::ExistingFile);
    // The create page never replaces a file (a chosen existing file is opened instead, with a
    // notice), so a question about replacing it would mislead.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Where the box names a file in a folder that exists, the dialog starts there; otherwise in the
    // folder of the data files, never in whatever folder the program was started from.
    const QString start = current.trimmed();
    if (!start.isEmpty() && QFileInfo(FolderPart(start)).isDir()) {
        dialog.setDirectory(FolderPart(start));
        dialog.selectFile(start);
    } else {
        dialog.setDirectory(GetProductDocumentsDir());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString chooseSaveFile(QWidget* parent, const QString& current)
{
    return runFileDialog(parent, current, QFileDialog::AcceptSave);
}

QString chooseOpenFile(QWidget* parent, const QString& current)
{
    return runFileDialog(parent, current, QFileDialog::AcceptOpen);
}

// An editable combo for a path, whose drop-down list holds the paths chosen earlier.
QComboBox* makePathCombo(QWidget* parent, const QString& name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    // Typed text is a choice, not a list item: only the "..." button adds to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(380);
    // Paths differ by case here; completing "Data" to "data" would name another file.
    if (combo->completer())
        combo->completer()->setCaseSensitivity(Qt::CaseSensitive);
    return combo;
}

QToolButton* makeBrowseButton(QWidget* parent, const QString& name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QStringLiteral("..."));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLineEdit* makePasswordEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    return edit;
}

TvaButton* makeButton(QWidget* parent, const QString& name, const QString& caption)
{
    TvaButton* button = TvaButton::Make(parent, name, caption);
    // Every confirm and cancel button on both pages gets this same fixed size.
    button->setFixedSize(130, 27);
    return button;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

// The leading stretch pushes the buttons to the right edge, with the accept button before cancel.
QHBoxLayout* buttonRow(TvaButton* accept, TvaButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(accept);
    row->addWidget(cancel);
    return row;
}

// Exact, case-sensitive comparison, matching the completer, so "D:/Data/a.qvkx" and
// "d:/data/a.qvkx" count as two different items.
bool listHolds(const QComboBox* combo, const QString& text)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == text)
            return true;
    }
    return false;
}

// Items are returned in list order, which is the order FormDestroy writes back.
QStringList listItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

// Index -1 leaves no item selected; the edit text is also cleared, because an editable combo would
// otherwise still show text.
void fillList(QComboBox* combo, const QStringList& items)
{
    combo->addItems(items);
    // The list offers earlier paths; the box itself starts empty.
    combo->setCurrentIndex(-1);
    combo->clearEditText();
}

} // namespace

// The choosers start as the Qt file dialog functions; tests can assign other FileChooser values
// before a browse button is pressed.
TcsFileNew::TcsFileNew(QWidget* parent)
    : TForm(parent), ChooseSaveFile(chooseSaveFile), ChooseOpenFile(chooseOpenFile)
{
    setObjectName(QStringLiteral("csFileNew"));
    setWindowTitle(QStringLiteral("Create New Database"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    KeyPreview = true;

    main = new QTabWidget(this);
    main->setObjectName(QStringLiteral("main"));
    CreateCreatePage();
    CreateOpenPage();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(main);
    // With a fixed size constraint the dialog takes its layout's size and cannot be resized by the
    // user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FormCreate();

    // The dialog is sized first so that rect() already has its final size when it is centred on
    // the screen's available area.
    adjustSize();
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

TcsFileNew::~TcsFileNew()
{
    // The recent lists are saved on every destruction, whether the dialog ended with a
    // confirmation or a cancel.
    FormDestroy();
}

void TcsFileNew::CreateCreatePage()
{
    advmain = new QWidget(main);
    advmain->setObjectName(QStringLiteral("advmain"));
    main->addTab(advmain, QStringLiteral("  Create New Database"));

    lblDbPath = makeLabel(advmain, QStringLiteral("lblDbPath"),
                          QStringLiteral("Please specify filename to create new Database:"));
    edtDbPath = makePathCombo(advmain, QStringLiteral("edtDbPath"));
    btnDbPathBrowse = makeBrowseButton(advmain, QStringLiteral("btnDbPathBrowse"));
    lblNew = makeLabel(advmain, QStringLiteral("lblNew"), QStringLiteral("New password"));
    edtNew = makePasswordEdit(advmain, QStringLiteral("edtNew"));
    lblNew2 = makeLabel(advmain, QStringLiteral("lblNew2"), QStringLiteral("Repeat new password"));
    edtNew2 = makePasswordEdit(advmain, QStringLiteral("edtNew2"));
    lblLength = makeLabel(advmain, QStringLiteral("lblLength"),
                          QStringLiteral("(4 Characters Minimum, 16 characters maximum)"));
    lblDisclaimer = makeLabel(advmain, QStringLiteral("lblDisclaimer"), QStringLiteral("Disclaimer:"));
    QFont bold = lblDisclaimer->font();
    bold.setBold(true);
    lblDisclaimer->setFont(bold);
    lblDisclaimerText = makeLabel(
        advmain, QStringLiteral("lblDisclaimerText"),
        QStringLiteral(
            "Make sure you use a password which you will not forget. The vendor cannot recover a lost "
            "password. This product uses high security to encrypt your data file."));
    btnApply = makeButton(advmain, QStringLiteral("btnApply"), QStringLiteral("Create Database"));
    SetHint(btnApply, ApplyHint);
    btnApply->SetDefault(true);
    btnCancel = makeButton(advmain, QStringLiteral("btnCancel"), QStringLiteral("Cancel"));
    SetHint(btnCancel, QStringLiteral("Cancel Changes"));
    // These two labels stay on one line beside their boxes, unlike the other labels, which
    // makeLabel sets to word wrap.
    for (QLabel* label : {lblNew, lblNew2})
        label->setWordWrap(false);
    lblNew->setBuddy(edtNew);
    lblNew2->setBuddy(edtNew2);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(edtDbPath, 1);
    pathRow->addWidget(btnDbPathBrowse);
    auto* passwords = new QGridLayout;
    passwords->addWidget(lblNew, 0, 0);
    passwords->addWidget(edtNew, 0, 1);
    passwords->addWidget(lblNew2, 1, 0);
    passwords->addWidget(edtNew2, 1, 1);
    passwords->addWidget(lblLength, 2, 1);

    auto* layout = new QVBoxLayout(advmain);
    layout->addWidget(lblDbPath);
    layout->addLayout(pathRow);
    layout->addSpacing(8);
    layout->addLayout(passwords);
    layout->addSpacing(8);
    layout->addWidget(lblDisclaimer);
    layout->addWidget(lblDisclaimerText);
    layout->addStretch();
    layout->addLayout(buttonRow(btnApply, btnCancel));

    connect(btnDbPathBrowse, &QToolButton::clicked, this, &TcsFileNew::edtDbPathButtonClickAlt);
    connect(btnApply, &QAbstractButton::clicked, this, &TcsFileNew::btnApplyClick);
    connect(btnCancel, &QAbstractButton::clicked, this, &TcsFileNew::btnCancelClick);
}

void TcsFileNew::CreateOpenPage()
{
    tsOpen = new QWidget(main);
    tsOpen->setObjectName(QStringLiteral("tsOpen"));
    main->addTab(tsOpen, QStringLiteral("  Open an Existing Database  "));

    Label1 = makeLabel(tsOpen, QStringLiteral("Label1"),
                       QStringLiteral("1. Choose the file only through your desktop's file dialog.\n"
                                      "2. Open that dialog with the \"...\" button beside the box below.\n"
                                      "3. Type or pick the file name there and press the dialog's Open "
                                      "button.\n"
                                      "4. Then press \"Open Database\"."));
    rbOpen =
        new QRadioButton(QStringLiteral("&Please specify filename to open an existing Database:"), tsOpen);
    rbOpen->setObjectName(QStringLiteral("rbOpen"));
    // With rbOpen checked from the start, the open page reports fnmOpen unless the user picks the
    // demo file.
    rbOpen->setChecked(true);
    edtOpen = makePathCombo(tsOpen, QStringLiteral("edtOpen"));
    SetHint(edtOpen, QStringLiteral("Enter New Database Name"));
    btnOpenBrowse = makeBrowseButton(tsOpen, QStringLiteral("btnOpenBrowse"));
    rbDemo = new QRadioButton(QStringLiteral("Open &Demo Database"), tsOpen);
    rbDemo->setObjectName(QStringLiteral("rbDemo"));
    cbCheck = new QCheckBox(QStringLiteral("Force New Demo Database"), tsOpen);
    cbCheck->setObjectName(QStringLiteral("cbCheck"));
    SetHint(cbCheck, QStringLiteral("Force Overwrite and Reset Database Contents"));
    btnOpen = makeButton(tsOpen, QStringLiteral("btnOpen"), QStringLiteral("Open Database"));
    SetHint(btnOpen, ApplyHint);
    // Only the shown page's button is visible, and so only it takes Enter.
    btnOpen->SetDefault(true);
    btnCancel2 = makeButton(tsOpen, QStringLiteral("btnCancel2"), QStringLiteral("Cancel"));

    auto* pathRow = new QHBoxLayout;
    pathRow->addSpacing(20);
    pathRow->addWidget(edtOpen, 1);
    pathRow->addWidget(btnOpenBrowse);
    auto* demoRow = new QHBoxLayout;
    demoRow->addSpacing(20);
    demoRow->addWidget(cbCheck);
    demoRow->addStretch();

    auto* layout = new QVBoxLayout(tsOpen);
    layout->addWidget(Label1);
    layout->addSpacing(8);
    layout->addWidget(rbOpen);
    layout->addLayout(pathRow);
    layout->addSpacing(8);
    layout->addWidget(rbDemo);
    layout->addLayout(demoRow);
    layout->addStretch();
    layout->addLayout(buttonRow(btnOpen, btnCancel2));

    // The hint follows the box's text. Mouse moves over the box reach its line edit; the form's
    // application-wide filter sees them there.
    edtOpen->setMouseTracking(true);
    edtOpen->lineEdit()->setMouseTracking(true);

    connect(btnOpenBrowse, &QToolButton::clicked, this, &TcsFileNew::edtOpenButtonClickAlt);
    // Both confirm buttons call btnApplyClick, which reads the current page to decide which checks
    // to run.
    connect(btnOpen, &QAbstractButton::clicked, this, &TcsFileNew::btnApplyClick);
    connect(btnCancel2, &QAbstractButton::clicked, this, &TcsFileNew::btnCancelClick);
}

void TcsFileNew::FormCreate()
{
    main->setCurrentWidget(advmain);
    // Typing starts in the page's first box, not on the tab strip that comes first in the tab order.
    FocusFirstBox();
    // Runs on each page change, whether it came from a click on a tab or from the keyboard.
    connect(main, &QTabWidget::currentChanged, this, [this] {
        // Arrows on the focused tab strip move from page to page; the strip keeps the focus then.
        if (!main->tabBar()->hasFocus())
            FocusFirstBox();
    });
    const QString iniPath = GetOptionsIniPath();
    // The two pages read separate ini sections, so a path chosen on one page does not appear in
    // the other page's list.
    fillList(edtDbPath, ReadRecentFiles(iniPath, RecentCreateSection));
    fillList(edtOpen, ReadRecentFiles(iniPath, RecentOpenSection));
}

void TcsFileNew::FocusFirstBox()
{
    if (main->currentWidget() == tsOpen)
        edtOpen->setFocus();
    else
        edtDbPath->setFocus();
}

void TcsFileNew::FormDestroy()
{
    const QString iniPath = GetOptionsIniPath();
    WriteRecentFiles(iniPath, RecentCreateSection, listItems(edtDbPath));
    WriteRecentFiles(iniPath, RecentOpenSection, listItems(edtOpen));
}

int TcsFileNew::Mode() const
{
    // On the create page the answer is fnmOpen only when the last accepted confirmation named an
    // existing file. Because the page is read at call time, the result depends on the page shown
    // when the dialog closed.
    if (main->currentWidget() == advmain)
        return m_openExisting ? fnmOpen : fnmCreate;
    return rbOpen->isChecked() ? fnmOpen : fnmDemo;
}

void TcsFileNew::GetResults(int& mode, QString& path, QString& password, bool& forceDemo) const
{
    mode = Mode();
    path = FileName;
    // For the open and demo modes the password comes back empty; forceDemo is read whatever the
    // mode is.
    password = mode == fnmCreate ? edtNew->text() : QString();
    forceDemo = cbCheck->isChecked();
}

bool TcsFileNew::IsNewPath(const QString& text) const
{
    return !listHolds(edtDbPath, text);
}

void TcsFileNew::btnApplyClick()
{
    // Example: on the open page with rbDemo checked, CheckOpenPage gets false together with the
    // box text, and the outcome then depends only on its verdict.
    const FileNewVerdict verdict =
        main->currentWidget() == tsOpen
            ? CheckOpenPage(rbOpen->isChecked(), edtOpen->currentText())
            : CheckCreatePage(edtDbPath->currentText(), edtNew->text(), edtNew2->text());
    ShowVerdict(verdict);
    if (!verdict.accepted)
        return;
    // A demo verdict leaves FileName as it was, which may still be empty.
    if (verdict.mode != fnmDemo)
        FileName = verdict.fileName;
    // Reset on each accepted confirmation, so a later acceptance on the open page clears a flag
    // set earlier on the create page.
    m_openExisting = main->currentWidget() == advmain && verdict.mode == fnmOpen;
    // OK is set before the modal result ends the dialog, so ShowFileNewDialog sees it once
    // ShowModal returns.
    OK = true;
    SetModalResult(mrOk);
}

void TcsFileNew::ShowVerdict(const FileNewVerdict& verdict)
{
    // A notice can come with an accepted verdict, such as an existing file named on the create
    // page; focus moves only after the message box is closed.
    if (!verdict.notice.isEmpty())
        ShowInfo(QString(), verdict.notice, QString());
    switch (verdict.focus) {
    case FileNewFocus::DbPath:
        edtDbPath->setFocus();
        break;
    case FileNewFocus::NewPassword:
        edtNew->setFocus();
        break;
    case FileNewFocus::OpenPath:
        edtOpen->setFocus();
        break;
    case FileNewFocus::None:
        break;
    }
}

void TcsFileNew::btnCancelClick()
{
    // Closing with OK false makes ShowFileNewDialog return false, whatever the fields hold.
    OK = false;
    close();
}

void TcsFileNew::edtDbPathButtonClickAlt()
{
    ChooseInto(edtDbPath, ChooseSaveFile);
}

void TcsFileNew::edtOpenButtonClickAlt()
{
    ChooseInto(edtOpen, ChooseOpenFile);
}

void TcsFileNew::ChooseInto(QComboBox* combo, const FileChooser& chooser)
{
    // A missing chooser counts as a cancel; the keystroke flushing below runs even then.
    const QString chosen = chooser ? chooser(this, combo->currentText()) : QString();
    if (!chosen.isEmpty()) {
        // Each path is listed once, in the list of the box it was chosen for.
        if (!listHolds(combo, chosen))
            combo->addItem(chosen);
        combo->setCurrentText(chosen);
    }
    // The flushing also runs after a cancelled dialog, because the key that closed it is still
    // queued.
    for (int i = 0; i < KeyFlushesAfterFileDialog; ++i)
        FlushKeyMessages();
}

void TcsFileNew::edtOpenMouseMove()
{
    // The tool tip is set directly, not as a "short|long" hint: a path may hold a "|". Its line break
    // is "\n" here.
    edtOpen->setToolTip(QStringLiteral("Ctrl+O to Open\n") + edtOpen->currentText());
}

bool TcsFileNew::FormKeyUp(QKeyEvent* event)
{
    // Returns true for the keys it handles; any other key returns false and is left to the form.
    // Escape closes without setting OK, so a pending entry counts as cancelled.
    switch (event->key()) {
    case Qt::Key_F1:
        ShowHelpTopic(QStringLiteral("quillaby-overview"));
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    default:
        return false;
    }
}

bool TcsFileNew::eventFilter(QObject* watched, QEvent* event)
{
    // Both the combo and its line edit are checked, because mouse moves over the box arrive at the
    // line edit.
    if (event->type() == QEvent::MouseMove && (watched == edtOpen || watched == edtOpen->lineEdit()))
        edtOpenMouseMove();
    // The event is always passed on to TForm, so this hook never consumes it.
    return TForm::eventFilter(watched, event);
}

bool ShowFileNewDialog(int& mode, QString& path, QString& password, bool& forceDemo)
{
    // The dialog lives on the stack; its destruction at the end of this function writes the recent
    // lists back.
    TcsFileNew dialog(QApplication::activeWindow());
    dialog.ShowModal();
    // Results are read whether the user confirmed or cancelled, so callers must check the returned
    // value first.
    dialog.GetResults(mode, path, password, forceDemo);
    return dialog.OK;
}
