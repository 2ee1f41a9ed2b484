// The Ping dialog through its controls: the list, a run that fills the rows as answers come with
// its buttons held, Stop, header sort, and delete with its question.
#include "tools/ping/TcsToolsPing.h"

#include "FakePing.h"
#include "ToolFixtures.h"
#include "toolkit/TvaButton.h"
#include "tools/ToolGrid.h"

#include <QLabel>
#include <QProgressBar>

using namespace toolfixtures;

namespace {

// Fixture whose FakePing stands in for the ping call the dialog is given; the test sets per host
// an answer, a hold, or a gate closed to all requests.
class TcsToolsPingTest : public ToolSessionTest
{
protected:
    FakePing echo;
};

} // namespace

TEST_F(TcsToolsPingTest, RowsFillAsTheAnswersComeWhileTheButtonsAreHeld)
{
    // Three entries: one host with an answer of 5, a path that is not a URL, and a host with no
    // answer set.
    const int answered = add(QStringLiteral("Answered"), QStringLiteral("http://www.first.com/"));
    add(QStringLiteral("Program"), QStringLiteral("/usr/bin/quillaby-helper"));
    add(QStringLiteral("Silent"), QStringLiteral("http://www.second.com/"));
    echo.answer(QStringLiteral("www.first.com"), 5);

    // The dialog gets the fake's function in place of a real ping, so the test decides when each
    // answer comes.
    TcsToolsPing form(session, echo.function());
    form.show();
    EXPECT_EQ(form.grid->headerItem()->text(0), "Link Name");
    EXPECT_EQ(form.grid->headerItem()->text(1), "Ping Time");
    // Hidden column 2 holds the entry id, as the next checks show for row 0.
    EXPECT_TRUE(form.grid->isColumnHidden(2));
    EXPECT_EQ(ColumnTexts(form.grid, 0), QStringList({"Answered", "Program", "Silent"}));
    EXPECT_EQ(form.grid->topLevelItem(0)->text(2), QString::number(answered));
    EXPECT_EQ(form.lblDisclaimer->text(),
              "Disclaimer: Some websites cannot be pinged due to security settings. "
              "Test them using the tray icon popup menu.");
    EXPECT_EQ(form.progress->text(), "0%");

    // With the gate closed, both URL entries wait at the fake while the program path is settled at
    // once as "Not URL".
    echo.close();
    QTest::mouseClick(form.btnPing, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return echo.waiting() == 2; }, 30000));
    EXPECT_EQ(ColumnTexts(form.grid, 1), QStringList({"wait...", "Not URL", "wait..."}));
    // One of 3 rows is done, so the bar shows 1/3 = 33.
    EXPECT_EQ(form.progress->value(), 33);
    EXPECT_FALSE(form.btnPing->isEnabled());
    EXPECT_FALSE(form.btnDelete->isEnabled());
    EXPECT_TRUE(form.btnStop->isEnabled());

    echo.open();
    QTRY_VERIFY_WITH_TIMEOUT(form.btnPing->isEnabled(), 30000);
    EXPECT_EQ(ColumnTexts(form.grid, 1), QStringList({"5", "Not URL", "No answer!"}));
    // All 3 rows are settled, so the bar shows 100.
    EXPECT_EQ(form.progress->value(), 100);
    EXPECT_TRUE(form.btnDelete->isEnabled());
    EXPECT_FALSE(form.btnStop->isEnabled());
    // Only an answered entry gets a new ping stamp on disk.
    EXPECT_GT(onDisk(answered)->dtPing, OldDate());
}

