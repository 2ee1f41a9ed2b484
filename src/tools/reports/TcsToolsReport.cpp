#include "tools/reports/TcsToolsReport.h"

#include "app/Session.h"
#include "platform/SpecialFolders.h"
#include "store/StoreError.h"
#include "toolkit/DialogService.h"
#include "toolkit/TvaButton.h"
#include "tools/ToolControls.h"
#include "tools/reports/ReportData.h"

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

struct FormatAction
{
    ReportFileFormat format;
    const char* name;
    const char* caption;
};

const FormatAction ExportActions[] = {
    {ReportFileFormat::Pdf, "actExportPdf", "Adobe PDF file..."},
    {ReportFileFormat::Csv, "actExportCsv", "CSV file..."},
    {ReportFileFormat::Text, "actExportText", "Text file..."},
    {ReportFileFormat::Html, "actExportHtml", "HTML file..."},
};

// A report with log-on fields printed into a PDF file: the file is the user's alone before the
// printer writes a byte into it.
bool protectPrintFile(const QPrinter& printer, const PreparedReport& report)
{
    if (!report.secret || printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return true;
    QString error;
    if (ReportExport::PrepareSecretFile(printer.outputFileName(), &error))
        return true;
    ShowInfo(QString(), PrintError, HtmlText(error));
    return false;
}

bool runPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

ReportPreview::ReportPreview(const PreparedReport& report, QPrinter* printer, ExportFileChooser chooser,
                             QWidget* parent)
    : QPrintPreviewDialog(printer, parent), m_report(report), m_chooser(std::move(chooser))
{
    setObjectName(QStringLiteral("frxPreview"));
    setWindowTitle(report.title);
    connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
        if (protectPrintFile(*target, m_report))
            BandEngine::PaintReport(*target, m_report);
    });

    auto* menu = new QMenu(this);
    for (const FormatAction& item : ExportActions) {
        QAction* action = menu->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        const ReportFileFormat format = item.format;
        connect(action, &QAction::triggered, this, [this, format] { ExportTo(format); });
    }
    btnExport = new QToolButton(this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->setText(QStringLiteral("Export"));
    btnExport->setToolTip(QStringLiteral("Export the report to a file"));
    btnExport->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    btnExport->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnExport->setPopupMode(QToolButton::InstantPopup);
    btnExport->setMenu(menu);
    if (auto* toolBar = findChild<QToolBar*>()) {
        toolBar->addSeparator();
        toolBar->addWidget(btnExport);
    }
}

bool ReportPreview::ExportTo(ReportFileFormat format)
{
    const QString path = m_chooser(this, m_report, format);
    if (path.isEmpty())
        return false;
    ReportWriteResult result = ReportExport::WriteReportFile(path, m_report, format, false);
    if (result.outcome == FileWriteOutcome::Exists) {
        if (AskYesNo(QString(), MessageLine(result.message), QString()) != 1)
            return false;
        result = ReportExport::WriteReportFile(path, m_report, format, true);
    }
    if (result.outcome != FileWriteOutcome::Written) {
        ShowInfo(QString(), MessageLine(result.message), QString());
        return false;
    }
    return true;
}

TcsToolsReport::TcsToolsReport(Session& session)
    : ToolDialog(QStringLiteral("csToolsReport"), QStringLiteral("Report"), 360, 210, HelpTopicName),
      Now([] { return QDateTime::currentDateTime(); }), AskPrinter(runPrintDialog),
      ChooseExportFile(ChooseReportFile), m_session(session)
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
    printer.setPageLayout(BandEngine::PageLayoutOf(*m_prepared));
    printer.setDocName(m_prepared->title);
    if (!AskPrinter(printer, this) || !protectPrintFile(printer, *m_prepared))
        return;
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
    ReportPreview preview(*m_prepared, &printer, ChooseExportFile, this);
    if (PreviewShown)
        QMetaObject::invokeMethod(
            &preview, [this, &preview] { PreviewShown(preview); }, Qt::QueuedConnection);
    preview.exec();
}

QString ChooseReportFile(QWidget* parent, const PreparedReport& report, ReportFileFormat format)
{
    const QString start = QDir(SpecialFolderPath(SpecialFolder::Documents))
                              .filePath(report.title + '.' + ReportExport::SuffixOf(format));
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Export"), start,
                                        ReportExport::FilterOf(format), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

void ShowReports(Session& session)
{
    TcsToolsReport form(session);
    form.ShowModal();
}
