/*
 * Builds and runs the Options dialog with three tabs: general behaviour with hot keys, launcher
 * shortcuts with file-type association, and the external file manager. ShowOptions loads the
 * values with SetValues and runs the dialog modally. It returns Values() only when OK has set
 * Accepted. The shortcut buttons go through StartupShortcuts and then BuildStartup, which rereads
 * the disk so each label and button matches the launchers that exist. The association and MRU
 * buttons act at once through FileTypeRegistration and ClearMRUSections, so Cancel does not undo
 * them.
 */
#include "tools/options/TcsToolsOptions.h"

#include "platform/WindowHelpers.h"
#include "store/Notice.h"
#include "store/Settings.h"
#include "toolkit/DialogService.h"
#include "toolkit/TvaButton.h"
#include "tools/ToolControls.h"
#include "tools/options/HotKeyEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

namespace {

const QString HelpTopicName = QStringLiteral("admin-tab-options");
const QString DataFileExtension = QStringLiteral(".qvkx");
// Hint for the Quick Launch row, whose buttons BuildStartup always disables because MayChange
// gives false for that place.
const QString NoQuickLaunch = QStringLiteral("Quick Launch does not exist on this desktop");

// Both label texts for one place; BuildStartup chooses between them by whether the launcher file
// exists.
struct PlaceTexts
{
    ShortcutPlace place;
    const char* present;
    const char* absent;
};

// In the order the labels are set.
const PlaceTexts Places[] = {
    {ShortcutPlace::Desktop, "Desktop has shortcut", "Desktop has no shortcut"},
    {ShortcutPlace::CommonStartup, "Startup (Common) has shortcut", "Startup (Common) has no shortcut"},
    {ShortcutPlace::UserStartup, "Startup (User) has shortcut", "Startup (User) has no shortcut"},
    {ShortcutPlace::QuickLaunch, "Quick Launch has shortcut", "Quick Launch has no shortcut"},
};

// The starting value of ChooseProgram. An empty result, as on cancelling the file dialog, is
// ignored by edtExtCmd1AltButtonClick.
QString chooseProgram(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("File Manager"), QString(),
                                        QStringLiteral("File Manager programs (*)"));
}

} // namespace

// ChooseProgram holds the file picker used by the "..." button and starts as chooseProgram.
TcsToolsOptions::TcsToolsOptions(const StartupShortcuts& shortcuts, const FileTypeRegistration& association,
                                 const QString& iniPath)
    : ToolDialog(QStringLiteral("csToolsOptions"), QStringLiteral("Options"), 420, 330, HelpTopicName),
      ChooseProgram(chooseProgram), m_shortcuts(shortcuts), m_association(association), m_iniPath(iniPath)
{
    main = new QTabWidget(this);
    main->setObjectName(QStringLiteral("main"));
    main->setGeometry(8, 8, 404, 276);
    // The pages must exist before FormCreate, because BuildStartup writes to the icon page's
    // labels and buttons.
    MakeGeneralPage();
    MakeIconsPage();
    MakeFileManagerPage();

    AddHelpButtons(QRect(8, 294, 27, 27), QRect(40, 294, 27, 27));
    btnClose =
        MakeButton(this, QStringLiteral("btnClose"), QStringLiteral("&OK"),
                   QStringLiteral("Accept changes and close this dialog box"), QRect(226, 294, 90, 27));
    btnCancel =
        MakeButton(this, QStringLiteral("btnCancel"), QStringLiteral("&Cancel"),
                   QStringLiteral("Cancel changes and close this dialog box"), QRect(322, 294, 90, 27));
    connect(btnClose, &QAbstractButton::clicked, this, &TcsToolsOptions::btnCloseClick);
    // Cancel only closes. Only btnCloseClick sets Accepted, so ShowOptions discards the edits in
    // this case.
    connect(btnCancel, &QAbstractButton::clicked, this, &QWidget::close);
    FormCreate();
}

