/*
 * Tests TrayMenu, which adds keyword submenus to a QMenu after its fixed items and puts each
 * launch entry under the keywords it holds. build clears the old keyword items, adds one item per
 * keyword row, then adds the entries. layout() reads the result back by finding the items whose
 * data equals TrayMenu::KeywordTag and listing the captions in their submenus.
 */
#include "main/tray/TrayMenu.h"

#include "support/TestApplication.h"

#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The environment is registered once for every test in this file, and gtest owns it.
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// The tray menu with its three fixed items, as the main window makes it.
class TrayMenuTest : public ::testing::Test
{
protected:
    TrayMenuTest()
    {
        for (const char* caption : {"Locked", "Open", "Exit"})
            menu.addAction(QString::fromLatin1(caption));
    }

    // The entry names under each keyword item, in menu order, as "keyword: name, name".
    QStringList layout() const
    {
        QStringList lines;
        for (QAction* item : menu.actions()) {
            if (item->data().toInt() != TrayMenu::KeywordTag)
                continue;
            QStringList names;
            for (QAction* entry : item->menu()->actions())
                names << TrayMenu::Caption(entry);
            lines << TrayMenu::Caption(item) + ": " + names.join(", ");
        }
        return lines;
    }

    void build(const QStringList& keywordRows, const QList<TrayEntry>& entries)
    {
        tray.RemoveKeywordItems();
        tray.AddKeywordItems(keywordRows);
        tray.TrayLaunchAdd(entries);
    }

    QMenu menu;
    // The 3 is the number of fixed items that the constructor adds. menu is declared before tray,
    // so it exists when tray is made.
    TrayMenu tray{&menu, 3};
};

} // namespace

// Keywords are split on commas with spaces ignored, so "home , work" and "home, work" both match.
// Matching is by whole keyword and by case: "email" is not under "mail", and "Upper" is under
// "Work" but not "work". Every entry, even one with no keywords, is under "All Sites".
TEST_F(TrayMenuTest, EntriesGoUnderEveryKeywordTheirKeywordsHoldAndUnderAllSites)
{
    build({"All Sites", "home", "mail", "work", "Work"}, {{1, "Both", "home , work"},
                                                          {2, "Glued", "home, work"},
                                                          {3, "Email", "email"},
                                                          {4, "Plain", ""},
                                                          {5, "Upper", "Work"}});
    EXPECT_EQ(layout(), (QStringList{"All Sites: Both, Email, Glued, Plain, Upper", "home: Both",
                                     "mail: Email", "work: Both, Glued", "Work: Upper"}));
    // The fixed items stay first, the keyword items follow in the rows' order.
    EXPECT_EQ(menu.actions().at(0)->text(), "Locked");
    EXPECT_EQ(menu.actions().at(2)->text(), "Exit");
    EXPECT_EQ(TrayMenu::Caption(menu.actions().at(3)), "All Sites");
}

TEST_F(TrayMenuTest, NamesAreOrderedByAsciiUpperCaseAndCharacterCodes)
{
    build({"All Sites"}, {{1, "b", ""},
                          {2, "A", ""},
                          {3, "_x", ""},
                          {4, "Z", ""},
                          {5, "\u00e9t\u00e9", ""},
                          {6, "\u00c9t\u00e9", ""},
                          {7, "a", ""}});
    // "_" (0x5F) sorts after "Z" once letters are upper-cased; é is not upper-cased and sorts
    // after É by its code; the later of the equal names "A" and "a" comes first.
    EXPECT_EQ(layout(), QStringList{"All Sites: a, A, b, Z, _x, \u00c9t\u00e9, \u00e9t\u00e9"});
}

// Index 4 is the "R&D" item, after the three fixed items and "All Sites". Both logon actions carry
// the entry id 7, and the second alone asks for submit in logonRequested.
TEST_F(TrayMenuTest, LogonItemsCarryTheEntryIdAndOnlyTheSecondSubmits)
{
    build({"All Sites", "R&D"}, {{7, "Tom & Jerry", "R&D"}, {9, "Other", ""}});
    EXPECT_EQ(layout(), (QStringList{"All Sites: Other, Tom & Jerry", "R&D: Tom & Jerry"}));

    QMenu* keyword = menu.actions().at(4)->menu();
    QMenu* entry = keyword->actions().at(0)->menu();
    ASSERT_EQ(entry->actions().size(), 2);
    EXPECT_EQ(entry->actions().at(0)->text(), "Logon");
    EXPECT_EQ(entry->actions().at(1)->text(), "Logon and Submit");
    EXPECT_EQ(entry->actions().at(0)->data().toInt(), 7);
    EXPECT_EQ(entry->actions().at(1)->data().toInt(), 7);

    QSignalSpy spy(&tray, &TrayMenu::logonRequested);
    entry->actions().at(0)->trigger();
    entry->actions().at(1)->trigger();
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy.at(0), (QList<QVariant>{7, false}));
    EXPECT_EQ(spy.at(1), (QList<QVariant>{7, true}));
}

// A second build replaces the first one's keyword items, leaving 3 fixed items plus 1 keyword
// item. RemoveKeywordItems takes the menu back to its fixed items.
TEST_F(TrayMenuTest, OpeningAgainRebuildsInsteadOfAdding)
{
    build({"All Sites", "home"}, {{1, "One", "home"}});
    build({"All Sites"}, {{2, "Two", ""}});
    EXPECT_EQ(layout(), QStringList{"All Sites: Two"});
    EXPECT_EQ(menu.actions().size(), 4);

    tray.RemoveKeywordItems();
    EXPECT_EQ(menu.actions().size(), 3);
}
