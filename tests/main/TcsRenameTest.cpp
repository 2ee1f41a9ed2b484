/*
 * Tests the rename-link dialog TcsRename and its rules: CheckRenameName refuses blank names with
 * the NoName notice, PickableKeywords drops the exact "All Sites" keyword while keeping the
 * original indexes, the keyword menu memPopup appends a pick and sorts the list, the sort button
 * sorts the list, OK is refused for blank names, and Enter behaves differently in the name and
 * keyword boxes. ShowRenameDialog is driven modally through a zero-delay timer and must hand back
 * name and keywords only when the dialog was accepted. Notices are captured by the fake dialog
 * service in dialogs.messages.
 */
#include "main/TcsRename.h"

#include "main/RenameRules.h"
#include "main/TcsMainStyle.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/TvaButton.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

static const QString NoName = QStringLiteral("Please enter a Link Name");

class TcsRenameTest : public ::testing::Test
{
protected:
    TcsRenameTest() { TestApplication(); }

    // Shows the dialog as the active window, so that keys and focus reach it.
    static void showActive(TcsRename& dialog)
    {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        dialog.activateWindow();
    }

    // Picks the menu item with the given caption, as a click on it would.
    static void pick(TcsRename& dialog, const QString& caption)
    {
        // btnGetClick builds the menu afresh. The popup is hidden after trigger so that it does
        // not stay open into the next pick.
        dialog.btnGetClick();
        for (QAction* item : dialog.memPopup->actions()) {
            if (item->text() == caption) {
                item->trigger();
                dialog.memPopup->hide();
                return;
            }
        }
        dialog.memPopup->hide();
        ADD_FAILURE() << "no menu item " << caption.toStdString();
    }

    TempHome home;
    FakeDialogService dialogs;
};

