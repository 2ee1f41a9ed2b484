#include "tools/duplicates/DuplicateSearch.h"

#include <QHash>

QString DuplicateKey(const ToolEntry& entry)
{
    QString key;
    for (const QString* part : {&entry.website, &entry.pass, &entry.folder})
        key += QString::number(part->size()) + QLatin1Char(':') + *part;
    return key;
}

QVector<ToolEntry> FindDuplicates(const QVector<ToolEntry>& entries)
{
    // Letter case counts: the field list holds passwords, and the entries are deleted without a
    // question, so entries that differ in case only are different log-ons.
    QHash<QString, int> live;
    for (const ToolEntry& entry : entries) {
        if (!entry.deleted)
            ++live[DuplicateKey(entry)];
    }

    QVector<ToolEntry> found;
    for (const ToolEntry& entry : entries) {
        if (live.value(DuplicateKey(entry)) > 1)
            found.push_back(entry);
    }
    return found;
}