void TcsToolsOptions::MakeGeneralPage()
{
    atpStatup = MakePage(main, QStringLiteral("atpStatup"), QStringLiteral("General"));
    cbMinimizeA = MakeCheck(atpStatup, QStringLiteral("cbMinimizeA"), QStringLiteral("Start Minimized"),
                            QStringLiteral("Start Quillaby Minimized on Startup"), QRect(12, 12, 370, 20));
    cbMinimizeB = MakeCheck(atpStatup, QStringLiteral("cbMinimizeB"),
                            QStringLiteral("Minimize Application after Launching Link"), QString(),
                            QRect(12, 36, 370, 20));
    cbVisit = MakeCheck(
        atpStatup, QStringLiteral("cbVisit"), QStringLiteral("Do not track the number of visits"),
        QStringLiteral("Do not track the number of visits on all Bookmarks"), QRect(12, 60, 370, 20));

    grpHotkey = new QGroupBox(QStringLiteral("Hotkey"), atpStatup);
    grpHotkey->setObjectName(QStringLiteral("grpHotkey"));
    grpHotkey->setGeometry(12, 88, 376, 88);
    auto* lblHotkey = MakeLabel(grpHotkey, QStringLiteral("lblHotkey"),
                                QStringLiteral("Key to Activate Application:"), QRect(10, 24, 180, 20));
    hotkey = new HotKeyEdit(grpHotkey);
    hotkey->setObjectName(QStringLiteral("hotkey"));
    hotkey->setGeometry(196, 22, 170, 23);
    TForm::SetHint(hotkey, QStringLiteral("Activate Hotkey"));
    lblHotkey->setBuddy(hotkey);
    auto* lblHotkey2 = MakeLabel(grpHotkey, QStringLiteral("lblHotkey2"),
                                 QStringLiteral("Key to Activate Add:"), QRect(10, 54, 180, 20));
    hotkey2 = new HotKeyEdit(grpHotkey);
    hotkey2->setObjectName(QStringLiteral("hotkey2"));
    hotkey2->setGeometry(196, 52, 170, 23);
    TForm::SetHint(hotkey2, QStringLiteral("Activate Hotkey when Adding"));
    lblHotkey2->setBuddy(hotkey2);

    // Acts on the settings file at once rather than through Values, so Cancel does not bring the
    // lists back.
    btnClearAllMRU =
        MakeButton(atpStatup, QStringLiteral("btnClearAllMRU"), QStringLiteral("Clear All MRU Lists"),
                   QStringLiteral("Clear all MRU Lists"), QRect(12, 188, 160, 27));
    connect(btnClearAllMRU, &QAbstractButton::clicked, this, &TcsToolsOptions::btnClearAllMRUClick);
}

