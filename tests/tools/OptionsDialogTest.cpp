// The "Options" dialog driven through its controls: the values in and out (OK, Cancel), the hot-key
// boxes, the launchers' labels and buttons, the association's message, the clearing of the
// recently-used lists, and the file manager's page.
#include "platform/GlobalHotKeys.h"
#include "platform/IniFile.h"
#include "support/FakeDialogService.h"
#include "support/QtPrinters.h"
#include "support/RecordingProgram.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/TvaButton.h"
#include "tools/options/HotKeyEdit.h"
#include "tools/options/TcsToolsOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Each test gets a temporary home for the settings, the launcher folders and the data folder.
// dialogs collects the messages shown.
class OptionsDialogTest : public ::testing::Test
{
protected:
    OptionsDialogTest() { TestApplication(); }

    std::unique_ptr<TcsToolsOptions> open(bool administrator = false)
    {
        // The launchers are checked in the desktop folder, the user autostart folder and the
        // system autostart folder. administrator decides whether the system folder may be changed.
        auto form = std::make_unique<TcsToolsOptions>(
            StartupShortcuts("/usr/bin/quillaby", {home.file("Desktop"), home.file("config/autostart"),
                                                   home.file("etc/xdg/autostart"), administrator}),
            FileTypeRegistration("/usr/bin/quillaby", home.file("data"), home.file("config")), ini());
        form->show();
        QApplication::setActiveWindow(form.get());
        // Activating the window lets driven key presses reach whichever box has the focus.
        form->activateWindow();
        return form;
    }

    QString ini() const { return home.file("options.ini"); }

    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // On its box: a check box reacts to clicks on its box and its caption only.
    static void check(QCheckBox* box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }

