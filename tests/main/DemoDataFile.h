// A data file for the main window's tests, made with the store: entries with a name and keywords,
// optionally behind a master password.
#pragma once

#include "store/EntryStore.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

// Dates in a failure's message as a reader writes them.
inline void PrintTo(const QDateTime& when, std::ostream* out)
{
    *out << when.toString(Qt::ISODateWithMs).toStdString();
}

namespace testsupport {

struct DemoEntry
{
    QString name;
    QString keywords;
};

// Writes the entries into the data file, behind the password; their ids, in order.
inline QList<int> appendEntries(const QString& path, const QString& password, const QList<caBlock>& entries)
{
    QList<int> ids;
    EntryStore store;
    store.SetDataFile(path);
    store.MasterPassword = password;
    for (caBlock block : entries) {
        block.New = true;
        EXPECT_TRUE(store.ReadWriteXMLBlock(block));
        ids << block.id;
    }
    return ids;
}

// A new entry with the name and web address, the rest as a new entry has it.
inline caBlock newEntry(const QString& name, const QString& website)
{
    caBlock block;
    InitBlock(block);
    block.name = name;
    block.website = website;
    return block;
}

inline void makeDataFile(const QString& path, const QString& password, const QList<DemoEntry>& entries)
{
    QList<caBlock> blocks;
    for (const DemoEntry& entry : entries) {
        blocks << newEntry(entry.name, "https://" + entry.name.toLower().remove(' ') + ".example.com/");
        blocks.last().keywords = entry.keywords;
    }
    ASSERT_EQ(appendEntries(path, password, blocks).size(), entries.size());
}

// An entry for the tests of the checks (ping, dead links), last checked long ago.
struct CheckedEntry
{
    QString name;
    QString website;
};

inline QDateTime LongAgo()
{
    return QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
}

// A new data file behind the password whose entries were last pinged and requested LongAgo();
// the entries' ids, in order.
inline QList<int> makeCheckedFile(const QString& path, const QString& password,
                                  const QList<CheckedEntry>& entries)
{
    QFile::remove(path);
    QList<caBlock> blocks;
    for (const CheckedEntry& entry : entries) {
        blocks << newEntry(entry.name, entry.website);
        blocks.last().dtPing = LongAgo();
        blocks.last().dtHttp = LongAgo();
    }
    return appendEntries(path, password, blocks);
}

// The entry with the id as the file holds it now.
inline caBlock entryInFile(const QString& path, int id)
{
    EntryStore store;
    store.SetDataFile(path);
    caBlock block;
    block.Read = 1;
    block.NodeIndex = id;
    EXPECT_TRUE(store.ReadWriteXMLBlock(block)) << "no entry " << id;
    return block;
}

inline QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace testsupport
