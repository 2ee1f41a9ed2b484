/*
 * Window-free checks for the Rename Link dialog.
 */
#include "main/RenameRules.h"

#include "store/EntryLists.h"
#include "store/Helpers.h"

QList<KeywordPick> PickableKeywords(const QStringList& keywordList)
{
    QList<KeywordPick> picks;
    for (int i = 0; i < keywordList.size(); ++i) {
        // Indices stay those of the input list, so after an All Sites row at 0 the next keyword
        // keeps index 1.
        if (keywordList.at(i) != EntryLists::AllSites())
            picks.append({keywordList.at(i), i});
    }
    return picks;
}

QString CheckRenameName(const QString& name)
{
    if (TrimBlanksAndControls(name).isEmpty())
        return QStringLiteral("Please enter a Link Name");
    return QString();
}
