// The "Import" dialog: four pages, one per bookmark source (a Netscape bookmark file, a Favorites
// folder of shortcut files, an Opera hotlist, a Safari export), each with its source box and its
// recently-used list, a "Read" button and a grid of the bookmarks found; rows the data file has
// already are marked "EXIST", the others "IMPORT", and "Import" writes the marked rows of the
// page showing as new entries of the session's data file.
#pragma once

#include "tools/ToolDialog.h"
#include "tools/transfer/BookmarkImport.h"

#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;
class QTabWidget;
class QTableWidget;
class QToolButton;
class Session;

// The file names and recently-used lists the program keeps between two openings of the dialog
// while it runs. They stand for the stored ones only once a closing has handed them back: at the
// first opening after a start the stored values are shown.
struct ImportKeptValues
{
    bool handedBack = false;
    QString FirefoxFile;
    QString SafariFile;
    QString OperaFile;
    QStringList FirefoxList;
    QStringList SafariList;
    QStringList IEList;
    QStringList OperaList;
};

class TcsToolsImport : public ToolDialog
{
    Q_OBJECT

public:
    explicit TcsToolsImport(Session& Main);

    void LoadINI(const QString& iniPath);
    bool SaveINI(const QString& iniPath) const;
    // Takes over the kept values (when they were ever handed back) and hands them back.
    void TakeKeptValues(const ImportKeptValues& kept);
    void HandBack(ImportKeptValues& kept) const;

    // The rows of a page as the grid shows them.
    const QVector<ImportRow>& Rows(ImportSource source) const { return page(source).rows; }

    // Run the open dialogs; tests replace them. ChooseFile gets the caption, the filter and the
    // default extension; both give nothing when the user cancels.
    std::function<QString(const QString& filter, const QString& defaultSuffix)> ChooseFile;
    std::function<QString()> ChooseFolder;

    QTabWidget* main = nullptr;
    QWidget* tsFF = nullptr;
    QWidget* tsIE = nullptr;
    QWidget* tsOpera = nullptr;
    QWidget* tsSafari = nullptr;
    QComboBox* cbFireFoxFile = nullptr;
    QComboBox* edtIE = nullptr;
    QComboBox* cbOperaFile = nullptr;
    QComboBox* cbSafariFile = nullptr;
    TvaButton* btnFirefoxRead = nullptr;
    TvaButton* btnRead = nullptr;
    TvaButton* btnOperaRead = nullptr;
    TvaButton* btnSafariRead = nullptr;
    QTableWidget* grFireFox = nullptr;
    QTableWidget* grIE = nullptr;
    QTableWidget* grOpera = nullptr;
    QTableWidget* grSafari = nullptr;
    QLabel* lblTop = nullptr;
    TvaButton* btnSafariImport = nullptr;
    TvaButton* btnCancel = nullptr;
    QProgressBar* progress = nullptr;

public slots:
    void btnFirefoxReadClick();
    void btnReadClick();
    void btnOperaReadClick();
    void btnSafariReadClick();
    void btnSelectAllClick();
    void btnDeselectAllClick();
    void btnInvertClick();
    void btnSafariImportClic();
    void btnCancelClick();
    void cbFireFoxFileAltButtonClick();
    void cbOperaFileAltButtonClick();
    void cbSafariFileAltButtonClick();
    void edtIEAltButtonClick();

private:
    struct Page
    {
        ImportSource source;
        QWidget* sheet = nullptr;
        QComboBox* box = nullptr;
        QTableWidget* grid = nullptr;
        QVector<ImportRow> rows;
    };

    Page& page(ImportSource source);
    const Page& page(ImportSource source) const;
    Page& showingPage();
    QWidget* MakePage(ImportSource source, const QString& name, const QString& caption, const QString& label,
                      const QString& boxName, const QString& readName, const QString& gridName, int nameWidth,
                      int markWidth);
    // The common steps of reading a bookmark file into a page.
    void ReadBookmarkFile(ImportSource source, BookmarkRead (*reader)(const QString&));
    // Marks the rows whose address is an entry's already; false (with the reason shown) when the
    // data file cannot be read.
    bool MarkExisting(QVector<ImportRow>& rows);
    void ShowRows(Page& sheet);
    void ShowMarks(Page& sheet);
    void PickFile(QComboBox* box, const QString& filter, const QString& defaultSuffix);
    QString RunFileDialog(const QString& filter, const QString& defaultSuffix);
    QString RunFolderDialog();

    Session& m_main;
    Page m_pages[4];
};

// Opens the dialog over the session's data file: reads [Import] from the settings file, shows the
// kept values when there are any, runs the dialog modally, writes [Import] and hands the values
// back. After an import the session's lists show the new entries.
void ShowImport(Session& Main, ImportKeptValues& kept, const QString& iniPath);
