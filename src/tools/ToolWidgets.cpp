/*
 * Makes the file boxes, grids and progress bar of the tool dialogs, each as a child of its parent
 * with name and geometry set. AddToMruBox runs a box's list through MruList as a copy and writes
 * it back only when it changed. ShowGridRows and ShowGridMarks fill a mark grid, and BusyCursor
 * sets the wait cursor for its scope.
 */
#include "tools/ToolWidgets.h"

#include "tools/MruList.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QProgressBar>
#include <QTableWidget>
#include <QToolButton>

QComboBox* MakeMruBox(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // Paths differ by letter case here: the box must never swap a typed or picked path for an
    // item that differs from it only in case (it matches its items with its completer's rule when
    // the editing ends).
    box->completer()->setCaseSensitivity(Qt::CaseSensitive);
    box->setGeometry(geometry);
    // The hint follows the text, so that a long path can be read whole.
    QObject::connect(box, &QComboBox::editTextChanged, box, &QWidget::setToolTip);
    return box;
}

QToolButton* MakeAltButton(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QStringLiteral("..."));
    button->setGeometry(geometry);
    return button;
}

QProgressBar* MakeProgress(QWidget* parent, const QRect& geometry)
{
    auto* progress = new QProgressBar(parent);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setFormat(QStringLiteral("%p%"));
    progress->setGeometry(geometry);
    return progress;
}

bool AddToMruBox(QComboBox* box, const QString& text, bool capped)
{
    QStringList items = MruList::Items(box);
    // Nothing is written back when the text is empty or already listed. When capped, a four-item
    // box given a fifth new text grows past TrimAbove and drops its first item.
    if (!(capped ? MruList::AddAfterUse(items, text) : MruList::Add(items, text)))
        return false;
    MruList::SetItems(box, items);
    return true;
}

QTableWidget* MakeMarkGrid(QWidget* parent, const QString& name, int columns, int nameWidth, int markWidth,
                           const QRect& geometry)
{
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(name);
    grid->setColumnCount(columns);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setShowGrid(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setColumnWidth(0, nameWidth);
    // A markWidth of 0 or less leaves column 1 at its default width.
    if (markWidth > 0)
        grid->setColumnWidth(1, markWidth);
    for (int column = 2; column < columns; ++column)
        grid->setColumnHidden(column, true);
    grid->setGeometry(geometry);
    return grid;
}

void ShowGridRows(QTableWidget* grid, const QVector<QStringList>& rows)
{
    grid->setUpdatesEnabled(false);
    // clearContents deletes the items but keeps the rows, and setRowCount then sets the new count.
    grid->clearContents();
    grid->setRowCount(rows.isEmpty() ? 1 : int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        const QStringList& cells = rows.at(row);
        // Cells beyond the grid's columns are dropped.
        for (int column = 0; column < cells.size() && column < grid->columnCount(); ++column)
            grid->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    grid->setUpdatesEnabled(true);
}

void ShowGridMarks(QTableWidget* grid, const QStringList& marks)
{
    grid->setUpdatesEnabled(false);
    // Stops at the shorter of the marks and the rows: marks past the last row are dropped, and
    // rows past the last mark keep their text.
    for (int row = 0; row < marks.size() && row < grid->rowCount(); ++row) {
        if (QTableWidgetItem* item = grid->item(row, 1))
            item->setText(marks.at(row));
        else
            grid->setItem(row, 1, new QTableWidgetItem(marks.at(row)));
    }
    grid->setUpdatesEnabled(true);
}

BusyCursor::BusyCursor()
{
    // Override cursors stack: each BusyCursor pushes one and its destructor pops it, so nested
    // ones restore in turn.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}
