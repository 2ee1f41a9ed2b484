// What the main window's entry grid shows, read through its model as a user sees it.
#pragma once

#include "MainWindowControls.h"
#include "main/TQuillabyMain.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <QTableView>

namespace testsupport {

// The names as the grid shows them, top to bottom.
inline QStringList shownNames(TQuillabyMain& window)
{
    QStringList names;
    const QAbstractItemModel* model = Control<QTableView>(window, "passgrid")->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

// The caption over the grid's name column.
inline QString linksCaption(TQuillabyMain& window)
{
    return Control<QTableView>(window, "passgrid")
        ->model()
        ->headerData(0, Qt::Horizontal, Qt::DisplayRole)
        .toString();
}

} // namespace testsupport
