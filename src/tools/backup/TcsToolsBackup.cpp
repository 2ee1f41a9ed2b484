/*
 * Builds the backup dialog: a splitter holding the shared folder panel and a body with the target
 * folder box, the disabled drive aids and the Backup and Close buttons. FormCreate fills the box
 * and drive list from the Backup section, and a tree click puts the chosen folder into the box.
 * Backup archives the data file there and closes only when saved; the destructor writes the
 * settings back.
 */
#include "tools/backup/TcsToolsBackup.h"

#include "platform/SpecialFolders.h"
#include "toolkit/DialogService.h"
#include "toolkit/TvaButton.h"
#include "tools/MruList.h"
#include "tools/ShellFolderPanel.h"
#include "tools/ToolControls.h"
#include "tools/ToolSettings.h"
#include "tools/ToolWidgets.h"
#include "tools/transfer/BackupArchive.h"
#include "tools/transfer/RemovableDrives.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTreeView>
#include <algorithm>

namespace {

const QString Section = QStringLiteral("Backup");

// Why the two drive aids are there but cannot be used.
const QString MapHint = QStringLiteral(
    "Not available on this system: network shares are mounted with the desktop's file manager, and "
    "then appear in the folder tree.");
const QString FormatHint = QStringLiteral(
    "Not available on this system: a drive is formatted with the desktop's disk utility, which asks "
    "for the rights it needs.");

} // namespace

TcsToolsBackup::TcsToolsBackup(const QString& DataFile, const QString& iniPath,
                               std::function<QStringList()> drives)
    : ToolDialog(QStringLiteral("csToolsBackup"), QStringLiteral("Backup"), 620, 360, QString()),
      m_dataFile(DataFile), m_iniPath(iniPath)
{
    split = new QSplitter(this);
    split->setObjectName(QStringLiteral("split"));
    split->setGeometry(0, 0, 620, 360);

    // A given drives function replaces the system's drive list, both for the folder panel's places
    // and for the format box.
    const QStringList removable = drives ? drives() : RemovableDrives();
    pnlLeft = new ShellFolderPanel(split, removable);
    shellcombo = pnlLeft->shellcombo;
    tree = pnlLeft->tree;

    pnlBody = new QWidget(split);
    pnlBody->setObjectName(QStringLiteral("pnlBody"));
    split->setSizes({240, 380});
    lblFilename = MakeLabel(pnlBody, QStringLiteral("lblFilename"), QStringLiteral("Selected Directory:"),
                            QRect(12, 16, 300, 18));
    edtFilename = MakeMruBox(pnlBody, QStringLiteral("edtFilename"), QRect(12, 36, 350, 23));
    lblFilename->setBuddy(edtFilename);
    lblFormat = MakeLabel(pnlBody, QStringLiteral("lblFormat"), QStringLiteral("Format Drive:"),
                          QRect(12, 84, 300, 18));
    btnMap = MakeButton(pnlBody, QStringLiteral("btnMap"), QStringLiteral("Map Network Drive..."), MapHint,
                        QRect(12, 106, 170, 27));
    btnFormat = MakeButton(pnlBody, QStringLiteral("btnFormat"), QStringLiteral("Format"), FormatHint,
                           QRect(190, 106, 90, 27));
    cbCombo = new QComboBox(pnlBody);
    cbCombo->setObjectName(QStringLiteral("cbCombo"));
    cbCombo->setGeometry(288, 108, 84, 23);
    TForm::SetHint(cbCombo, QStringLiteral("Format Only if Disk is Not Formatted"));
    btnOK = MakeButton(pnlBody, QStringLiteral("btnOK"), QStringLiteral("Backup"),
                       QStringLiteral("Click to backup your current database and close this dialog box"),
                       QRect(176, 320, 90, 27));
    AddCloseButton(QRect(272, 320, 90, 27));
    // Moved from the dialog into pnlBody beside the Backup button; the geometry is set again
    // because it is now relative to pnlBody.
    btnClose->setParent(pnlBody);
    btnClose->setGeometry(272, 320, 90, 27);

    connect(tree, &QTreeView::clicked, this, &TcsToolsBackup::treeClick);
    connect(btnOK, &QAbstractButton::clicked, this, &TcsToolsBackup::btnBackUpClick);

    // The archive's date is read through Today at each backup, not fixed here.
    Today = [] { return QDate::currentDate(); };
    FormCreate(removable);
}

TcsToolsBackup::~TcsToolsBackup()
{
    // FormDestroy: the settings are written however the dialog closed.
    SaveToIni();
}

void TcsToolsBackup::FormCreate(const QStringList& drives)
{
    const ToolSettings ini(m_iniPath, Section);
    // The edit text is set before the list because SetItems keeps whatever text the box shows.
    // LastPath is the single value, and LastPath0, LastPath1, and so on are the list counted by
    // IniFileCount.
    edtFilename->setEditText(ini.ReadString(QStringLiteral("LastPath"), QString()));
    MruList::SetItems(edtFilename, ini.ReadList(QStringLiteral("IniFileCount"), QStringLiteral("LastPath")));

    cbCombo->addItems(drives);
    if (drives.isEmpty()) {
        cbCombo->addItem(QStringLiteral("No Drives"));
        cbCombo->setEnabled(false);
    }
    // Wide enough for its longest item at the desktop's font.
    cbCombo->resize(std::max(cbCombo->width(), cbCombo->sizeHint().width()), cbCombo->height());
    // No safe counterpart on this system; see the hints.
    btnMap->setEnabled(false);
    btnFormat->setEnabled(false);
}

bool TcsToolsBackup::SaveToIni() const
{
    const ToolSettings ini(m_iniPath, Section);
    // Both writes are tried; the result is true only when both succeeded.
    const bool written = ini.WriteString(QStringLiteral("LastPath"), edtFilename->currentText());
    return ini.WriteList(QStringLiteral("IniFileCount"), QStringLiteral("LastPath"),
                         MruList::Items(edtFilename)) &&
           written;
}

void TcsToolsBackup::treeClick()
{
    const QString folder = pnlLeft->SelectedFolder();
    // When nothing is selected or a link was clicked, the box keeps its text.
    if (!folder.isEmpty())
        edtFilename->setEditText(AddTrailingSlash(folder));
}

bool TcsToolsBackup::BackUp()
{
    if (edtFilename->currentText().isEmpty()) {
        ShowInfo(QString(), QStringLiteral("Please enter a directory"), QString());
        return false;
    }
    // The box stays editable throughout: after a failure the user corrects the folder in it.
    BackupResult result;
    {
        // The busy cursor ends with the archive call, before the message box appears.
        BusyCursor busy;
        result = BackupArchive::BackUp(edtFilename->currentText(), m_dataFile, Today());
    }
    ShowInfo(QString(), MessageLine(result.message), MessageLine(result.detail));
    return result.saved;
}

void TcsToolsBackup::btnBackUpClick()
{
    // A failed backup leaves the dialog open; only a saved one writes the settings and closes it.
    if (!BackUp())
        return;
    SaveToIni();
    close();
}

void ShowBackup(const QString& DataFile, const QString& iniPath)
{
    // The dialog lives on the stack: ShowModal returns when it closes, and leaving this function
    // destroys it, which writes the settings.
    TcsToolsBackup form(DataFile, iniPath);
    form.ShowModal();
}
