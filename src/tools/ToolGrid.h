// The grid of the checking tools: a list of rows with an entry's id in a hidden column, sorted
// alphabetically by the column whose header was clicked last (not before a click).
#pragma once

#include <QTreeWidget>
#include <optional>

class ToolGrid : public QTreeWidget
{
    Q_OBJECT

public:
    // idColumn: the hidden column that holds the entry's id in decimal.
    ToolGrid(QWidget* parent, const QString& name, const QStringList& headers, int idColumn);

    QTreeWidgetItem* AddRow(const QStringList& texts, int id);
    // The id of the row, when its id cell holds a number.
    std::optional<int> IdOf(const QTreeWidgetItem* row) const;
    // Sorts the rows again by the column sorted last, if any.
    void SortAgain();
    int SortedColumn() const { return m_sortedColumn; }

private:
    void HeaderClicked(int column);

    int m_idColumn;
    int m_sortedColumn = -1;
};
