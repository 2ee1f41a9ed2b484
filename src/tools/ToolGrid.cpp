/*
 * Sets up a single-selection row grid with each row's id as text in a hidden column. A header
 * click records the column and sorts ascending by its text, and SortAgain repeats that sort after
 * rows change.
 */
#include "tools/ToolGrid.h"

#include <QHeaderView>

ToolGrid::ToolGrid(QWidget* parent, const QString& name, const QStringList& headers, int idColumn)
    : QTreeWidget(parent), m_idColumn(idColumn)
{
    setObjectName(name);
    setColumnCount(int(headers.size()));
    setHeaderLabels(headers);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setColumnHidden(idColumn, true);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this, &ToolGrid::HeaderClicked);
}

QTreeWidgetItem* ToolGrid::AddRow(const QStringList& texts, int id)
{
    QStringList cells = texts;
    // Pads the texts up to the column count so the id cell exists. With four columns, id column 3
    // and texts {a, b}, id 42 gives the row {a, b, "", 42}.
    while (cells.size() < columnCount())
        cells << QString();
    cells[m_idColumn] = QString::number(id);
    auto* row = new QTreeWidgetItem(cells);
    addTopLevelItem(row);
    return row;
}

std::optional<int> ToolGrid::IdOf(const QTreeWidgetItem* row) const
{
    if (!row)
        return std::nullopt;
    bool ok = false;
    // An empty or non-numeric id cell makes toInt fail, giving no id.
    const int id = row->text(m_idColumn).toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

void ToolGrid::HeaderClicked(int column)
{
    m_sortedColumn = column;
    header()->setSortIndicatorShown(true);
    // Always ascending: clicking the same header again does not reverse the order.
    header()->setSortIndicator(column, Qt::AscendingOrder);
    SortAgain();
}

void ToolGrid::SortAgain()
{
    if (m_sortedColumn >= 0)
        sortItems(m_sortedColumn, Qt::AscendingOrder);
}
