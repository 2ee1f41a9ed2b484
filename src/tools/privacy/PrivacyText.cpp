/*
 * Gives the privacy lists their shared text helpers: splitting a line into trimmed fields, keeping
 * rows ordered by their first cell, and writing a list as comma-separated bytes.
 */
#include "tools/privacy/PrivacyText.h"

#include "store/Helpers.h"

#include <QStringEncoder>

QStringList SplitFields(const QString& text, QChar separator)
{
    QStringList fields;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(separator, start);
        if (end < 0)
            end = text.size();
        fields << TrimBlanksAndControls(text.mid(start, end - start));
        // Stepping past the separator ends the loop at a trailing one: "a\t\tb\t" gives "a", ""
        // and "b".
        start = end + 1;
    }
    return fields;
}

int SortedInsertPosition(const PrivacyRows& rows, const QString& text)
{
    int position = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const QString existing = rows.at(i).value(0);
        // Every row is scanned, so a new row lands before rows equal to it: text "b" among "a",
        // "b", "b" goes at position 1.
        if (QString::compare(existing, text, Qt::CaseSensitive) < 0)
            position = i + 1;
    }
    return position;
}

void InsertSorted(PrivacyRows& rows, const QStringList& row)
{
    rows.insert(SortedInsertPosition(rows, row.value(0)), row);
}

QByteArray GridCsvBytes(const QStringList& headers, const PrivacyRows& rows)
{
    const QString lineEnd = QStringLiteral("\r\n");
    QString text = QStringLiteral("Number of counts: ") + QString::number(rows.size()) + lineEnd + lineEnd;
    text += headers.join(QLatin1Char(',')) + lineEnd + lineEnd;
    for (const QStringList& row : rows)
        text += row.join(QLatin1Char(',')) + lineEnd;
    QStringEncoder encoder(QStringConverter::System);
    return encoder.encode(text);
}
