// The duplicates dialog through its controls: the search on show, rows and footer, sorting, and
// delete without a question.
#include "tools/duplicates/TcsToolsDuplicates.h"

#include "ToolFixtures.h"
#include "toolkit/TvaButton.h"

#include <QLabel>

using namespace toolfixtures;

using TcsToolsDuplicatesTest = ToolSessionTest;

TEST_F(TcsToolsDuplicatesTest, ListsOnShowAndDeletesTheSelectedEntryWithoutAsking)
{
    const int zulu =
        add(QStringLiteral("Zulu"), QStringLiteral("http://www.same.com/"), QStringLiteral("u=1"));
    add(QStringLiteral("Other"), QStringLiteral("http://www.other.com/"));
    const int alpha =
        add(QStringLiteral("Alpha"), QStringLiteral("http://www.same.com/"), QStringLiteral("u=1"));

    TcsToolsDuplicates form(session);
    EXPECT_EQ(form.ValuesFooter->text(), "List of links, that duplicates by URL");
    form.show();
    EXPECT_EQ(form.ValuesFooter->text(), "Duplicates found");
    EXPECT_EQ(ColumnTexts(form.ItemGrid, 0),
              QStringList({"Alpha\r\nhttp://www.same.com/", "Zulu\r\nhttp://www.same.com/"}));
    EXPECT_EQ(ColumnTexts(form.ItemGrid, 1), QStringList({QString::number(alpha), QString::number(zulu)}));
    EXPECT_EQ(form.ItemGrid->topLevelItem(0)->toolTip(0), "http://www.same.com/");

    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    EXPECT_EQ(form.ItemGrid->topLevelItemCount(), 2) << "no selected row: nothing happens";

    ClickRow(form.ItemGrid, 1);
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_FALSE(onDisk(zulu).has_value());
    EXPECT_TRUE(onDisk(alpha).has_value());
    EXPECT_EQ(ColumnTexts(form.ItemGrid, 1), QStringList({QString::number(alpha)}));
    EXPECT_EQ(session.Lists().Rows().size(), 2);

    QTest::mouseClick(form.btnShowDuplicates, Qt::LeftButton);
    EXPECT_EQ(form.ItemGrid->topLevelItemCount(), 0);
    EXPECT_EQ(form.ValuesFooter->text(), "No duplicates found");
}
