// The most-recently-used list of a tool's combo box, oldest item first.
#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

namespace MruList {

// After an addition by a successful use, a list longer than this loses its oldest item.
constexpr int TrimAbove = 4;

// Adds the text unless an item equals it exactly (case counts); true when it was added. An empty
// text names nothing and is never added.
bool Add(QStringList& items, const QString& text);
// The update after a successful use: Add, and after an addition, when the list holds more than
// TrimAbove items, its first (oldest) item is deleted.
bool AddAfterUse(QStringList& items, const QString& text);

// The combo box's list, and a new list for it that leaves the text in its edit box as it was.
QStringList Items(const QComboBox* box);
void SetItems(QComboBox* box, const QStringList& items);

} // namespace MruList
