// The restore dialog: an archive chosen in the folder views or by its path, the target (the
// product's documents folder or a folder of the user's), and "Restore", which extracts the data
// files of the archive there, asking before each existing file is replaced. The files are
// unpacked on a thread of their own, with a progress bar and a button that cancels.
#pragma once

#include "tools/ToolDialog.h"
#include "tools/transfer/BackgroundRestore.h"
#include "tools/transfer/RestoreArchive.h"

#include <QStringList>
#include <functional>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QSplitter;
class QToolButton;
class QTreeView;
class ShellFolderPanel;
class Session;

class TcsToolsRestore : public ToolDialog
{
    Q_OBJECT

public:
    TcsToolsRestore(const QString& DataFile, const QString& iniPath);
    ~TcsToolsRestore() override;

    // Whether any restore of the dialog replaced the open data file, a cancelled or failed one
    // among them: a later restore that did not leaves it replaced all the same.
    bool OpenDataFileReplaced() const { return m_openDataFileReplaced; }

    // Adds text to the box's list unless an item equals it exactly; true when it was added.
    static bool MruCanAdd(const QString& Text, QComboBox* Box);

    // Run the open dialog and the folder picker; tests replace them. Both give nothing when the
    // user cancels.
    std::function<QString()> ChooseArchive;
    std::function<QString()> ChooseFolder;

    ShellFolderPanel* pnlLeft = nullptr;
    QComboBox* shellcombo = nullptr;
    QTreeView* tree = nullptr;
    QSplitter* split = nullptr;
    QTreeView* shellfile = nullptr;
    QLabel* lblFile = nullptr;
    QComboBox* edtFilename = nullptr;
    QToolButton* edtFilenameAltButton = nullptr;
    QToolButton* btnSync = nullptr;
    QLabel* lblWhere = nullptr;
    QRadioButton* lblA = nullptr;
    QRadioButton* lblDoc = nullptr;
    QRadioButton* lblHd = nullptr;
    QLineEdit* edtRestorePath = nullptr;
    QComboBox* edtDir = nullptr;
    QToolButton* edtDirAltButton = nullptr;
    TvaButton* btnRestore = nullptr;
    // Shown while a restore runs.
    QProgressBar* pbProgress = nullptr;
    TvaButton* btnCancel = nullptr;

public slots:
    void treeClick();
    void shellfileClick();
    void btnSyncClick();
    void lblAClick();
    void edtFilenameButtonClickAlt();
    void edtDirAltButtonClick();
    void btnRestoreClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    // A running restore is cancelled rather than left behind by a closing window.
    bool FormCloseQuery() override;

private:
    void FormCreate();
    void FormClose() const;
    // The question before an existing file is replaced: yes, no, no to all or yes to all.
    OverwriteAnswer AskOverwrite(const QString& path, bool isOpenDataFile);
    void SetShellRoot(const QString& folder);
    void ShowRunning(bool running);

    QString m_dataFile;
    QString m_iniPath;
    QFileSystemModel* m_files = nullptr;
    RestoreResult m_result;
    bool m_openDataFileReplaced = false;
    BackgroundRestore m_run;
};

// Opens the dialog for the session's data file with [Restore] of the settings file, runs it
// modally and frees it. When any restore of the dialog replaced the open data file, the file is
// opened again, asking for its own password; otherwise the session's lists are read anew.
void ShowRestore(Session& session, const QString& DataFile, const QString& iniPath);
