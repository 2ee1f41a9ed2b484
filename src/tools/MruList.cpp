/*
 * Keeps the recently-used lists of the tools' combo boxes as plain string lists. Items copies a
 * box's entries out, Add or AddAfterUse change the copy, and SetItems puts it back while keeping
 * the text in the box's edit field.
 */
#include "tools/MruList.h"

#include <QComboBox>

namespace MruList {

bool Add(QStringList& items, const QString& text)
{
    if (text.isEmpty() || items.contains(text, Qt::CaseSensitive))
        return false;
    items << text;
    return true;
}

bool AddAfterUse(QStringList& items, const QString& text)
{
    if (!Add(items, text))
        return false;
    if (items.size() > TrimAbove)
        items.removeFirst();
    return true;
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

void SetItems(QComboBox* box, const QStringList& items)
{
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

} // namespace MruList
