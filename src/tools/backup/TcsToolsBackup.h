// The backup dialog: a folder tree beside a folder box with its stored list, and "Backup", which
// packs the data file into "name" + "mm-dd-yy" + ".zip" in that folder. The removable drives are
// listed as the system shows them; mapping a network drive and formatting a drive have no safe
// counterpart here, so their buttons stay disabled and say so.
#pragma once

#include "tools/ToolDialog.h"

#include <QDate>
#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QSplitter;
class QTreeView;
class ShellFolderPanel;

class TcsToolsBackup : public ToolDialog
{
    Q_OBJECT

public:
    // drives gives the folders where removable drives are mounted.
    TcsToolsBackup(const QString& DataFile, const QString& iniPath,
                   std::function<QStringList()> drives = nullptr);
    ~TcsToolsBackup() override;

    // Packs the data file; false when the dialog stays open (its own messages are shown).
    bool BackUp();
    bool SaveToIni() const;

    // Today's date for the archive's name; tests fix it.
    std::function<QDate()> Today;

    ShellFolderPanel* pnlLeft = nullptr;
    QComboBox* shellcombo = nullptr;
    QTreeView* tree = nullptr;
    QSplitter* split = nullptr;
    QWidget* pnlBody = nullptr;
    QLabel* lblFilename = nullptr;
    QComboBox* edtFilename = nullptr;
    QLabel* lblFormat = nullptr;
    TvaButton* btnMap = nullptr;
    TvaButton* btnFormat = nullptr;
    QComboBox* cbCombo = nullptr;
    TvaButton* btnOK = nullptr;

public slots:
    void treeClick();
    void btnBackUpClick();

private:
    void FormCreate(const QStringList& drives);

    QString m_dataFile;
    QString m_iniPath;
};

// Opens the dialog for the data file with [Backup] of the settings file, runs it modally and
// frees it; the settings are written at every closing.
void ShowBackup(const QString& DataFile, const QString& iniPath);