void TcsToolsOptions::MakeIconsPage()
{
    tsIcons = MakePage(main, QStringLiteral("tsIcons"), QStringLiteral("   Startup Icons  "));
    // One row per place. The fields are references to the member pointers, so assigning row.label
    // or row.add sets the member itself.
    struct Row
    {
        QLabel*& label;
        const char* labelName;
        TvaButton*& add;
        const char* addName;
        TvaButton*& remove;
        const char* removeName;
        void (TcsToolsOptions::*addClick)();
        void (TcsToolsOptions::*removeClick)();
    };
    const Row rows[] = {
        {lblDesktop, "lblDesktop", btnDeskTopIcon, "btnDeskTopIcon", btnRemoveDesktopI, "btnRemoveDesktopI",
         &TcsToolsOptions::btnDeskTopIconClick, &TcsToolsOptions::btnRemoveDesktopIClick},
        {lblQuick, "lblQuick", btnQuickIcon, "btnQuickIcon", btnRemoveQuickI, "btnRemoveQuickI",
         &TcsToolsOptions::btnQuickIconClick, &TcsToolsOptions::btnRemoveQuickIClick},
        {lblStartup, "lblStartup", btnStartupIcon, "btnStartupIcon", btnRemoveStartupI, "btnRemoveStartupI",
         &TcsToolsOptions::btnStartupIconClick, &TcsToolsOptions::btnRemoveStartupIClick},
        {lblStartupCommon, "lblStartupCommon", btnCommonStIcon, "btnCommonStIcon", btnRemoveCommonStI,
         "btnRemoveCommonStI", &TcsToolsOptions::btnCommonStIconClick,
         &TcsToolsOptions::btnRemoveCommonStIClick},
    };
    // Rows are 36 pixels apart, at y 14, 50, 86 and 122. That leaves y at 158, so the note sits at
    // 162 and the associate button at 190.
    int y = 14;
    for (const Row& row : rows) {
        row.label =
            MakeLabel(tsIcons, QString::fromLatin1(row.labelName), QString(), QRect(12, y + 4, 220, 20));
        row.add = MakeButton(tsIcons, QString::fromLatin1(row.addName), QStringLiteral("Add"), QString(),
                             QRect(236, y, 70, 27));
        row.remove = MakeButton(tsIcons, QString::fromLatin1(row.removeName), QStringLiteral("Remove"),
                                QString(), QRect(312, y, 76, 27));
        connect(row.add, &QAbstractButton::clicked, this, row.addClick);
        connect(row.remove, &QAbstractButton::clicked, this, row.removeClick);
        y += 36;
    }
    // The Quick Launch row stays visible even though its buttons are always disabled; the hint
    // says why.
    for (QWidget* quick : {static_cast<QWidget*>(lblQuick), static_cast<QWidget*>(btnQuickIcon),
                           static_cast<QWidget*>(btnRemoveQuickI)})
        TForm::SetHint(quick, NoQuickLaunch);
    // Refers to the system startup row, which MayChange allows only when the process runs as root.
    lblAdmin = MakeLabel(tsIcons, QStringLiteral("lblAdmin"),
                         QStringLiteral("* Require Administrator Privileges"), QRect(12, y + 4, 376, 20));
    btnAssociate = MakeButton(tsIcons, QStringLiteral("btnAssociate"), QStringLiteral("Associate File Type"),
                              QString(), QRect(12, y + 32, 160, 27));
    connect(btnAssociate, &QAbstractButton::clicked, this, &TcsToolsOptions::btnAssociateClick);
}

void TcsToolsOptions::MakeFileManagerPage()
{
    tsFileManager = MakePage(main, QStringLiteral("tsFileManager"), QStringLiteral("  File Manager "));
    cbExternal = MakeCheck(tsFileManager, QStringLiteral("cbExternal"),
                           QStringLiteral("Use External File Manager"), QString(), QRect(12, 12, 370, 20));
    edtExtCmd1 = new QComboBox(tsFileManager);
    edtExtCmd1->setObjectName(QStringLiteral("edtExtCmd1"));
    edtExtCmd1->setEditable(true);
    // Typed text is never added to the list; only a program picked with the "..." button is added
    // there.
    edtExtCmd1->setInsertPolicy(QComboBox::NoInsert);
    edtExtCmd1->setGeometry(12, 40, 340, 23);
    edtExtCmd1->setMouseTracking(true);
    // Filtering both the combo box and its line edit lets eventFilter see mouse moves over either
    // one, so the tooltip can be refreshed.
    edtExtCmd1->installEventFilter(this);
    if (edtExtCmd1->lineEdit()) {
        edtExtCmd1->lineEdit()->setMouseTracking(true);
        edtExtCmd1->lineEdit()->installEventFilter(this);
    }
    edtExtCmd1AltButton = new QToolButton(tsFileManager);
    edtExtCmd1AltButton->setObjectName(QStringLiteral("edtExtCmd1AltButton"));
    edtExtCmd1AltButton->setText(QStringLiteral("..."));
    edtExtCmd1AltButton->setGeometry(356, 40, 30, 23);
    connect(edtExtCmd1AltButton, &QToolButton::clicked, this, &TcsToolsOptions::edtExtCmd1AltButtonClick);

    auto* lblParams = MakeLabel(tsFileManager, QStringLiteral("lblParams"),
                                QStringLiteral("Command-Line Parameters:"), QRect(12, 74, 200, 20));
    edtExtCmd2 = new QLineEdit(tsFileManager);
    edtExtCmd2->setObjectName(QStringLiteral("edtExtCmd2"));
    edtExtCmd2->setGeometry(12, 96, 260, 23);
    lblParams->setBuddy(edtExtCmd2);
    btnCmd = MakeButton(tsFileManager, QStringLiteral("btnCmd"), QStringLiteral("Default"),
                        QStringLiteral("Reset to Default Settings"), QRect(280, 94, 106, 27));
    connect(btnCmd, &QAbstractButton::clicked, this, &TcsToolsOptions::btnCmdClick);
    auto* lblExplain =
        MakeLabel(tsFileManager, QStringLiteral("lblExplain"),
                  QStringLiteral("%1 stands for the folder passed to the file manager.\n"
                                 "For example: /R:%1 for one file manager, /F=\"%1\" for another."),
                  QRect(12, 130, 376, 44));
    lblExplain->setWordWrap(true);
}

