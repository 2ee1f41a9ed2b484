// The "Export" dialog: the entries of the session's data file out as a comma-separated file, as
// a text file of the same lines, or as Internet shortcut files into a folder, where a grid lists
// the entries that are not there yet and the user marks the ones to write.
#pragma once

#include "tools/ToolDialog.h"
#include "tools/transfer/EntryExport.h"

#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;
class QTabWidget;
class QTableWidget;
class QToolButton;
class Session;

class TcsToolsExport : public ToolDialog
{
    Q_OBJECT

public:
    explicit TcsToolsExport(Session& session);

    void LoadINI(const QString& iniPath);
    bool SaveINI(const QString& iniPath) const;
    // Adds the addresses of the shortcut files below folder to those already found.
    void PrepareURL(const QString& Folder);
    // Lists the entries that are neither deleted nor already a shortcut; every mark is empty.
    void PrepareGrid();

    const QVector<ExportRow>& Rows() const { return m_rows; }
    const QStringList& ShortcutURLs() const { return m_shortcutURLs; }

    // Run the save dialog (filter, default extension) and the folder picker; tests replace them.
    // Both give nothing when the user cancels.
    std::function<QString(const QString& filter, const QString& defaultSuffix)> ChooseSaveFile;
    std::function<QString()> ChooseFolder;

    QTabWidget* main = nullptr;
    QWidget* tsCSV = nullptr;
    QWidget* tsToText = nullptr;
    QWidget* tsToFav = nullptr;
    QLabel* lblCSV = nullptr;
    TvaButton* btnExportCSV = nullptr;
    QLabel* lblText = nullptr;
    TvaButton* btnExportText = nullptr;
    QLabel* lblDir = nullptr;
    QComboBox* edtIE = nullptr;
    QToolButton* edtIEAltButton = nullptr;
    QTableWidget* grExport = nullptr;
    TvaButton* btnExport = nullptr;
    TvaButton* btnSelectAll = nullptr;
    TvaButton* btnDeselectAll = nullptr;
    TvaButton* btnInvert = nullptr;
    TvaButton* btnCancel = nullptr;
    QProgressBar* progress = nullptr;

public slots:
    void grExportCellClick(int row, int column);
    void btnSelectAllClick();
    void btnDeselectAllClick();
    void btnInvertClick();
    void btnExportClick();
    void btnExportCSVClick();
    void btnExportTextClick();
    void edtIEAltButtonClick();
    void btnCancelClick();

private:
    void FormCreate();
    void ExportFile(ExportFormat format, const QString& filter, const QString& defaultSuffix);
    void ShowMarks();
    QString RunSaveDialog(const QString& filter, const QString& defaultSuffix);

    Session& m_session;
    QVector<ExportRow> m_rows;
    QStringList m_shortcutURLs;
};

// Opens the dialog over the session's data file: reads [Export] from the settings file (the
// Favorites folder when it names none), lists the entries, runs the dialog modally and writes
// [Export].
void ShowExport(Session& session, const QString& iniPath);
