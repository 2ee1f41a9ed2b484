// The duplicates search: the key, the two passes with their letter-case rules, deleted entries.
#include "tools/duplicates/DuplicateSearch.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char* name;
    QVector<ToolEntry> entries;
    QVector<int> listed; // ids, in file order
};

ToolEntry entry(int id, const QString& website, const QString& pass = {}, const QString& folder = {},
                bool deleted = false)
{
    return {id, QStringLiteral("entry %1").arg(id), website, pass, folder, deleted};
}

QVector<int> idsOf(const QVector<ToolEntry>& entries)
{
    QVector<int> ids;
    for (const ToolEntry& e : entries)
        ids << e.id;
    return ids;
}

} // namespace

TEST(DuplicateSearch, KeyIsAddressFieldListAndFolderJoined)
{
    EXPECT_EQ(DuplicateKey(entry(1, "http://a.com/", "user=x", "Work")), "http://a.com/user=xWork");
}

TEST(DuplicateSearch, EntriesToRows)
{
    const QString a = QStringLiteral("http://a.com/");
    const QString b = QStringLiteral("http://b.com/");
    const Case cases[] = {
        {"two equal entries both appear", {entry(1, a), entry(2, b), entry(3, a)}, {1, 3}},
        {"three equal entries give three rows", {entry(1, a), entry(2, a), entry(3, a)}, {1, 2, 3}},
        {"same address, other field list", {entry(1, a, "u=1"), entry(2, a, "u=2")}, {}},
        {"same address, other folder", {entry(1, a, "", "Work"), entry(2, a, "", "Home")}, {}},
        {"keys that differ only in case: only the later one",
         {entry(1, "http://A.com/"), entry(2, "http://a.com/")},
         {2}},
        {"a joined key that is equal though its parts differ",
         {entry(1, "http://a.com/x", "y"), entry(2, "http://a.com/", "xy")},
         {1, 2}},
        {"a deleted entry does not count in the first pass",
         {entry(1, a, "", "", true), entry(2, a), entry(3, b)},
         {}},
        {"but is listed when its key is a repeat",
         {entry(1, a, "", "", true), entry(2, a), entry(3, a)},
         {1, 2, 3}},
        {"no entries", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idsOf(FindDuplicates(c.entries)), c.listed) << c.name;
}
