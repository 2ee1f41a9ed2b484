#include "tools/reports/ReportPreview.h"

#include "platform/WorkBesideEvents.h"
#include "toolkit/DialogService.h"
#include "tools/reports/PageCapacity.h"
#include "tools/reports/ReportOutline.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDockWidget>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QtMath>
#include <algorithm>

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

// What the shaped pages kept may hold, in glyphs: some ten of the fullest pages a report may hold,
// some hundred of the list's pages, in a few tens of megabytes.
constexpr qsizetype ShapedGlyphsKept = 400'000;

// The preview has its printer make its pages into pictures, and draws each picture whenever it
// draws its page: it lays every text out again each time, at every zoom, and makes every page of
// the report before it shows one. On a printer in that state the report makes pages of paper alone,
// and the view's text is drawn over them from pages shaped once, into pictures at the zoom shown.
bool makesPreviewPages(QPrinter& printer)
{
    return printer.paintEngine() && printer.paintEngine()->type() == QPaintEngine::Picture;
}

// What the pictures of pages drawn at the zoom shown may take: a few pages filling a large screen,
// or all of the many small ones of an overview. A page larger than a quarter of it is drawn
// straight into the view, as much of it as is shown.
constexpr qint64 PagePicturesKept = qint64(128) << 20;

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
    : QPrintPreviewDialog(printer, parent),
      ReadReportFile([](const QString& path) { return ReportFile::Read(path); }), m_report(report),
      m_index(report), m_files(std::move(files)), m_lastFormat(lastFormat), m_shaped(ShapedGlyphsKept),
      m_pictures(PagePicturesKept)
{
    setObjectName(QStringLiteral("frxPreview"));
    setWindowTitle(report.title);
    m_preview = findChild<QPrintPreviewWidget*>();
    if (m_preview)
        m_view = m_preview->findChild<QGraphicsView*>();
    // The pages' text, and the mark of a hit over it, are drawn over the paper the view shows, so
    // that moving the mark draws no page anew.
    if (m_view)
        m_view->viewport()->installEventFilter(this);
    // The preview tells once it has made its pages, before it draws them.
    if (m_preview)
        connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::takePages);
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

    buildFindBox();
    buildOutline();
    buildToolBar();
}

void ReportPreview::buildToolBar()
{
    auto* frame = findChild<QMainWindow*>();
    if (!frame) {
        addActions({actOpen, actSave, actFind});
        return;
    }
    // Qt's row of tools fills the window's usual width by itself: the report's own take a row of
    // their own below it, where none of them is put away in the row's overflow menu.
    tbReport = new QToolBar(QStringLiteral("Report"), frame);
    tbReport->setObjectName(QStringLiteral("tbReport"));
    tbReport->addAction(actOpen);
    tbReport->addAction(actSave);
    tbReport->addSeparator();
    tbReport->addWidget(btnExport);
    tbReport->addAction(actFind);
    if (actOutline)
        tbReport->addAction(actOutline);
    frame->addToolBarBreak(Qt::TopToolBarArea);
    frame->addToolBar(Qt::TopToolBarArea, tbReport);
}

void ReportPreview::showEvent(QShowEvent* event)
{
    if (!m_toolsFitted && !event->spontaneous()) {
        m_toolsFitted = true;
        fitTools();
    }
    QPrintPreviewDialog::showEvent(event);
}

void ReportPreview::fitTools()
{
    // The window is sized and placed, and not yet on the screen. Its pages want more room than
    // any screen has: it takes two thirds of the screen's width, as Qt gives a window that wants
    // more, and as much more as its widest row of tools needs, as far as the screen allows.
    const QRect area = screen()->availableGeometry();
    int needed = area.width() * 2 / 3;
    for (const QToolBar* row : findChildren<QToolBar*>())
        needed = std::max(needed, row->sizeHint().width());
    const int width = std::min(needed, area.width());
    if (width <= this->width())
        return;
    QRect placed = geometry();
    placed.setLeft(placed.left() - (width - placed.width()) / 2);
    placed.setWidth(width);
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() + 1 - width));
    setGeometry(placed);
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

    connect(lstOutline, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            showPage(row + 1);
    });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, [this] {
        m_pageTold = m_preview->currentPage();
        followPage();
    });
    // Every page the preview is sent to moves its view.
    if (m_view) {
        connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &ReportPreview::tellPageShown);
        connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                &ReportPreview::tellPageShown);
    }
}