TEST_F(TcsToolsPingTest, StopEndsTheRunAndHeaderClicksSort)
{
    add(QStringLiteral("beta"), QStringLiteral("http://www.beta.com/"));
    const int alpha = add(QStringLiteral("alpha"), QStringLiteral("http://www.alpha.com/"));
    // With the gate closed before the run, both entries stay waiting until Stop.
    echo.close();
    TcsToolsPing form(session, echo.function());
    form.show();

    QTest::mouseClick(form.btnPing, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return echo.waiting() == 2; }, 30000));
    // Stop gives the buttons back at once; the rows keep "wait..." and no stamp is written.
    QTest::mouseClick(form.btnStop, Qt::LeftButton);
    EXPECT_TRUE(form.btnPing->isEnabled());
    EXPECT_FALSE(form.btnStop->isEnabled());
    EXPECT_EQ(ColumnTexts(form.grid, 1), QStringList({"wait...", "wait..."}));
    EXPECT_EQ(onDisk(alpha)->dtPing, OldDate());

    // Before this click the rows were in the order added ("beta" first); a click on the header
    // sorts them by name.
    ClickHeader(form.grid, 0);
    EXPECT_EQ(ColumnTexts(form.grid, 0), QStringList({"alpha", "beta"}));
}

TEST_F(TcsToolsPingTest, DeleteAsksAndDeletesTheSelectedEntryById)
{
    const int kept = add(QStringLiteral("Kept"), QStringLiteral("http://www.kept.com/"));
    const int removed = add(QStringLiteral("Removed"), QStringLiteral("http://www.removed.com/"));
    TcsToolsPing form(session, echo.function());
    form.show();

    // With no row selected there is no question and no delete.
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "no selected row: nothing happens";

    // Row 1 is "Removed"; answer 2 leaves both the entry and its row.
    ClickRow(form.grid, 1);
    dialogs.answers = {2};
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1);
    // This dialog asks with "Remove" as the title, unlike the Dead Link dialog.
    EXPECT_TRUE(dialogs.messages[0].question);
    EXPECT_EQ(dialogs.messages[0].title, "Remove");
    EXPECT_EQ(dialogs.messages[0].line1, "Do you want to remove this entry?");
    EXPECT_TRUE(onDisk(removed).has_value());
    EXPECT_EQ(form.grid->topLevelItemCount(), 2);

    // Answer 1 deletes the selected entry.
    dialogs.answers = {1};
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    EXPECT_FALSE(onDisk(removed).has_value());
    EXPECT_TRUE(onDisk(kept).has_value());
    EXPECT_EQ(ColumnTexts(form.grid, 0), QStringList({"Kept"}));
    ASSERT_EQ(session.Lists().Rows().size(), 1) << "the session's list was read anew";

    // A run after the delete covers exactly the entries that remain.
    QTest::mouseClick(form.btnPing, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form.btnPing->isEnabled(), 30000);
    EXPECT_EQ(echo.hosts(), QStringList({"www.kept.com"}));
}

TEST_F(TcsToolsPingTest, EscDuringARunStopsItAndSavesWhatWasAnswered)
{
    const int answered = add(QStringLiteral("Answered"), QStringLiteral("http://www.first.com/"));
    const int held = add(QStringLiteral("Held"), QStringLiteral("http://www.second.com/"));
    echo.answer(QStringLiteral("www.first.com"), 5);
    TcsToolsPing form(session, echo.function());
    form.show();

    // Only the second host is held, so the run is still going after the first one answers.
    echo.hold(QStringLiteral("www.second.com"));
    QTest::mouseClick(form.btnPing, Qt::LeftButton);
    // Wait until the first row shows its answer before pressing Esc.
    QTRY_COMPARE_WITH_TIMEOUT(form.grid->topLevelItem(0)->text(1), QStringLiteral("5"), 30000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return echo.waiting() == 1; }, 30000));
    ASSERT_TRUE(form.Run().Running());

    form.grid->setFocus();
    // Esc closes the dialog and ends the run: the answer already in is saved, and the held host
    // keeps its old stamp.
    QTest::keyClick(form.grid, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Run().Running());
    EXPECT_GT(onDisk(answered)->dtPing, OldDate());
    EXPECT_EQ(onDisk(held)->dtPing, OldDate());
}