void TcsToolsOptions::FormCreate()
{
    // Opens on the General tab and fills the shortcut page from the files on disk.
    main->setCurrentIndex(0);
    BuildStartup();
}

void TcsToolsOptions::SetValues(const OptionsValues& values)
{
    cbMinimizeA->setChecked(values.StartMinimized);
    cbMinimizeB->setChecked(values.MinimizeAfterLaunch);
    cbVisit->setChecked(values.DontTrack);
    hotkey->SetHotKey(values.HotKey);
    hotkey2->SetHotKey(values.HotKeyAdd);
    cbExternal->setChecked(values.UseExternal);
    // setEditText shows the path in the editable box without it needing to be a list item.
    edtExtCmd1->setEditText(values.ExtExe);
    edtExtCmd2->setText(values.ExtParams);
}

OptionsValues TcsToolsOptions::Values() const
{
    OptionsValues values;
    values.StartMinimized = cbMinimizeA->isChecked();
    values.MinimizeAfterLaunch = cbMinimizeB->isChecked();
    values.DontTrack = cbVisit->isChecked();
    values.HotKey = hotkey->HotKey();
    values.HotKeyAdd = hotkey2->HotKey();
    values.UseExternal = cbExternal->isChecked();
    // For an editable box, currentText is the text shown, whether typed or picked, even when it is
    // no list item.
    values.ExtExe = edtExtCmd1->currentText();
    values.ExtParams = edtExtCmd2->text();
    return values;
}

void TcsToolsOptions::BuildStartup()
{
    // These arrays follow the order of Places (Desktop, CommonStartup, UserStartup, QuickLaunch),
    // not the order the rows are laid out. Index i must name the same place in all four.
    QLabel* labels[] = {lblDesktop, lblStartupCommon, lblStartup, lblQuick};
    TvaButton* adds[] = {btnDeskTopIcon, btnCommonStIcon, btnStartupIcon, btnQuickIcon};
    TvaButton* removes[] = {btnRemoveDesktopI, btnRemoveCommonStI, btnRemoveStartupI, btnRemoveQuickI};
    for (int i = 0; i < 4; ++i) {
        const bool present = m_shortcuts.HasShortcut(Places[i].place);
        labels[i]->setText(QString::fromLatin1(present ? Places[i].present : Places[i].absent));
        const bool mayChange = m_shortcuts.MayChange(Places[i].place);
        // Add is enabled only where the place may change and no launcher exists, and Remove only
        // where one exists. Without root, for example, the system row has both buttons disabled.
        adds[i]->setEnabled(mayChange && !present);
        removes[i]->setEnabled(mayChange && present);
    }
}

void TcsToolsOptions::AddShortcut(ShortcutPlace place)
{
    QString error;
    // CreateShortcut gives an empty path on failure, and its error is then shown through HtmlText.
    if (m_shortcuts.CreateShortcut(place, &error).isEmpty())
        ShowInfo(QString(), HtmlText(error), QString());
    // Rebuilt after success and after failure alike, so labels and buttons always match the disk.
    BuildStartup();
}

void TcsToolsOptions::RemoveShortcut(ShortcutPlace place)
{
    QString error;
    if (!m_shortcuts.RemoveShortcut(place, &error))
        ShowInfo(QString(), HtmlText(error), QString());
    BuildStartup();
}

