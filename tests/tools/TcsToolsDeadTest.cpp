// The Dead Link Check dialog through its controls against a local HTTP server: a run with its
// buttons held and its status line, Stop, the texts at the end, and delete with its question.
#include "tools/deadlinks/TcsToolsDead.h"

#include "ToolFixtures.h"
#include "support/LocalHttpServer.h"
#include "toolkit/TvaButton.h"
#include "tools/ToolGrid.h"

#include <QLabel>
#include <QProgressBar>

using namespace toolfixtures;
using testsupport::LocalHttpServer;

namespace {

// Fixture with one local server per test: "/ok" answers 200, "/hang" holds each request until
// released, and paths set nowhere (such as "/missing" or "/gone1") are the ones these tests expect
// to see listed as dead.
class TcsToolsDeadTest : public ToolSessionTest
{
protected:
    TcsToolsDeadTest()
    {
        server.setResponse(QStringLiteral("/ok"), 200, "fine");
        LocalHttpServer::Response hang;
        // A held response leaves the request open, so a run stays at that entry until Stop or
        // until the server lets it go.
        hang.held = true;
        server.setResponse(QStringLiteral("/hang"), hang);
    }
    // Lets any held request go before the server member is destroyed.
    ~TcsToolsDeadTest() override { server.release(); }

    // The full address as a string, the form in which it is stored as an entry's website and
    // compared with the row's tool tip.
    QString url(const QString& path) const { return server.url(path).toString(); }

    LocalHttpServer server;
};

} // namespace

TEST_F(TcsToolsDeadTest, ARunHoldsTheButtonsListsTheDeadAndStopsOnStop)
{
    const int ok = add(QStringLiteral("Fine"), url("/ok"));
    const int missing = add(QStringLiteral("Missing"), url("/missing"));
    // The hanging entry is added last, so the run checks the other two first and the progress
    // stops at 2 while the third request is held.
    const int hanging = add(QStringLiteral("Hanging"), url("/hang"));
    TcsToolsDead form(session, 60000);
    form.show();
    EXPECT_EQ(form.grItem->headerItem()->text(0), "Dead Links");
    // Hidden column 1 holds the entry id as text, as checked on the "Missing" row below.
    EXPECT_TRUE(form.grItem->isColumnHidden(1));
    EXPECT_FALSE(form.btnStop->isEnabled());
    EXPECT_EQ(form.btnStop->toolTip(), "Stop Deadlink Check");

    QTest::mouseClick(form.btnShowDead, Qt::LeftButton);
    // While a run is going, only Stop is enabled; Show, Delete and Close stay disabled until the
    // run ends.
    EXPECT_FALSE(form.btnShowDead->isEnabled());
    EXPECT_FALSE(form.btnDelete->isEnabled());
    EXPECT_FALSE(form.btnClose->isEnabled());
    EXPECT_TRUE(form.btnStop->isEnabled());
    EXPECT_TRUE(form.lblInfo->text().startsWith("Please wait... Check http://127.0.0.1:"));
    // Two answers are in, and the third request waits at the server.
    QTRY_VERIFY_WITH_TIMEOUT(form.progress->value() == 2 && server.heldCount() == 1, 30000);
    // "Fine" got 200 and "Hanging" has no answer yet, so only the entry whose path the server does
    // not know is listed.
    EXPECT_EQ(ColumnTexts(form.grItem, 0), QStringList({"Missing"}));
    EXPECT_EQ(form.grItem->topLevelItem(0)->toolTip(0), url("/missing"));
    EXPECT_EQ(form.grItem->topLevelItem(0)->text(1), QString::number(missing));

    // Stop ends the run at once: the status line gives the result of what was checked, and the bar
    // jumps to its maximum even though only 2 of 3 were checked.
    QTest::mouseClick(form.btnStop, Qt::LeftButton);
    EXPECT_EQ(form.lblInfo->text(), "Deadlinks found");
    EXPECT_TRUE(form.btnShowDead->isEnabled());
    EXPECT_TRUE(form.btnClose->isEnabled());
    EXPECT_FALSE(form.btnStop->isEnabled());
    EXPECT_EQ(form.progress->value(), form.progress->maximum());
    // Each answered entry gets a new check stamp on disk, which moves it past OldDate.
    EXPECT_GT(onDisk(ok)->dtHttp, OldDate());
    EXPECT_GT(onDisk(missing)->dtHttp, OldDate());
    EXPECT_EQ(onDisk(hanging)->dtHttp, OldDate()) << "a request cut short tested nothing";
}

TEST_F(TcsToolsDeadTest, NoDeadLinksAndNoEntries)
{
    // The session starts empty, so the first run checks nothing and ends with the "none found"
    // text.
    TcsToolsDead form(session, 60000);
    form.show();
    QTest::mouseClick(form.btnShowDead, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form.btnShowDead->isEnabled(), 30000);
    EXPECT_EQ(form.lblInfo->text(), "No deadlinks found");

    add(QStringLiteral("Fine"), url("/ok"));
    // A program path, not a web address, is not listed as dead.
    add(QStringLiteral("Program"), QStringLiteral("/usr/bin/quillaby-helper"));
    QTest::mouseClick(form.btnShowDead, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form.btnShowDead->isEnabled(), 30000);
    EXPECT_EQ(form.lblInfo->text(), "No deadlinks found");
    EXPECT_EQ(form.grItem->topLevelItemCount(), 0);
}

TEST_F(TcsToolsDeadTest, DeleteAsksAndDeletesTheSelectedEntryById)
{
    const int first = add(QStringLiteral("First gone"), url("/gone1"));
    const int second = add(QStringLiteral("Second gone"), url("/gone2"));
    TcsToolsDead form(session, 60000);
    form.show();
    QTest::mouseClick(form.btnShowDead, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form.btnShowDead->isEnabled(), 30000);
    // Sorting by name fixes the row order, so row 1 below is "Second gone".
    ClickHeader(form.grItem, 0);
    ASSERT_EQ(ColumnTexts(form.grItem, 0), QStringList({"First gone", "Second gone"}));

    ClickRow(form.grItem, 1);
    // Answer 2 leaves the entry in place; the asserts that follow show nothing was removed.
    dialogs.answers = {2};
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1);
    // This dialog puts "Remove" in line2 with an empty title, unlike the Ping dialog, which uses
    // "Remove" as the title.
    EXPECT_EQ(dialogs.messages[0].title, "");
    EXPECT_EQ(dialogs.messages[0].line1, "Do you want to remove this entry?");
    EXPECT_EQ(dialogs.messages[0].line2, "Remove");
    EXPECT_TRUE(onDisk(second).has_value());

    // Answer 1 removes the selected entry, and only that one.
    dialogs.answers = {1};
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    EXPECT_FALSE(onDisk(second).has_value());
    EXPECT_TRUE(onDisk(first).has_value());
    EXPECT_EQ(ColumnTexts(form.grItem, 0), QStringList({"First gone"}));
    // The session's own list shrinks as well as the grid.
    EXPECT_EQ(session.Lists().Rows().size(), 1);
}
