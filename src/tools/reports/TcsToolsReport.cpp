/*
 * Runs a two-tab dialog in which each tab previews or prints one of the two fixed reports. Each
 * click first prepares the report afresh from the session's store. Print then asks for a printer
 * and paints the report. Preview instead shows the report modally in a ReportPreview. The clock,
 * the printer dialog and the file dialogs are members that the constructor sets to defaults, so
 * they can be swapped before a click. The export format last chosen in a preview is kept and
 * handed to the next preview for as long as the dialog exists.
 */
#include "tools/reports/TcsToolsReport.h"

#include "app/Session.h"
#include "platform/SpecialFolders.h"
#include "store/StoreError.h"
#include "toolkit/DialogService.h"
#include "toolkit/TvaButton.h"
#include "tools/ToolControls.h"
#include "tools/reports/ReportData.h"
#include "tools/reports/ReportFile.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

const QString HelpTopicName = QStringLiteral("admin-tab");
const QString PrintError = QStringLiteral("Error when printing");

// The default AskPrinter: Qt's printer dialog over the given printer; accepting it means print.
bool runPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

TcsToolsReport::TcsToolsReport(Session& session)
    : ToolDialog(QStringLiteral("csToolsReport"), QStringLiteral("Report"), 360, 210, HelpTopicName),
      Now([] { return QDateTime::currentDateTime(); }), AskPrinter(runPrintDialog),
      ChooseExportFile(ChooseReportFile), ChooseSaveFile(ChooseSavedReportFile),
      ChooseOpenFile(ChooseReportToOpen), m_session(session)
{
    main = new QTabWidget(this);
    main->setObjectName(QStringLiteral("main"));
    main->setGeometry(8, 8, 344, 150);
    tsReport = MakePage(main, QStringLiteral("tsReport"), QStringLiteral("  Report  "));
    lblURL =
        MakeLabel(tsReport, QStringLiteral("lblURL"), QStringLiteral("URL Report"), QRect(16, 16, 300, 20));
    btnPrintPreview = MakeButton(tsReport, QStringLiteral("btnPrintPreview"), QStringLiteral("Print Preview"),
                                 QString(), QRect(16, 60, 140, 27));
    btnPrint = MakeButton(tsReport, QStringLiteral("btnPrint"), QStringLiteral("Print"), QString(),
                          QRect(170, 60, 140, 27));
    tsPass = MakePage(main, QStringLiteral("tsPass"), QStringLiteral("  Password Report"));
    lblPassword = MakeLabel(tsPass, QStringLiteral("lblPassword"), QStringLiteral("Password Report"),
                            QRect(16, 16, 300, 20));
    btnPrintPreviewA = MakeButton(tsPass, QStringLiteral("btnPrintPreviewA"), QStringLiteral("Print Preview"),
                                  QString(), QRect(16, 60, 140, 27));
    btnPrintB = MakeButton(tsPass, QStringLiteral("btnPrintB"), QStringLiteral("Print"), QString(),
                           QRect(170, 60, 140, 27));

    AddHelpButtons(QRect(8, 172, 27, 27), QRect(40, 172, 27, 27));
    AddCloseButton(QRect(262, 172, 90, 27));

    connect(btnPrintPreview, &QAbstractButton::clicked, this, &TcsToolsReport::btnPrintPreviewClick);
    connect(btnPrint, &QAbstractButton::clicked, this, &TcsToolsReport::btnPrintClick);
    connect(btnPrintPreviewA, &QAbstractButton::clicked, this, &TcsToolsReport::btnPrintPreviewAClick);
    connect(btnPrintB, &QAbstractButton::clicked, this, &TcsToolsReport::btnPrintBClick);
    // Runs after every widget exists, because it selects the first tab of main.
    FormCreate();
}

void TcsToolsReport::FormCreate()
{
    main->setCurrentIndex(0);
}

void TcsToolsReport::btnPrintClick()
{
    Print(BookmarkListTemplate());
}

void TcsToolsReport::btnPrintPreviewClick()
{
    Preview(BookmarkListTemplate());
}

void TcsToolsReport::btnPrintBClick()
{
    Print(PasswordListTemplate());
}

void TcsToolsReport::btnPrintPreviewAClick()
{
    Preview(PasswordListTemplate());
}

bool TcsToolsReport::PrepareReport(const ReportTemplate& report)
{
    // Cleared first, so that after a failed run Prepared() holds nothing rather than an earlier
    // report.
    m_prepared.reset();
    try {
        EntryReportData data(m_session.Store());
        m_prepared = BandEngine(Now()).Prepare(report, data);
        return true;
    } catch (const StoreError& error) {
        ShowInfo(QString(), PrintError, MessageLine(error.message()));
        return false;
    }
}

void TcsToolsReport::Print(const ReportTemplate& report)
{
    // Nothing is printed of a report that could not be prepared.
    if (!PrepareReport(report))
        return;
    QPrinter printer;
    // The printer takes its page layout from the prepared report, so the paper and margins match
    // the pages the engine laid out.
    printer.setPageLayout(BandEngine::PageLayoutOf(*m_prepared));
    printer.setDocName(m_prepared->title);
    // The printer dialog runs before ProtectPrintFile, so the output the user chose is known. A
    // cancel or a refusal prints nothing.
    if (!AskPrinter(printer, this) || !ProtectPrintFile(printer, *m_prepared))
        return;
    // A failed paint gives the print error with no further detail.
    if (!BandEngine::PaintReport(printer, *m_prepared))
        ShowInfo(QString(), PrintError, QString());
}

void TcsToolsReport::Preview(const ReportTemplate& report)
{
    if (!PrepareReport(report))
        return;
    QPrinter printer;
    printer.setPageLayout(BandEngine::PageLayoutOf(*m_prepared));
    printer.setDocName(m_prepared->title);
    ReportPreview preview(*m_prepared, &printer, {ChooseExportFile, ChooseSaveFile, ChooseOpenFile},
                          m_lastExportFormat, this);
    // The queued call runs only once exec has started its event loop, so the hook sees the preview
    // while it is shown. The preview is the call's context object.
    if (PreviewShown)
        QMetaObject::invokeMethod(
            &preview, [this, &preview] { PreviewShown(preview); }, Qt::QueuedConnection);
    preview.exec();
    // Read back after the preview closes, so the next preview's export button uses the same
    // format.
    m_lastExportFormat = preview.LastExportFormat();
}

QString ChooseReportFile(QWidget* parent, const PreparedReport& report, ReportFileFormat format)
{
    // The report "Password List" starts as "Password List." followed by the format's suffix, in
    // the documents folder.
    const QString start = QDir(SpecialFolderPath(SpecialFolder::Documents))
                              .filePath(report.title + '.' + ReportExport::SuffixOf(format));
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Export"), start,
                                        ReportExport::FilterOf(format), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString ChooseSavedReportFile(QWidget* parent, const PreparedReport& report)
{
    QFileDialog dialog(
        parent, QStringLiteral("Save"),
        QDir(SpecialFolderPath(SpecialFolder::Documents)).filePath(report.title + '.' + ReportFile::Suffix()),
        ReportFile::Filter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets the saved report's suffix.
    dialog.setDefaultSuffix(ReportFile::Suffix());
    // The preview asks before it replaces a file, once.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A cancel, or no file selected, gives an empty string, which means nothing was picked.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString ChooseReportToOpen(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Open"),
                                        SpecialFolderPath(SpecialFolder::Documents), ReportFile::Filter());
}

void ShowReports(Session& session)
{
    // The dialog lives on the stack and is freed when the modal run returns.
    TcsToolsReport form(session);
    form.ShowModal();
}