void TcsToolsOptions::btnDeskTopIconClick()
{
    AddShortcut(ShortcutPlace::Desktop);
}

void TcsToolsOptions::btnQuickIconClick()
{
    AddShortcut(ShortcutPlace::QuickLaunch);
}

void TcsToolsOptions::btnStartupIconClick()
{
    AddShortcut(ShortcutPlace::UserStartup);
}

void TcsToolsOptions::btnCommonStIconClick()
{
    AddShortcut(ShortcutPlace::CommonStartup);
}

void TcsToolsOptions::btnRemoveDesktopIClick()
{
    RemoveShortcut(ShortcutPlace::Desktop);
}

void TcsToolsOptions::btnRemoveQuickIClick()
{
    RemoveShortcut(ShortcutPlace::QuickLaunch);
}

void TcsToolsOptions::btnRemoveStartupIClick()
{
    RemoveShortcut(ShortcutPlace::UserStartup);
}

void TcsToolsOptions::btnRemoveCommonStIClick()
{
    RemoveShortcut(ShortcutPlace::CommonStartup);
}

void TcsToolsOptions::btnAssociateClick()
{
    QString error;
    // Runs all four registration steps. The first failure is shown, and steps already done remain
    // in effect.
    if (!m_association.RegisterFileType(DataFileExtension, &error)) {
        ShowInfo(QString(), HtmlText(error), QString());
        return;
    }
    ShowInfo(QString(), QStringLiteral("File Associations are registered"),
             QStringLiteral("They are: .qvkx"));
}

void TcsToolsOptions::btnClearAllMRUClick()
{
    // Erases the sections at once; a message appears only when the file could not be written.
    if (!ClearMRUSections(m_iniPath))
        ShowInfo(QString(),
                 HtmlText(QStringLiteral("The settings file \"%1\" could not be written.").arg(m_iniPath)),
                 QString());
}

void TcsToolsOptions::btnCmdClick()
{
    // The default parameter list is just the folder, as "%1".
    edtExtCmd2->setText(QStringLiteral("%1"));
}

void TcsToolsOptions::edtExtCmd1AltButtonClick()
{
    const QString picked = ChooseProgram(this);
    if (!picked.isEmpty()) {
        // Exact, case-sensitive match, so a path differing only in letter case becomes a new item.
        if (edtExtCmd1->findText(picked, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            edtExtCmd1->addItem(picked);
        edtExtCmd1->setEditText(picked);
    }
    for (int i = 0; i < 6; ++i)
        FlushKeyMessages();
}

void TcsToolsOptions::edtExtCmd1MouseMove()
{
    // The tooltip follows the current text and is refreshed on each mouse move over the box or its
    // line edit.
    edtExtCmd1->setToolTip(QStringLiteral("Ctrl+O to Save\r") + edtExtCmd1->currentText());
}

bool TcsToolsOptions::eventFilter(QObject* watched, QEvent* event)
{
    // The form also sees every event of the application (key preview), some before its controls exist.
    const bool inProgramBox = edtExtCmd1 && (watched == edtExtCmd1 || watched == edtExtCmd1->lineEdit());
    if (inProgramBox && event->type() == QEvent::MouseMove)
        edtExtCmd1MouseMove();
    // Every event, including the mouse moves used above, is still passed on to ToolDialog; this
    // filter only observes.
    return ToolDialog::eventFilter(watched, event);
}

void TcsToolsOptions::btnCloseClick()
{
    // ShowOptions reads the controls after the modal run only when this flag is set.
    Accepted = true;
    close();
}

std::optional<OptionsValues> ShowOptions(const OptionsValues& values)
{
    // The dialog works on this program's path, this desktop's launcher folders and the settings
    // file, and it lives only for this call.
    TcsToolsOptions form(StartupShortcuts(QCoreApplication::applicationFilePath(), DesktopShortcutFolders()),
                         FileTypeRegistration::ForThisProgram(), GetOptionsIniPath());
    form.SetValues(values);
    form.ShowModal();
    if (!form.Accepted)
        return std::nullopt;
    return form.Values();
}
