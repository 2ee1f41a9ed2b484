#include "tools/reports/ReportPreview.h"

#include "toolkit/DialogService.h"
#include "tools/reports/ReportFile.h"
#include "tools/reports/ReportOutline.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDockWidget>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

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

const QColor MarkColor(255, 214, 0);

} // namespace

bool ProtectPrintFile(const QPrinter& printer, const PreparedReport& report)
{
    if (!report.secret || printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return true;
    QString error;
    if (ReportExport::PrepareSecretFile(printer.outputFileName(), &error))
        return true;
    ShowInfo(QString(), QStringLiteral("Error when printing"), MessageLine(error));
    return false;
}

ReportPreview::ReportPreview(const PreparedReport& report, QPrinter* printer, ReportPreviewFiles files,
                             std::optional<ReportFileFormat> lastFormat, QWidget* parent)
    : QPrintPreviewDialog(printer, parent), m_report(report), m_index(report), m_files(std::move(files)),
      m_lastFormat(lastFormat)
{
    setObjectName(QStringLiteral("frxPreview"));
    setWindowTitle(report.title);
    m_preview = findChild<QPrintPreviewWidget*>();
    connect(this, &QPrintPreviewDialog::paintRequested, this, &ReportPreview::paintPages);

    auto* menu = new QMenu(this);
    for (const FormatAction& item : ExportActions) {
        QAction* action = menu->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        const ReportFileFormat format = item.format;
        connect(action, &QAction::triggered, this, [this, format] {
            m_lastFormat = format;
            ExportTo(format);
        });
    }
    btnExport = new QToolButton(this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->setText(QStringLiteral("Export"));
    btnExport->setToolTip(QStringLiteral("Export the report to a file; the arrow chooses the kind of file"));
    btnExport->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    btnExport->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The button itself exports to the kind of file chosen last; until one was chosen, it asks.
    btnExport->setPopupMode(QToolButton::MenuButtonPopup);
    connect(btnExport, &QToolButton::clicked, this, [this] {
        if (m_lastFormat)
            ExportTo(*m_lastFormat);
        else
            btnExport->showMenu();
    });
    btnExport->setMenu(menu);

    actFind =
        new QAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Find"), this);
    actFind->setObjectName(QStringLiteral("actFind"));
    actFind->setToolTip(QStringLiteral("Find text in the report"));
    actFind->setShortcut(QKeySequence::Find);
    connect(actFind, &QAction::triggered, this, &ReportPreview::showFindBox);
    auto* actFindNext = new QAction(this);
    actFindNext->setShortcut(QKeySequence(Qt::Key_F3));
    connect(actFindNext, &QAction::triggered, this, [this] { findNext(true); });
    auto* actFindPrevious = new QAction(this);
    actFindPrevious->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    connect(actFindPrevious, &QAction::triggered, this, [this] { findNext(false); });
    addActions({actFindNext, actFindPrevious});

    actOpen = new QAction(style()->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("Open"), this);
    actOpen->setObjectName(QStringLiteral("actOpen"));
    actOpen->setToolTip(QStringLiteral("Open a saved report"));
    connect(actOpen, &QAction::triggered, this, &ReportPreview::OpenReport);
    actSave = new QAction(style()->standardIcon(QStyle::SP_DriveFDIcon), QStringLiteral("Save"), this);
    actSave->setObjectName(QStringLiteral("actSave"));
    actSave->setToolTip(QStringLiteral("Save the report's pages to a file"));
    connect(actSave, &QAction::triggered, this, &ReportPreview::SaveReport);

    if (auto* toolBar = findChild<QToolBar*>()) {
        QAction* first = toolBar->actions().value(0);
        toolBar->insertAction(first, actOpen);
        toolBar->insertAction(first, actSave);
        toolBar->insertSeparator(first);
        toolBar->addSeparator();
        toolBar->addWidget(btnExport);
        toolBar->addAction(actFind);
    } else {
        addAction(actFind);
    }
    buildFindBox();
    buildOutline();
}

void ReportPreview::buildOutline()
{
    // The preview keeps its pages and tools in a main window of its own: the outline docks there.
    auto* frame = findChild<QMainWindow*>();
    if (!frame || !m_preview)
        return;
    pnlOutline = new QDockWidget(QStringLiteral("Outline"), frame);
    pnlOutline->setObjectName(QStringLiteral("pnlOutline"));
    pnlOutline->setFeatures(QDockWidget::DockWidgetClosable);
    lstOutline = new QListWidget(pnlOutline);
    lstOutline->setObjectName(QStringLiteral("lstOutline"));
    pnlOutline->setWidget(lstOutline);
    frame->addDockWidget(Qt::LeftDockWidgetArea, pnlOutline);
    pnlOutline->hide();
    fillOutline();

    actOutline = pnlOutline->toggleViewAction();
    actOutline->setObjectName(QStringLiteral("actOutline"));
    actOutline->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    actOutline->setToolTip(QStringLiteral("Show or hide the outline of the pages"));
    if (auto* toolBar = findChild<QToolBar*>())
        toolBar->addAction(actOutline);

    connect(lstOutline, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            m_preview->setCurrentPage(row + 1);
    });
    // The preview tells of a page reached by scrolling, but not of one its tools went to: those
    // move its view, which is watched as well.
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::followPage);
    if (auto* view = m_preview->findChild<QGraphicsView*>()) {
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &ReportPreview::followPage);
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ReportPreview::followPage);
    }
}

void ReportPreview::followPage()
{
    if (m_preview->currentPage() - 1 == lstOutline->currentRow())
        return;
    const QSignalBlocker quiet(lstOutline);
    lstOutline->setCurrentRow(m_preview->currentPage() - 1);
}

