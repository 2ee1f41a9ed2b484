#include "tools/duplicates/DuplicateSearch.h"

#include <QSet>

QString DuplicateKey(const ToolEntry& entry)
{
    return entry.website + entry.pass + entry.folder;
}

QVector<ToolEntry> FindDuplicates(const QVector<ToolEntry>& entries)
{
    QSet<QString> firstKeys;
    QSet<QString> repeatedKeys;
    for (const ToolEntry& entry : entries) {
        if (entry.deleted)
            continue;
        const QString key = DuplicateKey(entry);
        const QString folded = key.toCaseFolded();
        if (firstKeys.contains(folded))
            repeatedKeys.insert(key);
        else
            firstKeys.insert(folded);
    }

    QVector<ToolEntry> found;
    if (repeatedKeys.isEmpty())
        return found;
    for (const ToolEntry& entry : entries) {
        if (repeatedKeys.contains(DuplicateKey(entry)))
            found.push_back(entry);
    }
    return found;
}
