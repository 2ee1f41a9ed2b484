#include "main/KeywordPickMenu.h"

#include "main/RenameRules.h"

#include <QAction>
#include <QMenu>

void FillKeywordPickMenu(QMenu* menu, const QStringList& keywordList, QObject* context,
                         const std::function<void(const QString&)>& onPick)
{
    menu->clear();
    for (const KeywordPick& pick : PickableKeywords(keywordList)) {
        // A "&" in a keyword is text, not a menu accelerator; the pick hands on the keyword
        // itself, never the caption with its "&" doubled.
        QString caption = pick.keyword;
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = menu->addAction(caption);
        item->setData(pick.index);
        QObject::connect(item, &QAction::triggered, context,
                         [onPick, keyword = pick.keyword] { onPick(keyword); });
    }
}