void ReportPreview::showPage(int page)
{
    m_preview->setCurrentPage(page);
    tellPageShown();
}

void ReportPreview::tellPageShown()
{
    // Qt's preview tells of a page reached by scrolling, but not of one it was sent to (by the
    // outline, the find box, its page box or its page tools): its page box, its page tools and the
    // outline all follow the signal it would have sent.
    if (m_preview->currentPage() != m_pageTold)
        emit m_preview->previewChanged();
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
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::Paint && !m_viewPainting) {
        // The view draws its paper first, through this filter once more; the text and the mark go
        // over it.
        m_viewPainting = true;
        QCoreApplication::sendEvent(watched, event);
        m_viewPainting = false;
        paintPageTexts(static_cast<QPaintEvent*>(event));
        paintMark(static_cast<QPaintEvent*>(event));
        return true;
    }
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
    // A new search starts from the top of the page shown.
    if (!m_search.Started())
        m_search.Start(m_index, text, chkMatchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive,
                       m_preview ? m_preview->currentPage() - 1 : 0);
    const std::optional<int> hit = m_search.Step(forward);
    if (!hit) {
        lblFindStatus->setText(QStringLiteral("Not found"));
        setMark(std::nullopt);
        return;
    }
    lblFindStatus->clear();
    setMark(m_index.Spots()[*hit]);
    if (m_preview)
        showPage(m_mark->page + 1);
}

void ReportPreview::setMark(const std::optional<ReportTextSpot>& spot)
{
    if (spot == m_mark)
        return;
    m_mark = spot;
    if (m_view)
        m_view->viewport()->update();
}

void ReportPreview::takePages()
{
    if (!m_pagesMade || !m_view || !m_view->scene())
        return;
    m_pagesMade = false;
    // The preview's scene holds its pages alone, one item a page, added in the pages' order.
    m_pageItems = m_view->scene()->items(Qt::AscendingOrder);
    m_pageOfItem.clear();
    for (int i = 0; i < m_pageItems.size(); ++i)
        m_pageOfItem.insert(m_pageItems[i], i);
    m_pictures.clear();
}

QTransform ReportPreview::pageToView(const QGraphicsItem& page)
{
    // A page item's origin is the paper's corner, in the printer's pixels; the page's text starts at
    // the printable area's corner, in report units scaled to those pixels.
    const int resolution = printer()->resolution();
    const QPointF origin = printer()->pageLayout().paintRectPixels(resolution).topLeft();
    const qreal scale = resolution / BandEngine::UnitsPerInch;
    return QTransform::fromScale(scale, scale) * QTransform::fromTranslate(origin.x(), origin.y()) *
           page.sceneTransform() * m_view->viewportTransform();
}

void ReportPreview::paintPageTexts(QPaintEvent* event)
{
    if (m_pageItems.isEmpty())
        return;
    const QRect drawn = event->region().boundingRect();
    const qreal ratio = m_view->viewport()->devicePixelRatioF();
    const QRectF paper = PageCapacity(m_report).Paper();
    QPainter painter(m_view->viewport());
    painter.setClipRegion(event->region());
    for (QGraphicsItem* item : m_view->items(drawn)) {
        const auto found = m_pageOfItem.constFind(item);
        if (found == m_pageOfItem.constEnd() || *found >= m_report.pages.size())
            continue;
        const qsizetype page = *found;
        const QTransform toView = pageToView(*item);
        // The paper in the view, from the screen's pixel it starts in, as many pixels as it takes at
        // the zoom shown wherever it stands: a picture drawn once serves the page however the view
        // is scrolled, less than a pixel apart.
        const QRectF inView = toView.mapRect(paper);
        const QPoint start(qFloor(inView.left() * ratio), qFloor(inView.top() * ratio));
        const QRect pixels(start,
                           QSize(qCeil(inView.width() * ratio) + 1, qCeil(inView.height() * ratio) + 1));
        const QPointF corner = QPointF(start) / ratio;
        const PagePicture* kept = m_pictures.object(page);
        if (!kept || kept->scale != QSizeF(toView.m11(), toView.m22()) || kept->ratio != ratio) {
            const qint64 bytes = qint64(pixels.width()) * pixels.height() * 4;
            if (bytes > PagePicturesKept / 4) {
                // Too large to keep: what is shown of it is drawn straight.
                painter.setTransform(toView);
                shapedPage(page).Paint(painter, toView.inverted().mapRect(QRectF(drawn)));
                painter.resetTransform();
                continue;
            }
            auto made = std::make_unique<PagePicture>();
            made->scale = QSizeF(toView.m11(), toView.m22());
            made->ratio = ratio;
            made->picture = QPixmap(pixels.size());
            made->picture.setDevicePixelRatio(ratio);
            made->picture.fill(Qt::transparent);
            {
                QPainter onPicture(&made->picture);
                onPicture.setTransform(toView * QTransform::fromTranslate(-corner.x(), -corner.y()));
                shapedPage(page).Paint(onPicture, paper);
            }
            kept = made.get();
            m_pictures.insert(page, made.release(), std::max<qint64>(1, bytes));
        }
        painter.drawPixmap(corner, kept->picture);
    }
}