// Names made only of spaces, tabs or line breaks are refused. Any other name passes with its
// surrounding spaces kept, e.g. " a ".
TEST(RenameRules, BlankNamesAreRefusedOthersPassUntrimmed)
{
    struct Case
    {
        QString name;
        QString notice;
    };
    const Case cases[] = {
        {"", NoName}, {"   ", NoName}, {"\t \r\n", NoName}, {" a ", ""}, {"Bank", ""}, {".", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckRenameName(c.name), c.notice) << '"' << c.name.toStdString() << '"';
}

// From six items, only index 1, the exact "All Sites", is dropped. The lower-case form, the one
// with a trailing space, and both copies of "work" remain, each keeping its position in the
// original list: 0, 2, 3, 4, 5.
TEST(RenameRules, PickMenuSkipsOnlyTheExactAllSitesKeywordAndKeepsIndexes)
{
    const QStringList list = {"work", "All Sites", "all sites", "R&D", "All Sites ", "work"};
    const QList<KeywordPick> picks = PickableKeywords(list);
    ASSERT_EQ(picks.size(), 5);
    const QStringList expectedKeywords = {"work", "all sites", "R&D", "All Sites ", "work"};
    const int expectedIndexes[] = {0, 2, 3, 4, 5};
    for (int i = 0; i < picks.size(); ++i) {
        EXPECT_EQ(picks.at(i).keyword, expectedKeywords.at(i));
        EXPECT_EQ(picks.at(i).index, expectedIndexes[i]);
    }
    EXPECT_TRUE(PickableKeywords({"All Sites"}).isEmpty());
}

// A new dialog has not been accepted.
TEST_F(TcsRenameTest, FormLooksAsTheMainWindowsDialogs)
{
    TcsRename dialog;
    EXPECT_EQ(dialog.windowTitle(), "Rename Link");
    EXPECT_EQ(dialog.palette().color(QPalette::Window), GetFormColor());
    EXPECT_GE(dialog.width(), 385);
    EXPECT_GE(dialog.height(), 212);
    EXPECT_EQ(dialog.edtName->toolTip(), "Enter the Link Name");
    EXPECT_EQ(dialog.cbCategory->toolTip(), "Enter the Keywords, seperate by , \"comma\"");
    EXPECT_FALSE(dialog.Accepted);
}

// "All Sites" is left out of the menu, and "R&D" appears as "R&&D" so that its "&" is shown rather
// than taken as an accelerator. A pick joins the keywords with " , " and sorts them, e.g. "beta"
// plus "Alpha" gives "Alpha , beta". Picking the caption "R&&D" adds the keyword "R&D".
TEST_F(TcsRenameTest, PickMenuOffersTheListAndAppendsThePickSorted)
{
    TcsRename dialog;
    dialog.SetValues("Bank", "", {"x", "All Sites", "Alpha", "R&D"});
    dialog.AddUnicKeywords();
    QStringList captions;
    for (const QAction* item : dialog.memPopup->actions())
        captions << item->text();
    EXPECT_EQ(captions, QStringList({"x", "Alpha", "R&&D"})) << "a \"&\" is shown, not an accelerator";

    // Rebuilt on every opening, not added to.
    dialog.AddUnicKeywords();
    EXPECT_EQ(dialog.memPopup->actions().size(), 3);

    pick(dialog, "x");
    EXPECT_EQ(dialog.Keywords(), "x");

    dialog.cbCategory->setPlainText("b, c");
    pick(dialog, "x");
    EXPECT_EQ(dialog.Keywords(), "b , c , x");

    dialog.cbCategory->setPlainText("beta");
    pick(dialog, "Alpha");
    EXPECT_EQ(dialog.Keywords(), "Alpha , beta");

    pick(dialog, "R&&D");
    EXPECT_EQ(dialog.Keywords(), "Alpha , beta , R&D");
}

// Emitting customContextMenuRequested stands for a right click on btnGet, and the menu is filled
// with both keywords.
TEST_F(TcsRenameTest, RightClickOnGetOffersTheSameMenu)
{
    TcsRename dialog;
    dialog.SetValues("Bank", "", {"one", "two"});
    showActive(dialog);
    emit dialog.btnGet->customContextMenuRequested(QPoint(2, 2));
    EXPECT_EQ(dialog.memPopup->actions().size(), 2);
    dialog.memPopup->hide();
}

// Empty items from ",," or from separators alone are dropped, and the order ignores case (alpha,
// Charlie, Delta). Duplicates stay, and a line break inside an item is kept, so "line one\nline
// two" is one item sorted after "a".
TEST_F(TcsRenameTest, SortKeywordsButtonSortsTrimsAndKeepsDuplicates)
{
    struct Case
    {
        QString before;
        QString after;
    };
    const Case cases[] = {
        {"b, a,, c", "a , b , c"},
        {"Delta ,alpha, Charlie", "alpha , Charlie , Delta"},
        {"a, a , b", "a , a , b"},
        {" , ,", ""},
        {"line one\nline two, a", "a , line one\nline two"},
    };
    TcsRename dialog;
    for (const Case& c : cases) {
        dialog.cbCategory->setPlainText(c.before);
        dialog.btnSortKeywords->Click();
        EXPECT_EQ(dialog.Keywords(), c.after) << c.before.toStdString();
    }
}

// Focus starts on Cancel so that its move to edtName after the refusal can be checked. The notice
// has no title and is not a question.
TEST_F(TcsRenameTest, BlankNameIsRefusedWithANoticeAndTheDialogStays)
{
    TcsRename dialog;
    dialog.SetValues("Bank", "money", {});
    showActive(dialog);
    dialog.edtName->setText("  \t");
    dialog.btnCancel->setFocus();
    dialog.btnOK->Click();

    EXPECT_FALSE(dialog.Accepted);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_FALSE(dialogs.messages.at(0).question);
    EXPECT_TRUE(dialogs.messages.at(0).title.isEmpty());
    EXPECT_EQ(dialogs.messages.at(0).line1, NoName);
    EXPECT_EQ(dialog.focusWidget(), dialog.edtName);

    // Empty keywords are no reason to refuse; the name is kept as typed.
    dialog.edtName->setText(" New Bank ");
    dialog.cbCategory->clear();
    // This second OK is accepted, and the message count stays at 1.
    dialog.btnOK->Click();
    EXPECT_TRUE(dialog.Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Name(), " New Bank ");
    EXPECT_EQ(dialogs.messages.size(), 1);
}

// Return in the multi-line keyword box inserts a line break and leaves the dialog open. Return in
// the name box accepts the dialog.
TEST_F(TcsRenameTest, EnterInTheKeywordsStartsALineAndInTheNameAccepts)
{
    TcsRename dialog;
    dialog.SetValues("Bank", "a", {});
    showActive(dialog);
    dialog.cbCategory->setFocus();
    dialog.cbCategory->moveCursor(QTextCursor::End);
    QTest::keyClick(dialog.cbCategory, Qt::Key_Return);
    QTest::keyClicks(dialog.cbCategory, "b");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.Accepted);
    EXPECT_EQ(dialog.Keywords(), "a\nb");

    dialog.edtName->setFocus();
    QTest::keyClick(dialog.edtName, Qt::Key_Return);
    EXPECT_TRUE(dialog.Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Name(), "Bank");
}