    // Ctrl+A selects what the box holds, so the typed text replaces it instead of being added.
    static void type(QWidget* box, const QString& text)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }

    // Only whether the launcher file exists matters to the labels, so an empty file is written.
    void placeShortcut(const QString& folder)
    {
        QDir().mkpath(home.file(folder));
        QFile file(home.file(folder + "/Quillaby.desktop"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    TempHome home;
    FakeDialogService dialogs;
};

TEST_F(OptionsDialogTest, OpensOnGeneralWithEveryText)
{
    auto form = open();
    EXPECT_EQ(form->windowTitle(), "Options");
    // The first tab, captioned General, is the current one on opening. Tab captions are compared
    // with their spaces.
    EXPECT_EQ(form->main->currentWidget(), form->atpStatup);
    EXPECT_EQ(form->main->tabText(0), "General");
    EXPECT_EQ(form->main->tabText(1), "   Startup Icons  ");
    EXPECT_EQ(form->main->tabText(2), "  File Manager ");
    EXPECT_EQ(form->cbMinimizeA->text(), "Start Minimized");
    EXPECT_EQ(form->cbMinimizeA->toolTip(), "Start Quillaby Minimized on Startup");
    EXPECT_EQ(form->cbMinimizeB->text(), "Minimize Application after Launching Link");
    EXPECT_EQ(form->cbVisit->text(), "Do not track the number of visits");
    EXPECT_EQ(form->hotkey->toolTip(), "Activate Hotkey");
    EXPECT_EQ(form->hotkey2->toolTip(), "Activate Hotkey when Adding");
    EXPECT_EQ(form->hotkey->text(), "None");
    EXPECT_EQ(form->btnClearAllMRU->text(), "Clear All MRU Lists");
    EXPECT_EQ(form->btnClose->text(), "&OK");
    EXPECT_EQ(form->btnCancel->text(), "&Cancel");
    EXPECT_EQ(form->btnAssociate->text(), "Associate File Type");
    EXPECT_EQ(form->lblAdmin->text(), "* Require Administrator Privileges");
    EXPECT_EQ(form->HelpTopic, "admin-tab-options");
}

TEST_F(OptionsDialogTest, OkGivesTheValuesAsTheControlsLeftThem)
{
    auto form = open();
    OptionsValues in;
    in.DontTrack = true;
    // The key code plus the Ctrl flag, which the box must show as Ctrl+A.
    in.HotKey = 0x41 | GlobalHotKeys::ShortCutCtrl;
    in.ExtExe = "/usr/bin/thunar";
    in.ExtParams = "%1";
    form->SetValues(in);
    EXPECT_TRUE(form->cbVisit->isChecked());
    EXPECT_EQ(form->hotkey->text(), "Ctrl+A");
    EXPECT_EQ(form->edtExtCmd1->currentText(), "/usr/bin/thunar");

    // cbVisit starts checked from DontTrack, so this click clears it. That is why expected leaves
    // DontTrack at its default.
    check(form->cbMinimizeA);
    check(form->cbVisit);
    form->hotkey2->setFocus();
    // A key pressed with modifiers becomes the hot key. Backspace then clears the other box, so
    // expected keeps HotKey at its default.
    QTest::keyClick(form->hotkey2, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(form->hotkey2->text(), "Ctrl+Alt+K");
    form->hotkey->setFocus();
    QTest::keyClick(form->hotkey, Qt::Key_Backspace);
    // The file-manager controls are on their own page, so that page is shown before they are
    // clicked.
    form->main->setCurrentWidget(form->tsFileManager);
    check(form->cbExternal);
    type(form->edtExtCmd1->lineEdit(), "/usr/bin/pcmanfm");
    type(form->edtExtCmd2, "--new-win \"%1\"");
    click(form->btnClose);

    EXPECT_TRUE(form->Accepted);
    EXPECT_FALSE(form->isVisible());
    // Starts from defaults, so every field the test did not change must equal its default in
    // Values().
    OptionsValues expected;
    expected.StartMinimized = true;
    expected.HotKeyAdd = 0x4B | GlobalHotKeys::ShortCutCtrl | GlobalHotKeys::ShortCutAlt;
    expected.UseExternal = true;
    expected.ExtExe = "/usr/bin/pcmanfm";
    expected.ExtParams = "--new-win \"%1\"";
    EXPECT_EQ(form->Values(), expected);
}

TEST_F(OptionsDialogTest, CancelAndEscapeCloseWithoutAccepting)
{
    auto form = open();
    check(form->cbMinimizeA);
    // Cancel leaves Accepted false even after a control was changed.
    click(form->btnCancel);
    EXPECT_FALSE(form->Accepted);
    EXPECT_FALSE(form->isVisible());

    auto again = open();
    again->cbVisit->setFocus();
    // Escape on a focused check box closes the dialog in the same way, without accepting.
    QTest::keyClick(again->cbVisit, Qt::Key_Escape);
    EXPECT_FALSE(again->isVisible());
    EXPECT_FALSE(again->Accepted);
}

TEST_F(OptionsDialogTest, LaunchersShowTheirStateAndActAtOnce)
{
    // Only the user autostart folder holds a launcher, so each launcher's label and buttons show a
    // different state.
    placeShortcut("config/autostart");
    auto form = open();
    EXPECT_EQ(form->lblDesktop->text(), "Desktop has no shortcut");
    EXPECT_TRUE(form->btnDeskTopIcon->isEnabled());
    EXPECT_FALSE(form->btnRemoveDesktopI->isEnabled());
    EXPECT_EQ(form->lblStartup->text(), "Startup (User) has shortcut");
    EXPECT_FALSE(form->btnStartupIcon->isEnabled());
    EXPECT_TRUE(form->btnRemoveStartupI->isEnabled());
    // Quick Launch does not exist here, and says so.
    EXPECT_EQ(form->lblQuick->text(), "Quick Launch has no shortcut");
    EXPECT_FALSE(form->btnQuickIcon->isEnabled());
    EXPECT_FALSE(form->btnRemoveQuickI->isEnabled());
    EXPECT_EQ(form->btnQuickIcon->toolTip(), "Quick Launch does not exist on this desktop");

    form->main->setCurrentWidget(form->tsIcons);
    // The launcher is created on the click itself, not when OK is pressed.
    click(form->btnDeskTopIcon);
    EXPECT_TRUE(QFileInfo::exists(home.file("Desktop/Quillaby.desktop")));
    EXPECT_EQ(form->lblDesktop->text(), "Desktop has shortcut");
    EXPECT_FALSE(form->btnDeskTopIcon->isEnabled());
    EXPECT_TRUE(form->btnRemoveDesktopI->isEnabled());

    // Deleted outside the program: Remove just refreshes the labels.
    QFile::remove(home.file("config/autostart/Quillaby.desktop"));
    // Remove on a launcher that is already gone shows no message. It only refreshes the label and
    // buttons.
    click(form->btnRemoveStartupI);
    EXPECT_EQ(form->lblStartup->text(), "Startup (User) has no shortcut");
    EXPECT_TRUE(form->btnStartupIcon->isEnabled());
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // Cancel keeps the new launcher.
    click(form->btnCancel);
    EXPECT_TRUE(QFileInfo::exists(home.file("Desktop/Quillaby.desktop")));
}

TEST_F(OptionsDialogTest, SystemAutostartNeedsTheSuperuser)
{
    // Without administrator rights both buttons of the system folder stay disabled, yet the label
    // still reports the launcher.
    placeShortcut("etc/xdg/autostart");
    auto user = open(false);
    EXPECT_EQ(user->lblStartupCommon->text(), "Startup (Common) has shortcut");
    EXPECT_FALSE(user->btnCommonStIcon->isEnabled());
    EXPECT_FALSE(user->btnRemoveCommonStI->isEnabled());

    auto root = open(true);
    root->main->setCurrentWidget(root->tsIcons);
    ASSERT_TRUE(root->btnRemoveCommonStI->isEnabled());
    click(root->btnRemoveCommonStI);
    EXPECT_FALSE(QFileInfo::exists(home.file("etc/xdg/autostart/Quillaby.desktop")));
    EXPECT_EQ(root->lblStartupCommon->text(), "Startup (Common) has no shortcut");
    EXPECT_TRUE(root->btnCommonStIcon->isEnabled());
}

TEST_F(OptionsDialogTest, AssociateSaysWhatWasRegisteredOrWhyNot)
{
    // Puts a program named xdg-mime under home/bin that records being run. WaitForRecord waits for
    // that run.
    RecordingProgram xdgMime(home.file("bin"), "xdg-mime");
    auto form = open();
    form->main->setCurrentWidget(form->tsIcons);
    click(form->btnAssociate);
    ASSERT_TRUE(xdgMime.WaitForRecord().has_value());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].line1, "File Associations are registered");
    // The second line lists the registered extension.
    EXPECT_EQ(dialogs.messages[0].line2, "They are: .qvkx");

    // A data folder that cannot be written: the error, never the success message.
    dialogs.messages.clear();
    // The data folder is replaced by a plain file of the same name, so nothing can be written
    // inside it.
    QFile blocker(home.file("data"));
    QDir(home.file("data")).removeRecursively();
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    click(form->btnAssociate);
    ASSERT_EQ(dialogs.messages.size(), 1);
    // Exactly one message is shown, and it is not the success message.
    EXPECT_NE(dialogs.messages[0].line1, "File Associations are registered");
}

TEST_F(OptionsDialogTest, ClearAllMruListsEmptiesTheToolsLists)
{
    IniFile options(ini());
    // Three sections, each given a Count key.
    for (const char* section : {"Export", "Backup", "ScrShot"})
        ASSERT_TRUE(options.WriteString(section, "Count", "2"));
    auto form = open();
    click(form->btnClearAllMRU);
    // After clearing, the Export and Backup sections are removed while ScrShot stays. No message
    // is shown.
    EXPECT_EQ(IniFile(ini()).ReadSections(), QStringList({"ScrShot"}));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(OptionsDialogTest, FileManagerPageDefaultsPicksAndHints)
{
    auto form = open();
    form->main->setCurrentWidget(form->tsFileManager);
    // A changed parameter text goes back to "%1" on the reset button.
    type(form->edtExtCmd2, "/R:%1");
    click(form->btnCmd);
    EXPECT_EQ(form->edtExtCmd2->text(), "%1");
    EXPECT_EQ(form->btnCmd->toolTip(), "Reset to Default Settings");

    // An empty pick adds nothing, and a path picked twice is listed once. The four picks leave two
    // items, with the last pick current.
    QStringList picks = {"/usr/bin/nautilus", "", "/usr/bin/nautilus", "/usr/bin/thunar"};
    form->ChooseProgram = [&picks](QWidget*) { return picks.takeFirst(); };
    for (int i = 0; i < 4; ++i)
        click(form->edtExtCmd1AltButton);
    EXPECT_EQ(form->edtExtCmd1->count(), 2);
    EXPECT_EQ(form->edtExtCmd1->itemText(0), "/usr/bin/nautilus");
    EXPECT_EQ(form->edtExtCmd1->currentText(), "/usr/bin/thunar");

    // After the pointer moves over the box's edit, its tooltip holds "Ctrl+O to Save", a \r and
    // the current path.
    QTest::mouseMove(form->edtExtCmd1->lineEdit(), QPoint(5, 5));
    QTest::mouseMove(form->edtExtCmd1->lineEdit(), QPoint(8, 6));
    EXPECT_EQ(form->edtExtCmd1->toolTip(), "Ctrl+O to Save\r/usr/bin/thunar");
}

} // namespace
