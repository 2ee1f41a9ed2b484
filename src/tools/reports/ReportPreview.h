// The print preview of a prepared report: Qt's preview with the report's own tools on a row of
// their own below its zoom, page and printer ones: open and save, export to the report's files, a
// find box over the pages' texts and an outline of the pages.
#pragma once

#include "tools/reports/BandEngine.h"
#include "tools/reports/ReportExport.h"
#include "tools/reports/ReportFile.h"
#include "tools/reports/ReportTextIndex.h"
#include "tools/reports/ShapedPage.h"

#include <QCache>
#include <QHash>
#include <QPixmap>
#include <QPrintPreviewDialog>
#include <functional>
#include <optional>

class QAction;
class QGraphicsItem;
class QCheckBox;
class QLabel;
class QDockWidget;
class QGraphicsView;
class QLineEdit;
class QListWidget;
class QPrintPreviewWidget;
class QPrinter;
class QToolBar;
class QToolButton;

// Where an export goes: the file the user picked, or nothing.
using ExportFileChooser = std::function<QString(QWidget* parent, const PreparedReport&, ReportFileFormat)>;

// The file dialogs of the preview, each giving the file the user picked or nothing; tests put
// their own in their place.
struct ReportPreviewFiles
{
    ExportFileChooser exportFile;
    // Where the prepared report is saved.
    std::function<QString(QWidget* parent, const PreparedReport&)> saveFile;
    // Which saved report is opened.
    std::function<QString(QWidget* parent)> openFile;
};

// A report with log-on fields printed into a PDF file: the file is the user's alone before the
// printer writes a byte into it. False, after telling the user why, when it cannot be made so.
bool ProtectPrintFile(const QPrinter& printer, const PreparedReport& report);

class ReportPreview : public QPrintPreviewDialog
{
    Q_OBJECT

public:
    // lastFormat: the kind of file the export button writes without asking for it, when one was
    // chosen before.
    ReportPreview(const PreparedReport& report, QPrinter* printer, ReportPreviewFiles files,
                  std::optional<ReportFileFormat> lastFormat, QWidget* parent);

    // The row of the report's own tools.
    QToolBar* tbReport = nullptr;
    QAction* actOpen = nullptr;
    QAction* actSave = nullptr;
    QToolButton* btnExport = nullptr;
    QAction* actFind = nullptr;
    // The find box: hidden until asked for.
    QWidget* pnlFind = nullptr;
    QLineEdit* edtFind = nullptr;
    QCheckBox* chkMatchCase = nullptr;
    QLabel* lblFindStatus = nullptr;
    // The outline beside the pages: hidden until its tool shows it.
    QDockWidget* pnlOutline = nullptr;
    QListWidget* lstOutline = nullptr;
    QAction* actOutline = nullptr;

    // Reads the saved report that Open shows, on a thread of its own; tests put their own in its place.
    std::function<ReportReadResult(const QString& path)> ReadReportFile;

    QPrintPreviewWidget* PreviewWidget() const { return m_preview; }
    // The report shown: the one prepared, or the one opened last.
    const PreparedReport& Report() const { return m_report; }
    // The kind of file chosen last from the export button's menu.
    std::optional<ReportFileFormat> LastExportFormat() const { return m_lastFormat; }
    // The cell marked as the last hit of a search, when there is one.
    std::optional<ReportTextSpot> MarkedSpot() const { return m_mark; }

    // Writes the report to the file the chooser gives; an existing file is replaced only after
    // the user agreed. False when nothing was written.
    bool ExportTo(ReportFileFormat format);
    // Saves the report shown to the file the user picks, asking before a file is replaced.
    bool SaveReport();
    // Shows the saved report the user picks in place of the one shown; a file that is no whole
    // report is refused with a message, and the report shown stays. The window answers while the
    // file is read.
    bool OpenReport();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void paintPages(QPrinter* target);
    void buildToolBar();
    void buildFindBox();
    void buildOutline();
    void fillOutline();
    // Widens the window, as far as the screen allows, until every tool of its rows shows.
    void fitTools();
    // Goes to the page (from 1) and tells the preview's page box, page tools and the outline.
    void showPage(int page);
    // Tells the page box, the page tools and the outline of a page the preview went to silently.
    void tellPageShown();
    // Shows the page the preview shows as the outline's current one.
    void followPage();
    void showFindBox();
    void hideFindBox();
    // Goes to the next (or previous) cell that holds the find box's text.
    void findNext(bool forward);
    void setMark(const std::optional<ReportTextSpot>& spot);
    // Once the preview has made its pages anew: finds their items.
    void takePages();
    // From a page's printable area, in report units, to the view's pixels.
    QTransform pageToView(const QGraphicsItem& page);
    // Draws the text of the pages within the region of the view that is drawn anew, over the paper
    // the view has just drawn for them.
    void paintPageTexts(QPaintEvent* event);
    // The page (from 0) shaped, from those kept or anew; valid until another page is shaped.
    const ShapedPage& shapedPage(qsizetype page);
    // Where the mark stands in the preview's view, when it is on a page the view holds.
    std::optional<QRect> markInView();
    // Draws the mark over the pages the view has just drawn.
    void paintMark(QPaintEvent* event);
    void showReport(PreparedReport report);

    PreparedReport m_report;
    ReportTextIndex m_index;
    ReportSearch m_search;
    std::optional<ReportTextSpot> m_mark;
    ReportPreviewFiles m_files;
    std::optional<ReportFileFormat> m_lastFormat;
    QPrintPreviewWidget* m_preview = nullptr;
    // The preview's view of its pages, over which the mark is drawn.
    QGraphicsView* m_view = nullptr;
    bool m_viewPainting = false;
    // The preview's page items, in the pages' order, found again once it has made its pages anew.
    QVector<QGraphicsItem*> m_pageItems;
    QHash<const QGraphicsItem*, int> m_pageOfItem;
    bool m_pagesMade = false;
    // The pages of the report shown that were shaped last, by their number from 0; weighed by their
    // glyphs, so that a few of the fullest pages, or all of a screen of ordinary ones, are kept.
    QCache<qsizetype, ShapedPage> m_shaped;
    // The text of the pages drawn last, each on a picture of its paper at the zoom it was shown at,
    // weighed by their bytes.
    struct PagePicture
    {
        QSizeF scale;
        qreal ratio = 1;
        QPixmap picture;
    };
    QCache<qsizetype, PagePicture> m_pictures;
    // The page the preview's signal last told of.
    int m_pageTold = 0;
    bool m_toolsFitted = false;
};