TEST_F(TcsRenameTest, LauncherHandsBackTheTextsOnlyWhenAccepted)
{
    // A dialog that the action did not close is closed after a while, so that the test fails
    // rather than waits.
    bool stuck = false;
    // ShowRenameDialog writes to name and keywords through the references and returns whether the
    // dialog was accepted. The watchdog is parented to the dialog, so it is dropped if the dialog
    // goes away first.
    const auto run = [&stuck](const std::function<void(TcsRename&)>& act, QString& name, QString& keywords) {
        QTimer::singleShot(0, [act, &stuck] {
            auto* dialog = qobject_cast<TcsRename*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QTimer::singleShot(30000, dialog, [dialog, &stuck] {
                stuck = true;
                dialog->reject();
            });
            act(*dialog);
        });
        return ShowRenameDialog(name, keywords, nullptr, {"home", "work"});
    };

    QString name = "Bank";
    QString keywords = "money";
    EXPECT_TRUE(run(
        [](TcsRename& d) {
            EXPECT_EQ(d.Name(), "Bank");
            EXPECT_EQ(d.Keywords(), "money");
            d.edtName->setText(" My Bank ");
            d.cbCategory->setPlainText(" work ,money ");
            d.btnOK->Click();
        },
        name, keywords));
    EXPECT_EQ(name, " My Bank ");
    EXPECT_EQ(keywords, " work ,money ") << "handed back as typed, not sorted or trimmed";

    // Each way of leaving without acceptance must leave both strings as they were. Only the last
    // one raises a notice, because it tries OK with a blank name first, which is why exactly one
    // message is expected afterwards.
    const std::function<void(TcsRename&)> refusals[] = {
        [](TcsRename& d) {
            d.edtName->setText("Changed");
            QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
        },
        [](TcsRename& d) {
            d.edtName->setText("Changed");
            d.btnCancel->Click();
        },
        [](TcsRename& d) {
            d.cbCategory->setPlainText("changed");
            d.close(); // the window's close box
        },
        [](TcsRename& d) {
            d.edtName->setText(" ");
            d.btnOK->Click(); // refused with the notice; then given up
            d.btnCancel->Click();
        },
    };
    for (const auto& act : refusals) {
        QString n = "Bank";
        QString k = "money";
        EXPECT_FALSE(run(act, n, k));
        EXPECT_EQ(n, "Bank");
        EXPECT_EQ(k, "money");
    }
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.at(0).line1, NoName);
    // No dialog had to be closed by the watchdog.
    EXPECT_FALSE(stuck);
}
