/*
 * Builds the restore dialog: a folder tree and a list of zip archives at the top, the archive path
 * and the target choice below, and Restore, Close and Cancel with a progress bar. The constructor
 * places the widgets at fixed geometry, wires their signals, installs the default pickers and then
 * calls FormCreate, which loads the last archive path and both MRU lists from the [Restore]
 * section; the destructor writes them back through FormClose. btnRestoreClick checks the inputs,
 * then hands the archive, the target and the open data file to m_run, with callbacks for overwrite
 * questions and for progress. It records whether the open data file was replaced, so ShowRestore
 * can reopen that file or only reload the session's lists.
 */
#include "tools/restore/TcsToolsRestore.h"

#include "app/Session.h"
#include "platform/SpecialFolders.h"
#include "store/Settings.h"
#include "toolkit/DialogService.h"
#include "toolkit/TvaButton.h"
#include "tools/MruList.h"
#include "tools/ShellFolderPanel.h"
#include "tools/ToolControls.h"
#include "tools/ToolSettings.h"
#include "tools/ToolWidgets.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>

namespace {

const QString HelpTopicName = QStringLiteral("admin-tab-restore");
const QString Section = QStringLiteral("Restore");

// The file list's columns in the order it shows them, with their widths.
struct FileColumn
{
    // Column index in QFileSystemModel, while width is in pixels.
    int modelColumn;
    int width;
};
// QFileSystemModel gives Name, Size, Type, Date Modified.
constexpr FileColumn FileColumns[] = {{0, 180}, {2, 60}, {1, 70}, {3, 110}};

} // namespace