const ShapedPage& ReportPreview::shapedPage(qsizetype page)
{
    if (const ShapedPage* kept = m_shaped.object(page))
        return *kept;
    auto shaped = std::make_unique<ShapedPage>(m_report, page);
    const ShapedPage& made = *shaped;
    // A page weighs no more than all that is kept: the one drawn now stays until another is shaped.
    const qsizetype weight = std::clamp<qsizetype>(made.Glyphs(), 1, m_shaped.maxCost());
    m_shaped.insert(page, shaped.release(), weight);
    return made;
}

std::optional<QRect> ReportPreview::markInView()
{
    if (!m_mark || !m_view || m_mark->page >= m_pageItems.size())
        return std::nullopt;
    return pageToView(*m_pageItems[m_mark->page]).mapRect(m_mark->rect).toAlignedRect();
}

void ReportPreview::paintMark(QPaintEvent* event)
{
    const std::optional<QRect> mark = markInView();
    if (!mark || !event->region().intersects(*mark))
        return;
    QPainter painter(m_view->viewport());
    // Multiplied with the page: white paper takes the mark's colour, the text over it stays dark.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(*mark, MarkColor);
}

void ReportPreview::paintPages(QPrinter* target)
{
    if (makesPreviewPages(*target)) {
        // Pages of paper alone, as many as the report has: their text is drawn over them as the
        // view shows them.
        m_pagesMade = true;
        QPainter painter;
        if (!painter.begin(target))
            return;
        for (int i = 1; i < m_report.pages.size(); ++i)
            target->newPage();
        return;
    }
    if (!ProtectPrintFile(*target, m_report))
        return;
    QPainter painter;
    if (!painter.begin(target))
        return;
    const qreal dpi = target->logicalDpiY();
    for (int i = 0; i < m_report.pages.size(); ++i) {
        if (i > 0 && !target->newPage())
            return;
        BandEngine::PaintPage(painter, m_report, i, dpi);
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
    ReportReadResult result;
    {
        // A large file takes a while: the report shown stays, and every tool but Open answers.
        actOpen->setEnabled(false);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        const auto done = qScopeGuard([this] {
            QApplication::restoreOverrideCursor();
            actOpen->setEnabled(true);
        });
        result = RunBesideEvents([read = ReadReportFile, path] { return read(path); });
    }
    // Closed while the file was read: nothing more to show.
    if (!isVisible())
        return false;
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
    m_shaped.clear();
    m_pictures.clear();
    m_index = ReportTextIndex(m_report);
    m_search.Clear();
    m_mark.reset();
    lblFindStatus->clear();
    setWindowTitle(m_report.title);
    // The report opened may be on other paper than the one it replaces, and prints under its own name.
    printer()->setPageLayout(BandEngine::PageLayoutOf(m_report));
    printer()->setDocName(m_report.title);
    if (m_preview) {
        m_preview->updatePreview();
        showPage(1);
    }
    if (lstOutline)
        fillOutline();
}
