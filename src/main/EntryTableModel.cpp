/*
 * Holds the entry rows in a vector and serves them as a flat table of three columns, with the
 * row's hint as tooltip on every column and a changeable caption on the first header. SetRows
 * replaces everything with a model reset, while UpdateRow repaints one row in place.
 */
#include "main/EntryTableModel.h"

void EntryTableModel::SetRows(const QVector<EntryRow>& rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void EntryTableModel::UpdateRow(int row, const EntryRow& entryRow)
{
    // Rows out of range are ignored; otherwise the one row is replaced and all its columns are
    // announced as changed, with no model reset.
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row] = entryRow;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void EntryTableModel::SetHeaderCaption(const QString& caption)
{
    m_caption = caption;
    // Only section 0 (gridlink) shows the caption, so only that section is announced.
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

int EntryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int EntryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant EntryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const EntryRow& row = m_rows.at(index.row());
    if (role == Qt::ToolTipRole)
        return row.hint;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case gridlink:
        return row.name;
    case passgrid_Tag:
        return row.id;
    // hintCache, column 2, lands here.
    default:
        return row.Tooltip();
    }
}

QVariant EntryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case gridlink:
        return m_caption;
    case passgrid_Tag:
        return QStringLiteral("Tag");
    default:
        return QStringLiteral("Hint");
    }
}