// DataFile is the open data file, which lets the overwrite question treat it apart; iniPath is the
// settings file read in FormCreate and written in FormClose.
TcsToolsRestore::TcsToolsRestore(const QString& DataFile, const QString& iniPath)
    : ToolDialog(QStringLiteral("csToolsRestore"), QStringLiteral("Options"), 680, 460, HelpTopicName),
      m_dataFile(DataFile), m_iniPath(iniPath)
{
    split = new QSplitter(this);
    split->setObjectName(QStringLiteral("split"));
    split->setGeometry(0, 0, 680, 250);

    // The panel owns the combo and the tree; the dialog keeps aliases to them so its slots and
    // tests can reach them.
    pnlLeft = new ShellFolderPanel(split, {});
    shellcombo = pnlLeft->shellcombo;
    tree = pnlLeft->tree;

    shellfile = new QTreeView(split);
    shellfile->setObjectName(QStringLiteral("shellfile"));
    shellfile->setRootIsDecorated(false);
    shellfile->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_files = new QFileSystemModel(this);
    // AllDirs keeps folders listed although the name filter admits only zip files, so the user can
    // still browse into subfolders; with setNameFilterDisables(false) files that do not match are
    // hidden instead of greyed.
    m_files->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    m_files->setNameFilters({QStringLiteral("*.zip")});
    m_files->setNameFilterDisables(false);
    shellfile->setModel(m_files);
    // For each display position i, the section that shows FileColumns[i].modelColumn is moved to
    // i; for example i=1 moves Type (model column 2) second, giving Name, Type, Size, Date. The
    // width is set by logical column, so it follows the section after the move.
    for (int i = 0; i < 4; ++i) {
        shellfile->header()->moveSection(shellfile->header()->visualIndex(FileColumns[i].modelColumn), i);
        shellfile->setColumnWidth(FileColumns[i].modelColumn, FileColumns[i].width);
    }
    split->setSizes({220, 460});

    lblFile = MakeLabel(this, QStringLiteral("lblFile"),
                        QStringLiteral("1. What file do you want to restore?"), QRect(8, 258, 400, 18));
    edtFilename = MakeMruBox(this, QStringLiteral("edtFilename"), QRect(8, 278, 580, 23));
    TForm::SetHint(edtFilename, QStringLiteral("Click button [...] to select a Backup File."));
    // Removes a tooltip-follows-text connection, if the MRU box has one, so the fixed hint set
    // just above stays in place while the user types.
    disconnect(edtFilename, &QComboBox::editTextChanged, edtFilename, &QWidget::setToolTip);
    edtFilenameAltButton =
        MakeAltButton(this, QStringLiteral("edtFilenameAltButton"), QRect(590, 278, 26, 23));
    btnSync = MakeAltButton(this, QStringLiteral("btnSync"), QRect(622, 278, 50, 23));
    TForm::SetHint(btnSync, QStringLiteral("Synchronize Directory to Shell"));
    lblFile->setBuddy(edtFilename);

    lblWhere = MakeLabel(this, QStringLiteral("lblWhere"),
                         QStringLiteral("2. Where do you want to restore to?"), QRect(8, 310, 400, 18));
    // lblA and lblDoc both make btnRestoreClick restore into the product's documents folder; only
    // lblHd uses edtDir.
    lblA = new QRadioButton(QStringLiteral("Quillaby Folder:"), this);
    lblA->setObjectName(QStringLiteral("lblA"));
    lblA->setGeometry(8, 332, 190, 22);
    lblDoc = new QRadioButton(QStringLiteral("My Documents Directory"), this);
    lblDoc->setObjectName(QStringLiteral("lblDoc"));
    lblDoc->setGeometry(8, 356, 190, 22);
    for (QRadioButton* choice : {lblA, lblDoc})
        TForm::SetHint(choice, QStringLiteral("Preferred Place for your Data File."));
    lblHd = new QRadioButton(QStringLiteral("Directory on Hard Disk"), this);
    lblHd->setObjectName(QStringLiteral("lblHd"));
    lblHd->setGeometry(8, 380, 190, 22);
    TForm::SetHint(lblHd, QStringLiteral("Option to Store the Database Files in Another Location."));
    edtRestorePath = new QLineEdit(this);
    edtRestorePath->setObjectName(QStringLiteral("edtRestorePath"));
    // Shows the documents folder filled in by FormCreate; the user cannot edit it.
    edtRestorePath->setReadOnly(true);
    edtRestorePath->setGeometry(200, 332, 472, 23);
    edtDir = MakeMruBox(this, QStringLiteral("edtDir"), QRect(200, 380, 440, 23));
    TForm::SetHint(edtDir, QStringLiteral("Select a Directory to store the Database."));
    disconnect(edtDir, &QComboBox::editTextChanged, edtDir, &QWidget::setToolTip);
    edtDirAltButton = MakeAltButton(this, QStringLiteral("edtDirAltButton"), QRect(646, 380, 26, 23));

    AddHelpButtons(QRect(8, 424, 27, 27), QRect(40, 424, 27, 27));
    btnRestore = MakeButton(this, QStringLiteral("btnRestore"), QStringLiteral("Restore"),
                            QStringLiteral("Restore QVK file"), QRect(486, 424, 90, 27));
    AddCloseButton(QRect(582, 424, 90, 27));
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setGeometry(76, 428, 300, 19);
    // Per-mille scale, matching the progress callback in btnRestoreClick.
    pbProgress->setRange(0, 1000);
    pbProgress->setTextVisible(false);
    btnCancel = MakeButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"),
                           QStringLiteral("Stop the restore; the files restored so far stay"),
                           QRect(390, 424, 90, 27));
    // Hides the bar and Cancel until a restore starts.
    ShowRunning(false);

    connect(tree, &QTreeView::clicked, this, &TcsToolsRestore::treeClick);
    connect(shellfile, &QTreeView::clicked, this, &TcsToolsRestore::shellfileClick);
    // The combo's text is taken as a folder path, and both views are rooted there.
    connect(shellcombo, &QComboBox::currentIndexChanged, this,
            [this] { SetShellRoot(shellcombo->currentText()); });
    connect(btnSync, &QAbstractButton::clicked, this, &TcsToolsRestore::btnSyncClick);
    // All three buttons share one slot, which reads only lblHd; toggled fires for the button
    // losing its check as well as for the one gaining it.
    for (QRadioButton* choice : {lblA, lblDoc, lblHd})
        connect(choice, &QRadioButton::toggled, this, &TcsToolsRestore::lblAClick);
    connect(edtFilenameAltButton, &QAbstractButton::clicked, this,
            &TcsToolsRestore::edtFilenameButtonClickAlt);
    connect(edtDirAltButton, &QAbstractButton::clicked, this, &TcsToolsRestore::edtDirAltButtonClick);
    connect(btnRestore, &QAbstractButton::clicked, this, &TcsToolsRestore::btnRestoreClick);
    connect(btnCancel, &QAbstractButton::clicked, this, &TcsToolsRestore::btnCancelClick);

    // Default pickers; each returns an empty string when cancelled, which the button slots treat
    // as "do nothing".
    ChooseArchive = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(),
                                            QStringLiteral("Archive Files (*.zip)"));
    };
    ChooseFolder = [this] { return QFileDialog::getExistingDirectory(this, QStringLiteral("Directory")); };
    // Runs after the widgets exist and the signals are connected, since it fills the boxes and
    // calls lblAClick.
    FormCreate();
}

