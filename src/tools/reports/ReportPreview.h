// The print preview of a prepared report: Qt's preview with the report's own tools beside its
// zoom, page and printer ones: export to the report's files, a find box over the pages' texts and
// an outline of the pages.
#pragma once

#include "tools/reports/BandEngine.h"
#include "tools/reports/ReportExport.h"
#include "tools/reports/ReportTextIndex.h"

#include <QPrintPreviewDialog>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QDockWidget;
class QLineEdit;
class QListWidget;
class QPrintPreviewWidget;
class QPrinter;
class QToolButton;

// Where an export goes: the file the user picked, or nothing.
using ExportFileChooser = std::function<QString(QWidget* parent, const PreparedReport&, ReportFileFormat)>;

class ReportPreview : public QPrintPreviewDialog
{
    Q_OBJECT

public:
    ReportPreview(const PreparedReport& report, QPrinter* printer, ExportFileChooser chooser,
                  QWidget* parent);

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

    QPrintPreviewWidget* PreviewWidget() const { return m_preview; }
    // The cell marked as the last hit of a search, when there is one.
    std::optional<ReportTextSpot> MarkedSpot() const { return m_mark; }

    // Writes the report to the file the chooser gives; an existing file is replaced only after
    // the user agreed. False when nothing was written.
    bool ExportTo(ReportFileFormat format);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintPages(QPrinter* target);
    void buildFindBox();
    void buildOutline();
    void fillOutline();
    // Shows the page the preview shows as the outline's current one.
    void followPage();
    void showFindBox();
    void hideFindBox();
    // Goes to the next (or previous) cell that holds the find box's text.
    void findNext(bool forward);
    void setMark(const std::optional<ReportTextSpot>& spot);

    PreparedReport m_report;
    ReportTextIndex m_index;
    ReportSearch m_search;
    std::optional<ReportTextSpot> m_mark;
    ExportFileChooser m_chooser;
    QPrintPreviewWidget* m_preview = nullptr;
};
