// The controls of the tool dialogs that choose files and rows (beside those of ToolControls): a
// file or folder box with its recently-used list and its "..." button, a grid of rows the user
// marks, the progress bar, and the busy cursor of a run.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class QComboBox;
class QProgressBar;
class QRect;
class QTableWidget;
class QToolButton;
class QWidget;

// An editable box whose drop-down list is a recently-used list: the list changes only by the
// tool's own rules, never by Enter in the box.
QComboBox* MakeMruBox(QWidget* parent, const QString& name, const QRect& geometry);
// The "..." button beside a box, named after the box's handler.
QToolButton* MakeAltButton(QWidget* parent, const QString& name, const QRect& geometry);

// The progress bar of a run, from 0 to 100, its caption the percentage ("0%").
QProgressBar* MakeProgress(QWidget* parent, const QRect& geometry);

// Adds text to the box's recently-used list unless an item equals it exactly; capped: the update
// after a successful use, which drops the oldest item of a list grown too long. True when added.
bool AddToMruBox(QComboBox* box, const QString& text, bool capped);

// A grid without header row whose column 0 (a name) and column 1 (a mark) show; the other
// columns hold what the rows carry and stay hidden. Cells are not edited in place.
QTableWidget* MakeMarkGrid(QWidget* parent, const QString& name, int columns, int nameWidth, int markWidth,
                           const QRect& geometry);
// Shows the rows, one list of cells each; without rows the grid shows one empty row.
void ShowGridRows(QTableWidget* grid, const QVector<QStringList>& rows);
// Writes column 1 of every row anew.
void ShowGridMarks(QTableWidget* grid, const QStringList& marks);

// The busy cursor for its life.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