void ReportPreview::fillOutline()
{
    const QSignalBlocker quiet(lstOutline);
    lstOutline->clear();
    lstOutline->addItems(ReportOutline::Captions(m_report));
    lstOutline->setCurrentRow(m_preview->currentPage() - 1);
}

void ReportPreview::buildFindBox()
{
    pnlFind = new QWidget(this);
    pnlFind->setObjectName(QStringLiteral("pnlFind"));
    auto* row = new QHBoxLayout(pnlFind);
    row->setContentsMargins(6, 2, 6, 4);
    auto* label = new QLabel(QStringLiteral("Find:"), pnlFind);
    edtFind = new QLineEdit(pnlFind);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setToolTip(QStringLiteral("F3 finds the next, Shift+F3 the previous; Esc closes the box"));
    label->setBuddy(edtFind);
    chkMatchCase = new QCheckBox(QStringLiteral("Match case"), pnlFind);
    chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));
    lblFindStatus = new QLabel(pnlFind);
    lblFindStatus->setObjectName(QStringLiteral("lblFindStatus"));
    row->addWidget(label);
    row->addWidget(edtFind, 1);
    row->addWidget(chkMatchCase);
    row->addWidget(lblFindStatus, 1);
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->addWidget(pnlFind);
    pnlFind->hide();

    edtFind->installEventFilter(this);
    // What was found belongs to the text it was found for.
    auto restart = [this] {
        m_search.Clear();
        lblFindStatus->clear();
    };
    connect(edtFind, &QLineEdit::textEdited, this, restart);
    connect(chkMatchCase, &QCheckBox::toggled, this, restart);
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtFind && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
            hideFindBox();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            findNext(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        default:
            break;
        }
    }
    return QPrintPreviewDialog::eventFilter(watched, event);
}

void ReportPreview::showFindBox()
{
    pnlFind->show();
    edtFind->setFocus(Qt::ShortcutFocusReason);
    edtFind->selectAll();
}

void ReportPreview::hideFindBox()
{
    pnlFind->hide();
    lblFindStatus->clear();
    setMark(std::nullopt);
    if (m_preview)
        m_preview->setFocus(Qt::OtherFocusReason);
}

void ReportPreview::findNext(bool forward)
{
    const QString text = edtFind->text();
    if (!pnlFind->isVisible() || text.isEmpty()) {
        showFindBox();
        if (text.isEmpty())
            return;
    }
    if (!m_search.Started())
        m_search.Start(m_index, text, chkMatchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
    const std::optional<int> hit = m_search.Step(forward);
    if (!hit) {
        lblFindStatus->setText(QStringLiteral("Not found"));
        setMark(std::nullopt);
        return;
    }
    lblFindStatus->clear();
    setMark(m_index.Spots()[*hit]);
    if (m_preview)
        m_preview->setCurrentPage(m_mark->page + 1);
}

void ReportPreview::setMark(const std::optional<ReportTextSpot>& spot)
{
    if (spot == m_mark)
        return;
    m_mark = spot;
    if (m_preview)
        m_preview->updatePreview();
}

void ReportPreview::paintPages(QPrinter* target)
{
    if (!ProtectPrintFile(*target, m_report))
        return;
    QPainter painter;
    if (!painter.begin(target))
        return;
    // The mark of a hit is for the screen: the preview draws its pages as pictures, while a printout
    // started from it goes to a printer's own engine and shows the pages alone.
    const bool onScreen = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Picture;
    const qreal dpi = target->logicalDpiY();
    const qreal scale = dpi / BandEngine::UnitsPerInch;
    for (int i = 0; i < m_report.pages.size(); ++i) {
        if (i > 0 && !target->newPage())
            return;
        if (onScreen && m_mark && m_mark->page == i) {
            painter.save();
            painter.scale(scale, scale);
            painter.fillRect(m_mark->rect, MarkColor);
            painter.restore();
        }
        BandEngine::PaintPage(painter, m_report.pages[i], dpi);
    }
}

bool ReportPreview::ExportTo(ReportFileFormat format)
{
    const QString path = m_files.exportFile(this, m_report, format);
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

bool ReportPreview::SaveReport()
{
    const QString path = m_files.saveFile(this, m_report);
    if (path.isEmpty())
        return false;
    ReportWriteResult result = ReportFile::Write(path, m_report, false);
    if (result.outcome == FileWriteOutcome::Exists) {
        if (AskYesNo(QString(), MessageLine(result.message), QString()) != 1)
            return false;
        result = ReportFile::Write(path, m_report, true);
    }
    if (result.outcome != FileWriteOutcome::Written) {
        ShowInfo(QString(), MessageLine(result.message), QString());
        return false;
    }
    return true;
}

bool ReportPreview::OpenReport()
{
    const QString path = m_files.openFile(this);
    if (path.isEmpty())
        return false;
    ReportReadResult result = ReportFile::Read(path);
    if (!result.report) {
        ShowInfo(QString(), MessageLine(result.message), QString());
        return false;
    }
    showReport(std::move(*result.report));
    return true;
}

void ReportPreview::showReport(PreparedReport report)
{
    m_report = std::move(report);
    m_index = ReportTextIndex(m_report);
    m_search.Clear();
    m_mark.reset();
    lblFindStatus->clear();
    setWindowTitle(m_report.title);
    // The report opened may be on other paper than the one it replaces.
    printer()->setPageLayout(BandEngine::PageLayoutOf(m_report));
    if (m_preview) {
        m_preview->updatePreview();
        m_preview->setCurrentPage(1);
    }
    if (lstOutline)
        fillOutline();
}
