// The entry grid's model: the name column shown, the id and summary columns hidden. A model
// rather than an item grid, so that refilling ten thousand rows on every key of the search box
// stays quick.
#pragma once

#include "store/EntryLists.h"

#include <QAbstractTableModel>

class EntryTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        gridlink = 0,
        passgrid_Tag = 1,
        hintCache = 2,
    };

    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(const QVector<EntryRow>& rows);
    void Clear() { SetRows({}); }
    void UpdateRow(int row, const EntryRow& entryRow);
    const QVector<EntryRow>& Rows() const { return m_rows; }
    void SetHeaderCaption(const QString& caption);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVector<EntryRow> m_rows;
    QString m_caption = QStringLiteral("Links");
};
