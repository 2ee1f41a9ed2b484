/*
 * Converts between a stored log-on field list and the editor grid's rows, and forms the text a
 * cell shows.
 */
#include "main/editor/LogonFieldGrid.h"

#include "store/Helpers.h"

QList<LogonField> LogonFieldGrid::RowsFromList(const QString& list)
{
    QList<LogonField> rows;
    // An empty list parses as one empty item, which gives no row.
    const LogonFieldList parsed = LogonFieldList::Parse(list);
    for (const LogonField& field : parsed.Fields()) {
        if (!field.name.isEmpty() || !field.value.isEmpty())
            rows.append(field);
    }
    return rows;
}

QString LogonFieldGrid::ListFromRows(const QList<LogonField>& rows)
{
    LogonFieldList list;
    for (const LogonField& row : rows) {
        // Name and value are trimmed together: a name of one blank with no value is dropped, while
        // an empty name with value "x" stays.
        if (!TrimBlanksAndControls(row.name + row.value).isEmpty())
            list.Append(row.name, row.value);
    }
    return list.ToText();
}

QString LogonFieldGrid::CellText(const QString& text, bool showList)
{
    // E.g. "abc" while hidden shows as three stars followed by four blanks.
    const QString shown = showList ? text : QString(text.size(), QLatin1Char('*'));
    return shown + QStringLiteral("    ");
}
