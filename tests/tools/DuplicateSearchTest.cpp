// The duplicates search: the key of address, field list and folder, letter case, deleted entries.
#include "tools/duplicates/DuplicateSearch.h"

#include <gtest/gtest.h>

namespace {

// One row of the list test: the entries handed to FindDuplicates and the ids expected back.
struct Case
{
    const char* name;
    QVector<ToolEntry> entries;
    QVector<int> listed; // ids, in file order
};

// The name is built from the id, so entry 3 is named "entry 3". Only the address, field list,
// folder and deleted flag vary between the rows of a case. The field list and folder default to
// empty, and the entry defaults to not deleted.
ToolEntry entry(int id, const QString& website, const QString& pass = {}, const QString& folder = {},
                bool deleted = false)
{
    return {id, QStringLiteral("entry %1").arg(id), website, pass, folder, deleted};
}

// Keeps only the ids, in the order FindDuplicates returned them, so a result compares directly
// with a row's listed vector.
QVector<int> idsOf(const QVector<ToolEntry>& entries)
{
    QVector<int> ids;
    for (const ToolEntry& e : entries)
        ids << e.id;
    return ids;
}

} // namespace

TEST(DuplicateSearch, KeysAreEqualOnlyWhenEveryPartIs)
{
    struct KeyCase
    {
        const char* name;
        ToolEntry first;
        ToolEntry second;
        bool equal;
    };
    // Most unequal rows hold parts that join to the same text: "ab"+"c" and "a"+"bc" both give
    // "abc". "3:abc"+"0:" and "3:abc0:"+"" both give "3:abc0:". A key that only concatenated its
    // parts would call these equal, so the key must keep where each part ends. The last row shows
    // that letter case is kept as well.
    const KeyCase cases[] = {
        {"all parts equal", entry(1, "http://a.com/", "user=x", "Work"),
         entry(2, "http://a.com/", "user=x", "Work"), true},
        {"address and field list split elsewhere", entry(1, "ab", "c"), entry(2, "a", "bc"), false},
        {"field list and folder split elsewhere", entry(1, "a", "b", "c"), entry(2, "a", "", "bc"), false},
        {"address and folder split elsewhere", entry(1, "ab", "", ""), entry(2, "a", "", "b"), false},
        {"a part holding what looks like a length", entry(1, "1:a", "", ""), entry(2, "", "a", "1:"), false},
        {"parts holding colons and digits", entry(1, "3:abc", "0:"), entry(2, "3:abc0:", ""), false},
        {"a part holding a line break", entry(1, "a\nb", "c"), entry(2, "a", "\nbc"), false},
        {"letter case", entry(1, "http://A.com/"), entry(2, "http://a.com/"), false},
    };
    // The name is streamed into the failure so the failing row can be told apart, since one test
    // walks every row.
    for (const KeyCase& c : cases)
        EXPECT_EQ(DuplicateKey(c.first) == DuplicateKey(c.second), c.equal) << c.name;
}

TEST(DuplicateSearch, EntriesToRows)
{
    const QString a = QStringLiteral("http://a.com/");
    const QString b = QStringLiteral("http://b.com/");
    // Ids come back in file order, and each entry of a repeated key is listed, not only the later
    // ones. With a, b, a the result is {1, 3}, because entry 2 has no twin. A deleted entry cannot
    // make a pair by itself. It is still listed once two live entries share its key, as in {1, 2,
    // 3}.
    const Case cases[] = {
        {"two equal entries both appear", {entry(1, a), entry(2, b), entry(3, a)}, {1, 3}},
        {"three equal entries give three rows", {entry(1, a), entry(2, a), entry(3, a)}, {1, 2, 3}},
        {"same address, other field list", {entry(1, a, "u=1"), entry(2, a, "u=2")}, {}},
        {"same address, other folder", {entry(1, a, "", "Work"), entry(2, a, "", "Home")}, {}},
        {"keys that differ only in case are no duplicates",
         {entry(1, "http://A.com/"), entry(2, "http://a.com/")},
         {}},
        {"field lists that differ only in case are no duplicates",
         {entry(1, a, "pw=Secret"), entry(2, a, "pw=secret")},
         {}},
        {"a case variant beside a pair: the pair alone",
         {entry(1, a, "pw=X"), entry(2, a, "pw=x"), entry(3, a, "pw=X")},
         {1, 3}},
        {"parts that join to the same text are no duplicates",
         {entry(1, "http://a.com/x", "y"), entry(2, "http://a.com/", "xy")},
         {}},
        {"address and folder that join to the same text are no duplicates",
         {entry(1, a, "", "ab"), entry(2, a + "a", "", "b"), entry(3, a, "", "ab")},
         {1, 3}},
        {"a deleted entry does not count", {entry(1, a, "", "", true), entry(2, a), entry(3, b)}, {}},
        {"but is listed when its key is a repeat",
         {entry(1, a, "", "", true), entry(2, a), entry(3, a)},
         {1, 2, 3}},
        {"no entries", {}, {}},
    };
    // The row's name is streamed into a failure, so a mismatch reports which table row broke.
    for (const Case& c : cases)
        EXPECT_EQ(idsOf(FindDuplicates(c.entries)), c.listed) << c.name;
}
