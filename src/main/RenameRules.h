// The rules behind the "Rename Link" dialog, free of any window: which keywords the pick menu
// offers and when a name may be stored.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One item of the keyword pick menu: the keyword and its index in the caller's list.
struct KeywordPick
{
    QString keyword;
    int index = -1;
};

// Every keyword of the list in list order, except the keyword column's "All Sites" row (compared
// exactly, so "all sites" is offered).
QList<KeywordPick> PickableKeywords(const QStringList& keywordList);

// "" when the name may be stored, else the notice that says why not. A name of blanks only is
// refused as the entry editor refuses it; an accepted name is stored as typed, untrimmed.
QString CheckRenameName(const QString& name);
