// The keyword pick menu that the rename dialog and the entry editor share: one item for every
// keyword already in use, which adds that keyword to the dialog's keyword text.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QMenu;
class QObject;

// Refills the menu with the pickable keywords of the list (see PickableKeywords), in list order.
// Choosing an item calls onPick, within context's life, with the keyword as the list holds it.
void FillKeywordPickMenu(QMenu* menu, const QStringList& keywordList, QObject* context,
                         const std::function<void(const QString&)>& onPick);
