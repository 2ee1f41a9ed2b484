// The "Add using Browser" wizard page without a browser: the keyword pick menu, Clear, the ways out of
// the wizard, and Next when no browser can be had.
#include "main/AddWizardPage.h"

#include "logon/BrowserAccess.h"
#include "store/EntryLists.h"
#include "store/EntryStore.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/TvaButton.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Registering the environment with gtest sets it up once before any test runs; the constant exists
// only so the call happens at namespace scope.
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

class AddWizardPageTest : public ::testing::Test
{
protected:
    // The members are built in declaration order, so store exists before lists, and lists before
    // page. The data file is set only in the body, after the page has been constructed.
    AddWizardPageTest() : lists(store), page(store, lists) { store.SetDataFile(home.file("data.qvkx")); }

    int addEntry(const QString& name, const QString& keywords)
    {
        caBlock block;
        InitBlock(block);
        block.New = true;
        block.name = name;
        block.website = "https://" + name + ".example/";
        block.keywords = keywords;
        EXPECT_TRUE(store.ReadWriteXMLBlock(block));
        return block.id;
    }

    QStringList menuCaptions() const
    {
        QStringList captions;
        for (QAction* item : page.memPopup->actions())
            captions << item->text();
        return captions;
    }

    // Returns nullptr when no caption matches. Captions hold the menu's escaped text, so "R&D" has
    // to be looked up as "R&&D".
    QAction* menuItem(const QString& caption) const
    {
        for (QAction* item : page.memPopup->actions()) {
            if (item->text() == caption)
                return item;
        }
        return nullptr;
    }

    TempHome home;
    FakeDialogService dialogs;
    EntryStore store;
    EntryLists lists;
    AddWizardPage page;
};

} // namespace

// The two entries give four keywords. The AllSites row is in KeywordRows, yet it must not be
// offered in the menu.
TEST_F(AddWizardPageTest, TheKeywordMenuOffersEveryKeywordButAllSitesAndAppendsPicksWithCommas)
{
    addEntry("bank", "Money, Work");
    addEntry("mail", "mail, R&D");
    lists.ReadXMLKeywords(true);
    ASSERT_TRUE(lists.KeywordRows().contains(EntryLists::AllSites()));

    page.memPopupPopup();
    page.memPopupPopup(); // built afresh each time, never added twice
    // An ampersand appears doubled because a single & in a Qt action text marks a mnemonic. Each
    // item's data is the index of its keyword in KeywordRows.
    EXPECT_EQ(menuCaptions(), QStringList({"mail", "Money", "R&&D", "Work"}));
    for (QAction* item : page.memPopup->actions())
        EXPECT_EQ(lists.KeywordRows().at(item->data().toInt()), QString(item->text()).replace("&&", "&"))
            << "an item's data is its keyword row";

    ASSERT_NE(menuItem("Work"), nullptr);
    // The first pick fills the empty box. Each later pick is appended after ", ", for example
    // "Work" and then "R&D" give "Work, R&D".
    menuItem("Work")->trigger();
    EXPECT_EQ(page.cbCategory->toPlainText(), "Work");
    menuItem("R&&D")->trigger();
    EXPECT_EQ(page.cbCategory->toPlainText(), "Work, R&D");

    // Text the user typed is kept, and the pick is added after it.
    page.cbCategory->setPlainText("own");
    menuItem("mail")->trigger();
    EXPECT_EQ(page.cbCategory->toPlainText(), "own, mail");
}

// With an empty store, even the AllSites row does not give a menu item.
TEST_F(AddWizardPageTest, WithoutKeywordsTheMenuIsEmpty)
{
    lists.ReadXMLKeywords(true);
    page.memPopupPopup();
    EXPECT_TRUE(page.memPopup->actions().isEmpty());
}

TEST_F(AddWizardPageTest, ClearEmptiesTheFourBoxesAndLeavesTheChoices)
{
    page.edtURL->addItems({"https://a.example/", "https://b.example/"});
    page.edtName->setText("Bank");
    page.edtURL->setEditText("https://bank.example/");
    page.cbCategory->setPlainText("Money");
    page.edtComment->setPlainText("note");
    page.cbMulti->setChecked(true);
    page.cbGoToDetail->setChecked(true);

    page.btnClearA->Click();
    EXPECT_EQ(page.edtName->text(), "");
    EXPECT_EQ(page.edtURL->currentText(), "");
    EXPECT_EQ(page.cbCategory->toPlainText(), "");
    EXPECT_EQ(page.edtComment->toPlainText(), "");
    // Clear empties the four text boxes but keeps the address list's items and both check boxes.
    EXPECT_EQ(page.edtURL->count(), 2) << "the visited addresses stay offered";
    EXPECT_TRUE(page.cbMulti->isChecked());
    EXPECT_TRUE(page.cbGoToDetail->isChecked());
}

