// A session on a real data file in a temporary home, with entries made for a tool's test, and a
// fresh read of an entry from the file on disk.
#pragma once

#include "app/Session.h"
#include "store/EntryStore.h"
#include "store/caBlock.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <optional>

namespace toolfixtures {

// A date well before any run, so that a stamp of the run shows.
inline QDateTime OldDate()
{
    return QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
}

// Clicks the row as the user does, selecting it.
inline void ClickRow(QTreeWidget* grid, int row)
{
    const QRect rect = grid->visualItemRect(grid->topLevelItem(row));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
}

inline void ClickHeader(QTreeWidget* grid, int column)
{
    QHeaderView* header = grid->header();
    const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// The texts of one column, row by row.
inline QStringList ColumnTexts(const QTreeWidget* grid, int column)
{
    QStringList texts;
    for (int i = 0; i < grid->topLevelItemCount(); ++i)
        texts << grid->topLevelItem(i)->text(column);
    return texts;
}

class ToolSessionTest : public ::testing::Test
{
protected:
    ToolSessionTest()
    {
        testsupport::TestApplication();
        session.CreateFile(path, QStringLiteral("Secret1"));
    }

    int add(const QString& name, const QString& website, const QString& pass = QString(),
            const QString& folder = QString())
    {
        caBlock entry;
        InitBlock(entry);
        entry.name = name;
        entry.website = website;
        entry.pass = pass;
        entry.folder = folder;
        entry.dtPing = OldDate();
        entry.dtHttp = OldDate();
        const int id = session.AppendEntry(entry);
        EXPECT_NE(id, 0);
        return id;
    }

    // The entry as the file on disk holds it now, read by a store of its own.
    std::optional<caBlock> onDisk(int id) const
    {
        EntryStore store;
        store.SetDataFile(path);
        caBlock entry;
        entry.Read = 1;
        entry.NodeIndex = id;
        if (!store.ReadWriteXMLBlock(entry))
            return std::nullopt;
        return entry;
    }

    QByteArray fileBytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    testsupport::TempHome home;
    testsupport::FakeDialogService dialogs;
    QString path = home.file(QStringLiteral("links.qvd"));
    Session session;
};

} // namespace toolfixtures
