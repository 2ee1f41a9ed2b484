// A data file for the main window's tests, made with the store: entries with a name and keywords,
// optionally behind a master password.
#pragma once

#include "store/EntryStore.h"

#include <QList>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

struct DemoEntry
{
    QString name;
    QString keywords;
};

inline void makeDataFile(const QString& path, const QString& password, const QList<DemoEntry>& entries)
{
    EntryStore store;
    store.SetDataFile(path);
    store.MasterPassword = password;
    for (const DemoEntry& entry : entries) {
        caBlock block;
        InitBlock(block);
        block.New = true;
        block.name = entry.name;
        block.keywords = entry.keywords;
        block.website = "https://" + entry.name.toLower().remove(' ') + ".example.com/";
        ASSERT_TRUE(store.ReadWriteXMLBlock(block));
    }
}

} // namespace testsupport
