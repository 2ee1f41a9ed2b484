// The entry editor's log-on field grid without its window: which rows a stored field list shows,
// which list the rows give back, and how a cell reads on screen while the list is hidden.
#pragma once

#include "logon/LogonFieldList.h"

#include <QList>
#include <QString>

class LogonFieldGrid
{
public:
    // The rows a field list shows: its items as the log-on road reads them, except that an item
    // with neither name nor value gives no row.
    static QList<LogonField> RowsFromList(const QString& list);
    // The field list of the rows in order; a row whose name and value together are blanks only
    // is left out, a row with a value but no name is kept.
    static QString ListFromRows(const QList<LogonField>& rows);
    // What a cell shows: its text, or one "*" per character while the list is hidden, followed by
    // four blanks either way.
    static QString CellText(const QString& text, bool showList);
};