TcsToolsRestore::~TcsToolsRestore()
{
    // Settings are saved whenever the dialog is destroyed, whether or not a restore ran.
    FormClose();
}

void TcsToolsRestore::FormCreate()
{
    const ToolSettings ini(m_iniPath, Section);
    edtFilename->setEditText(ini.ReadString(QStringLiteral("LastPath"), QString()));
    // The file MRU list is stored under the same "LastPath" name as the single last-path value
    // read just above.
    MruList::SetItems(edtFilename,
                      ini.ReadList(QStringLiteral("IniRestoreFileCount"), QStringLiteral("LastPath")));
    MruList::SetItems(edtDir,
                      ini.ReadList(QStringLiteral("IniRestoreDirCount"), QStringLiteral("IniLastPathDir")));
    edtRestorePath->setText(GetProductDocumentsDir());
    lblHd->setChecked(true);
    // Called directly so edtDir's enabled state is right even when setChecked sends no toggled
    // signal.
    lblAClick();
}

void TcsToolsRestore::FormClose() const
{
    const ToolSettings ini(m_iniPath, Section);
    // Saves whatever is in the box, even if no restore used it.
    ini.WriteString(QStringLiteral("LastPath"), edtFilename->currentText());
    ini.WriteList(QStringLiteral("IniRestoreFileCount"), QStringLiteral("LastPath"),
                  MruList::Items(edtFilename));
    ini.WriteList(QStringLiteral("IniRestoreDirCount"), QStringLiteral("IniLastPathDir"),
                  MruList::Items(edtDir));
}

void TcsToolsRestore::showEvent(QShowEvent* event)
{
    ToolDialog::showEvent(event);
    // Focus goes to the archive box each time the dialog is shown, after the base class has
    // handled the event.
    edtFilename->setFocus();
}

bool TcsToolsRestore::MruCanAdd(const QString& Text, QComboBox* Box)
{
    return AddToMruBox(Box, Text, false);
}

// Keeps the tree panel, the file model and the file list on one folder; setRootPath makes the
// model load the folder before the list is rooted at its index.
void TcsToolsRestore::SetShellRoot(const QString& folder)
{
    pnlLeft->SetRoot(folder);
    m_files->setRootPath(folder);
    shellfile->setRootIndex(m_files->index(folder));
}

void TcsToolsRestore::treeClick()
{
    const QString path = pnlLeft->SelectedFolder();
    if (path.isEmpty())
        return;
    // A folder gets a trailing slash, so "D:/Backups" shows as "D:/Backups/"; a path ending in
    // ".zip" is kept unchanged.
    edtFilename->setEditText(
        path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive) ? path : AddTrailingSlash(path));
    // Unlike SetShellRoot, this leaves the tree panel's root alone, so the tree keeps its place.
    m_files->setRootPath(path);
    shellfile->setRootIndex(m_files->index(path));
}

void TcsToolsRestore::shellfileClick()
{
    const QModelIndex index = shellfile->currentIndex();
    if (index.isValid())
        edtFilename->setEditText(m_files->filePath(index));
}

void TcsToolsRestore::btnSyncClick()
{
    // Roots the views at the folder that holds the typed path: "D:/b/x.zip" gives "D:/b", and
    // "D:/b/" also gives "D:/b", since its file-name part is empty.
    SetShellRoot(QFileInfo(edtFilename->currentText()).absolutePath());
}

void TcsToolsRestore::lblAClick()
{
    // Only the hard-disk choice reads edtDir.
    edtDir->setEnabled(lblHd->isChecked());
}

void TcsToolsRestore::edtFilenameButtonClickAlt()
{
    const QString path = ChooseArchive();
    if (path.isEmpty())
        return;
    edtFilename->setEditText(path);
    // The return value is not needed; a path already in the list is not added again.
    MruCanAdd(path, edtFilename);
}

void TcsToolsRestore::edtDirAltButtonClick()
{
    const QString folder = ChooseFolder();
    if (folder.isEmpty())
        return;
    edtDir->setEditText(folder);
    MruCanAdd(folder, edtDir);
}

