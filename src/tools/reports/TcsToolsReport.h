// The "Report" dialog: "List of Bookmarks" and "Password List" over every entry of the open data
// file, each shown in a print preview (with its exports) or printed.
#pragma once

#include "tools/ToolDialog.h"
#include "tools/reports/BandEngine.h"
#include "tools/reports/ReportExport.h"
#include "tools/reports/ReportPreview.h"

#include <functional>
#include <optional>

class QLabel;
class QPrinter;
class QTabWidget;
class Session;

class TcsToolsReport : public ToolDialog
{
    Q_OBJECT

public:
    explicit TcsToolsReport(Session& session);

    // The moment the reports print as their date and time; now when not set (tests fix it).
    std::function<QDateTime()> Now;
    // The printer dialog: true when the printer is to print. Tests put their own in its place.
    std::function<bool(QPrinter&, QWidget*)> AskPrinter;
    // The file dialog of the exports; tests put their own in its place.
    ExportFileChooser ChooseExportFile;
    // The file dialogs of the preview's Save and Open; tests put their own in their place.
    std::function<QString(QWidget*, const PreparedReport&)> ChooseSaveFile;
    std::function<QString(QWidget*)> ChooseOpenFile;
    // Called with the preview while it is shown (tests look at it and close it).
    std::function<void(ReportPreview&)> PreviewShown;

    // The report prepared by the last run, when it prepared without error.
    const std::optional<PreparedReport>& Prepared() const { return m_prepared; }

    QTabWidget* main = nullptr;
    QWidget* tsReport = nullptr;
    QWidget* tsPass = nullptr;
    QLabel* lblURL = nullptr;
    QLabel* lblPassword = nullptr;
    TvaButton* btnPrintPreview = nullptr;
    TvaButton* btnPrint = nullptr;
    TvaButton* btnPrintPreviewA = nullptr;
    TvaButton* btnPrintB = nullptr;

public slots:
    void btnPrintClick();
    void btnPrintPreviewClick();
    void btnPrintBClick();
    void btnPrintPreviewAClick();

private:
    void FormCreate();
    // Prepares the report afresh; false (with the error shown) when it could not be prepared.
    bool PrepareReport(const ReportTemplate& report);
    void Print(const ReportTemplate& report);
    void Preview(const ReportTemplate& report);

    Session& m_session;
    std::optional<PreparedReport> m_prepared;
    // What the previews' export button writes without asking, for as long as the dialog is open.
    std::optional<ReportFileFormat> m_lastExportFormat;
};

// The file dialog of the exports: starts in the documents folder with the report's title as the
// file's name, and leaves the question about replacing a file to the caller.
QString ChooseReportFile(QWidget* parent, const PreparedReport& report, ReportFileFormat format);

// The file dialogs of a saved report: in the documents folder, with the report's title as the name
// of a file to save.
QString ChooseSavedReportFile(QWidget* parent, const PreparedReport& report);
QString ChooseReportToOpen(QWidget* parent);

// Shows the dialog modally over the session's open data file and frees it.
void ShowReports(Session& session);
