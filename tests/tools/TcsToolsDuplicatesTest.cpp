// The duplicates dialog through its controls: the search on show, rows and footer, sorting, and
// delete without a question.
#include "tools/duplicates/TcsToolsDuplicates.h"

#include "ToolFixtures.h"
#include "toolkit/TvaButton.h"

#include <QLabel>

using namespace toolfixtures;

using TcsToolsDuplicatesTest = ToolSessionTest;

// Entries equal in website and pass ("Zulu", "Alpha") are listed; "Other" is not.
TEST_F(TcsToolsDuplicatesTest, ListsOnShowAndDeletesTheSelectedEntryWithoutAsking)
{
    const int zulu =
        add(QStringLiteral("Zulu"), QStringLiteral("http://www.same.com/"), QStringLiteral("u=1"));
    add(QStringLiteral("Other"), QStringLiteral("http://www.other.com/"));
    const int alpha =
        add(QStringLiteral("Alpha"), QStringLiteral("http://www.same.com/"), QStringLiteral("u=1"));

    TcsToolsDuplicates form(session);
    // Before show, the footer holds the description; showing the dialog runs the search and
    // replaces it.
    EXPECT_EQ(form.ValuesFooter->text(), "List of links, that duplicates by URL");
    form.show();
    EXPECT_EQ(form.ValuesFooter->text(), "Duplicates found");
    // Rows come sorted by text even though "Zulu" was added first; each cell joins the name and
    // the URL with CR LF.
    EXPECT_EQ(ColumnTexts(form.ItemGrid, 0),
              QStringList({"Alpha\r\nhttp://www.same.com/", "Zulu\r\nhttp://www.same.com/"}));
    // Column 1 holds the ids in the same order as the rows.
    EXPECT_EQ(ColumnTexts(form.ItemGrid, 1), QStringList({QString::number(alpha), QString::number(zulu)}));
    // The tool tip holds the URL alone, without the name.
    EXPECT_EQ(form.ItemGrid->topLevelItem(0)->toolTip(0), "http://www.same.com/");

    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    // Delete with no row selected leaves the grid as it was.
    EXPECT_EQ(form.ItemGrid->topLevelItemCount(), 2) << "no selected row: nothing happens";

    // After the sort, row 1 is "Zulu".
    ClickRow(form.ItemGrid, 1);
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_FALSE(onDisk(zulu).has_value());
    EXPECT_TRUE(onDisk(alpha).has_value());
    // "Alpha" stays in the grid even though it has lost its partner; the list is not searched
    // again after a delete.
    EXPECT_EQ(ColumnTexts(form.ItemGrid, 1), QStringList({QString::number(alpha)}));
    // Three entries were added and one was deleted, which leaves 2.
    EXPECT_EQ(session.Lists().Rows().size(), 2);

    // A new search finds "Alpha" alone, so no row and the "none" footer.
    QTest::mouseClick(form.btnShowDuplicates, Qt::LeftButton);
    EXPECT_EQ(form.ItemGrid->topLevelItemCount(), 0);
    EXPECT_EQ(form.ValuesFooter->text(), "No duplicates found");
}

// Entries whose parts only join to the same text, or that differ in letter case only, are
// different log-ons: they are not listed, so "Delete Selected" cannot take them, and every row
// listed has its partner beside it.
TEST_F(TcsToolsDuplicatesTest, ListsOnlyEntriesEqualInEveryPartAndDeletesNoLookAlike)
{
    const int joinedA =
        add(QStringLiteral("Joined A"), QStringLiteral("http://www.a.com/ab"), QStringLiteral("c"));
    const int joinedB =
        add(QStringLiteral("Joined B"), QStringLiteral("http://www.a.com/a"), QStringLiteral("bc"));
    // "Upper" and "Lower" differ only in the case of the pass.
    const int upper =
        add(QStringLiteral("Upper"), QStringLiteral("http://www.b.com/"), QStringLiteral("pw=Secret"));
    const int lower =
        add(QStringLiteral("Lower"), QStringLiteral("http://www.b.com/"), QStringLiteral("pw=secret"));
    // "First" and "Second" match in website, pass and folder. "Upper" has the same website and
    // pass as they do but an empty folder, so the folder counts too.
    const int first = add(QStringLiteral("First"), QStringLiteral("http://www.b.com/"),
                          QStringLiteral("pw=Secret"), QStringLiteral("Work"));
    const int second = add(QStringLiteral("Second"), QStringLiteral("http://www.b.com/"),
                           QStringLiteral("pw=Secret"), QStringLiteral("Work"));

    TcsToolsDuplicates form(session);
    form.show();
    // Only the pair equal in every part is listed, sorted by name.
    EXPECT_EQ(ColumnTexts(form.ItemGrid, 1), QStringList({QString::number(first), QString::number(second)}));
    EXPECT_EQ(form.ValuesFooter->text(), "Duplicates found");

    // Row 0 is "First"; deleting it must leave "Second" and every look-alike in place.
    ClickRow(form.ItemGrid, 0);
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    EXPECT_FALSE(onDisk(first).has_value());
    for (const int kept : {joinedA, joinedB, upper, lower, second})
        EXPECT_TRUE(onDisk(kept).has_value()) << kept;
    EXPECT_TRUE(dialogs.messages.isEmpty());
}