OverwriteAnswer TcsToolsRestore::AskOverwrite(const QString& path, bool isOpenDataFile)
{
    QMessageBox question(
        QMessageBox::Question, QStringLiteral("Confirm File Replace"),
        isOpenDataFile ? QStringLiteral("\"%1\" is the data file that is open. Replace it with the file "
                                        "from the archive? It is opened again afterwards.")
                             .arg(path)
                       : QStringLiteral("The file \"%1\" already exists. Replace it with the file from "
                                        "the archive?")
                             .arg(path),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::YesToAll, this);
    question.setObjectName(QStringLiteral("dlgOverwrite"));
    // A folder name may look like markup.
    question.setTextFormat(Qt::PlainText);
    // No is the default, so pressing Enter does not replace a file.
    question.setDefaultButton(QMessageBox::No);
    switch (question.exec()) {
    case QMessageBox::Yes:
        return OverwriteAnswer::Yes;
    case QMessageBox::YesToAll:
        return OverwriteAnswer::YesToAll;
    case QMessageBox::NoToAll:
        return OverwriteAnswer::NoToAll;
    // Any other result, such as closing the box, counts as No.
    default:
        return OverwriteAnswer::No;
    }
}

void TcsToolsRestore::btnRestoreClick()
{
    // Only an empty name is caught here; m_run reports anything else about the archive.
    if (edtFilename->currentText().isEmpty()) {
        ShowInfo(QString(), QStringLiteral("Please enter a filename"), QString());
        edtFilename->setFocus();
        return;
    }
    QString target;
    if (lblHd->isChecked()) {
        target = edtDir->currentText();
        if (target.isEmpty()) {
            ShowInfo(QString(), QStringLiteral("Please enter a Directory Name"), QString());
            edtDir->setFocus();
            return;
        }
    } else {
        // Reached for both lblA and lblDoc.
        target = GetProductDocumentsDir();
    }
    // Restore is disabled before the run, so a second click cannot start another restore.
    ShowRunning(true);
    // Run returns once the restore has ended. Progress maps written bytes onto 0..1000: 3 MB of 12
    // MB gives 250. A total of 0 leaves the bar at 0, and written*1000 is computed in 64 bits.
    m_result = m_run.Run(
        edtFilename->currentText(), target, m_dataFile,
        [this](const QString& path, bool isOpen) { return AskOverwrite(path, isOpen); },
        [this](qint64 written, qint64 total) {
            pbProgress->setValue(total > 0 ? static_cast<int>(written * 1000 / total) : 0);
        });
    ShowRunning(false);
    // Set and never cleared, so a replacement made by an earlier run still counts when ShowRestore
    // asks.
    if (m_result.openDataFileReplaced)
        m_openDataFileReplaced = true;
    // Refused members are told even when the others were restored.
    if (!m_result.message.isEmpty())
        ShowInfo(QString(), MessageLine(m_result.message), QString());
    // On failure or cancel the dialog stays open, so the user can change the choice and try again.
    if (m_result.succeeded)
        close();
}

void TcsToolsRestore::btnCancelClick()
{
    m_run.Cancel();
}

bool TcsToolsRestore::FormCloseQuery()
{
    // When idle the window may close. While a restore runs, Cancel is requested and the close is
    // refused, so the user closes again after the run stops.
    if (!m_run.Running())
        return true;
    m_run.Cancel();
    return false;
}

void TcsToolsRestore::ShowRunning(bool running)
{
    // Reset on every switch, so each run starts from an empty bar.
    pbProgress->setValue(0);
    pbProgress->setVisible(running);
    btnCancel->setVisible(running);
    btnCancel->setEnabled(running);
    btnRestore->setEnabled(!running);
    if (running)
        btnCancel->setFocus();
}

void ShowRestore(Session& session, const QString& DataFile, const QString& iniPath)
{
    bool replaced = false;
    {
        // Scoped so the dialog is destroyed, and its settings saved, before the session touches
        // the data file.
        TcsToolsRestore form(DataFile, iniPath);
        form.ShowModal();
        replaced = form.OpenDataFileReplaced();
    }
    // With no file open there is nothing to reopen or reload.
    if (!session.FileOpen())
        return;
    // The file on disk is no longer the one whose password was typed.
    if (replaced)
        session.OpenFile(DataFile);
    else
        session.LoadLists();
}