TEST_F(AddWizardPageTest, StartAddShowsTheFirstStepWithEmptyBoxes)
{
    // The test starts from the last step to show that StartAdd goes back to adv1 and also empties
    // the boxes.
    page.controb->setCurrentWidget(page.tsDone);
    page.edtName->setText("old");
    page.edtURL->setEditText("https://old.example/");
    page.cbCategory->setPlainText("old");
    page.edtComment->setPlainText("old");
    page.StartAdd();
    EXPECT_EQ(page.controb->currentWidget(), page.adv1);
    EXPECT_EQ(page.edtName->text(), "");
    EXPECT_EQ(page.edtURL->currentText(), "");
    EXPECT_EQ(page.cbCategory->toPlainText(), "");
    EXPECT_EQ(page.edtComment->toPlainText(), "");
}

// Each row pairs a button's object name with the step it belongs to. New spies in each pass make
// the counts apply to that button alone.
TEST_F(AddWizardPageTest, EveryWayOutReturnsToTheFirstStepAndFinishes)
{
    struct Way
    {
        const char* button;
        QWidget* step;
    } ways[] = {{"btnNCancel", page.adv1},
                {"btnNCancel2", page.adv2},
                {"btnOK", page.tsDone},
                {"btnSaveAsNew", page.tsDone},
                {"btnOverwrite", page.tsDone}};
    for (const Way& way : ways) {
        QSignalSpy finished(&page, &AddWizardPage::finished);
        QSignalSpy edit(&page, &AddWizardPage::editRequested);
        page.controb->setCurrentWidget(way.step);
        auto* button = page.findChild<TvaButton*>(way.button);
        ASSERT_NE(button, nullptr) << way.button;
        button->show();
        button->Click();
        EXPECT_EQ(finished.count(), 1) << way.button;
        EXPECT_EQ(edit.count(), 0) << way.button;
        EXPECT_EQ(page.controb->currentWidget(), page.adv1) << way.button;
    }
}

TEST_F(AddWizardPageTest, OverwriteDeletesTheOlderEntryAndOpensTheEditorWhenAsked)
{
    const int older = addEntry("older", "");
    const int kept = addEntry("kept", "");
    // ExistingId names the entry that Overwrite is to delete. Checking cbGoToDetail is what makes
    // the test expect editRequested once.
    page.Capture().ExistingId = older;
    page.cbGoToDetail->setChecked(true);
    QSignalSpy finished(&page, &AddWizardPage::finished);
    QSignalSpy edit(&page, &AddWizardPage::editRequested);
    page.controb->setCurrentWidget(page.tsDone);
    page.btnOverwrite->show();
    page.btnOverwrite->Click();

    caBlock block;
    block.Read = 1;
    block.NodeIndex = older;
    // The older entry can no longer be read, while the other entry is still there.
    EXPECT_FALSE(store.ReadWriteXMLBlock(block));
    block.NodeIndex = kept;
    EXPECT_TRUE(store.ReadWriteXMLBlock(block));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(edit.count(), 1);
}

TEST_F(AddWizardPageTest, NextWithoutABrowserSaysSoAndWaitsOnTheSecondStep)
{
    BrowserLaunchOptions options;
    // The program path points at a file in the temporary home that does not exist, so getting
    // access to the browser fails.
    options.program = home.file("no-such-browser");
    options.profileFolder = home.file("profile");
    options.headless = true;
    BrowserAccess::Instance().SetLaunchOptions(options);
    page.edtURL->setEditText("https://bank.example/");

    page.btnNNext->Click();
    EXPECT_EQ(page.controb->currentWidget(), page.adv2);
    // Exactly one message is shown. FirstURL stays empty because no page was opened.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.at(0).line1, "Cannot obtain access to the browser");
    EXPECT_EQ(page.Capture().FirstURL, "");

    // Manual Save without a browser saves nothing and stays.
    QSignalSpy added(&page, &AddWizardPage::entryAdded);
    // Saving on the second step without a browser emits no entryAdded, stores no entry, and stays
    // on adv2.
    page.btnNSaveValues->Click();
    EXPECT_EQ(added.count(), 0);
    EXPECT_EQ(page.controb->currentWidget(), page.adv2);
    EXPECT_EQ(store.ReadXMLCount(), 0);
}
