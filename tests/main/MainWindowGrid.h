// What the main window's entry grid shows, read through its model as a user sees it.
#pragma once

#include "DemoDataFile.h"
#include "MainWindowControls.h"
#include "main/TQuillabyMain.h"
#include "store/Settings.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QStringList>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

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

// The window on a data file of the one entry, without a password, shown with the keyboard and the
// entry's row selected in the focused list.
inline void openOnSelectedEntry(const caBlock& entry, std::unique_ptr<TQuillabyMain>& window)
{
    ASSERT_EQ(appendEntries(GetProductDocumentsDir() + "qvk-data.qvkx", "", {entry}).size(), 1);
    window = std::make_unique<TQuillabyMain>();
    window->WMAfterShow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 30000));
    auto* list = Control<QTableView>(*window, "passgrid");
    list->setFocus();
    list->selectRow(0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::focusWidget() == list && window->SelectedId() != 0; }));
}

} // namespace testsupport
