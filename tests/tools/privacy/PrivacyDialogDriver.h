// What the privacy dialog's tests do as the user: choose a page by its tab, click a button or a
// row, and read a column of a list or the bytes of a file.
#pragma once

#include "toolkit/TvaButton.h"
#include "tools/privacy/TcsPrivacy.h"

#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace privacytest {

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList column(const QTableWidget* grid, int c)
{
    QStringList texts;
    for (int r = 0; r < grid->rowCount(); ++r)
        texts << grid->item(r, c)->text();
    return texts;
}

inline void showPage(TcsPrivacy& form, int page)
{
    QTabBar* bar = form.main->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    ASSERT_EQ(form.main->currentIndex(), page);
}

inline void click(TvaButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

inline void clickRow(QTableWidget* grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace privacytest
