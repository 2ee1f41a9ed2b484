// The marks of a grid of rows that the user chooses from: a click on a row's mark, and the three
// buttons that set, clear or turn over every mark. A row type has a "status" text.
#pragma once

#include <QString>
#include <QVector>

// A click on the mark of row: mark becomes empty, anything else becomes mark.
template <class Row>
void ToggleMark(QVector<Row>& rows, int row, const QString& mark)
{
    if (row < 0 || row >= rows.size())
        return;
    rows[row].status = rows[row].status == mark ? QString() : mark;
}

template <class Row>
void SetEveryMark(QVector<Row>& rows, const QString& mark)
{
    for (Row& row : rows)
        row.status = mark;
}

template <class Row>
void InvertMarks(QVector<Row>& rows, const QString& mark)
{
    for (Row& row : rows)
        row.status = row.status == mark ? QString() : mark;
}
