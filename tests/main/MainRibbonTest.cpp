/*
 * Checks the main window's ribbon as MainRibbon builds it over a CommandActions object. Each
 * test's fixture binds every row of CommandTable to a handler that appends the command's name to
 * `ran`, and only then builds a ribbon on those actions. The tests then compare the built pages,
 * groups, buttons, captions, tooltips and style icons with the fixed table in Expected(). They
 * also follow a click through CommandActions: bound or unbound commands, commands disallowed by
 * SetAllowed, and the busy guard that holds back other commands while one with a nested loop runs.
 */
#include "main/MainRibbon.h"

#include "main/CommandActions.h"
#include "support/QtPrinters.h"
#include "support/TestApplication.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace testsupport;

namespace {

// One row of the expected layout: the object name of the page widget, the caption of the
// RibbonGroup that must be the button's direct parent (empty for the uncaptioned Home group), the
// button's object name, its caption and its full tooltip.
struct ExpectedButton
{
    const char* page;
    const char* group;
    const char* name;
    const char* caption;
    QString hint;
};

// Tooltip of a command whose shortcut works on every page, for example Global("Help", "F1") gives
// "Help\r\n\r\nShortcut: F1 (Global)".
QString Global(const QString& text, const QString& keys)
{
    return text + "\r\n\r\nShortcut: " + keys + " (Global)";
}

// Tooltip of a command whose shortcut only works on its own page. This is why the same keys can
// appear on two pages, as Ctrl+D does for btnCopy on Home and btnCheckDuplicates on the third
// page.
QString Specific(const QString& text, const QString& keys)
{
    return text + "\r\n\r\nShortcut: " + keys + " (Specific to this Ribbon Page)";
}

// Built once and shared by the tests. The row order must be the exact order ButtonNames() returns.
// The row count must equal the number of CommandTable rows not flagged NotOnRibbon, which
// EveryButtonShowsTheStylesIconOfItsCommand checks. btnPLock's hint has no scope suffix;
// LockIndicatorChangesCaptionAndHintOnly expects the same form when it switches to "Unlocked".
const std::vector<ExpectedButton>& Expected()
{
    static const std::vector<ExpectedButton> buttons = {
        {"atbHome", "Password Management", "btnPAddA", "Add", Global("Add Password", "Alt+A")},
        {"atbHome", "Password Management", "btnPLogon", "Logon",
         Global("Logon to Site / ShellExecute", "Alt+L")},
        {"atbHome", "Password Management", "btnPEdit", "Edit", Global("Edit Selected Bookmark", "Alt+E")},
        {"atbHome", "Password Management", "btnPDel", "Delete", Global("Delete Selected Bookmark", "Alt+D")},
        {"atbHome", "Password Management", "btnPLogonSubmit", "and Submit",
         Global("Logon and Click Submit / ShellExecute", "Alt+K")},
        {"atbHome", "Password Management", "btnPAddB", "using Browser",
         Global("Add Password using Browser", "Alt+I")},
        {"atbHome", "Password Management", "btnPLock", "Locked", "Locked\r\n\r\nShortcut: Ctrl+U"},
        {"atbHome", "Password Management", "btnExit", "Close this Application",
         Global("Close this Application", "Alt+X")},
        {"atbHome", "Password Management", "btnHide", "Hide to Taskbar", Global("Hide to Taskbar", "Ctrl+H")},
        {"atbHome", "Password Management", "btnEExp", "Start Explorer", Global("Start Explorer", "Alt+M")},
        {"atbHome", "Password Management", "btnECmd", "Start Command-Prompt",
         Global("Start Command-Prompt", "Alt+N")},
        {"atbHome", "Password Management", "btnHSaver", "Activate Screensaver",
         Global("Activate Screensaver", "Ctrl+R")},
        {"atbHome", "Password Management", "btnFStayOnTop", "Stay on Top", Global("Stay on Top", "Ctrl+T")},
        {"atbHome", "Password Management", "btnCopy", "Duplicate",
         Specific("Duplicate Selected Bookmark", "Ctrl+D")},
        {"atbHome", "", "btnFNew2", "New File...", Global("New File...", "Ctrl+N")},
        {"atbHome", "", "btnFOpen2", "Open Quillaby File...", Global("Open Quillaby File...", "Ctrl+O")},
        {"atbAdmin", "Options", "btnOptionPass", "Properties",
         Specific("Master Password and File Properties", "Ctrl+I")},
        {"atbAdmin", "Options", "btnReport", "Generate Report...", Global("Generate Report...", "Ctrl+P")},
        {"atbAdmin", "Options", "btnFNew", "New File...", Global("New File...", "Ctrl+N")},
        {"atbAdmin", "Options", "btnFOpen", "Open Quillaby File...",
         Global("Open Quillaby File...", "Ctrl+O")},
        {"atbAdmin", "Options", "btnGeneral", "Options", Specific("General Options", "Ctrl+T")},
        {"atbAdmin", "Options", "btnFSave", "Save File As...", Specific("Save File As...", "Ctrl+A")},
        {"atbAdmin", "Options", "btnOGenerate", "Generate", Specific("Password Generator", "Ctrl+G")},
        {"atbAdmin", "Data", "btnDRestore", "Restore", Specific("Restore Data File from Backup", "Ctrl+E")},
        {"atbAdmin", "Data", "btnDBackup", "Backup", Specific("Backup Data File", "Ctrl+B")},
        {"atbAdmin", "Data", "btnDExport", "Export", Specific("Export Bookmarks", "Ctrl+X")},
        {"atbAdmin", "Data", "btnDImport", "Import", Specific("Import Bookmarks", "Ctrl+M")},
        {"tsPrivacy", "Utility", "btnCheckDuplicates", "Duplicates",
         Specific("Find Duplicate Bookmarks", "Ctrl+D")},
        {"tsPrivacy", "Utility", "btnPing", "Ping", Specific("Ping Sites", "Ctrl+I")},
        {"tsPrivacy", "Utility", "btnCheck", "Deadlinks", Specific("Check for Dead Links", "Ctrl+E")},
        {"tsPrivacy", "Utility", "btnScreenshot", "Capture", Specific("Capture Website", "Ctrl+W")},
        {"tsPrivacy", "Utility", "btnMail", "Mail", Specific("Send Bookmark by Mail", "Ctrl+M")},
        {"tsPrivacy", "Utility", "btnPrivacy", "Privacy", Specific("Privacy Cleaner", "Ctrl+V")},
        {"tsPrivacy", "Utility", "btnFlash", "Flash", Specific("Capture Flash", "Ctrl+L")},
        {"atbHelp", "Website", "btnHUpdate", "Updates", Specific("Check for Updates", "Ctrl+K")},
        {"atbHelp", "Website", "btnHMorvenne3", "Support", Specific("Support Forum", "Ctrl+B")},
        {"atbHelp", "Website", "btnHMorvenne2", "Morvenne", Specific("Visit Morvenne Website", "Ctrl+W")},
        {"atbHelp", "Help", "btnHHelp", "Help", Global("Help", "F1")},
        {"atbHelp", "Help", "btnHAbout", "About", Specific("About Quillaby", "Ctrl+A")},
        {"atbHelp", "Help", "btnHTutorials", "Tutorials", Specific("Online Tutorials", "Ctrl+T")},
    };
    return buttons;
}

class MainRibbonTest : public ::testing::Test
{
protected:
    // Binds a handler for every command, so every built button starts enabled. The name is
    // captured by value, so each handler records its own command even after the loop moves on.
    void SetUp() override
    {
        TestApplication();
        commands = std::make_unique<CommandActions>();
        for (const CommandRow& row : CommandTable::Rows())
            commands->Bind(row.name, [this, name = row.name] { ran << name; });
    }

    // Each test builds its ribbon over *commands. A test that rebinds a command or sets a guard
    // does so before or after building, as its check needs.
    std::unique_ptr<CommandActions> commands;
    // The commands that ran, in their order.
    QStringList ran;
};

} // namespace

// Tab i must map to the i-th RibbonPage value. Other tests rely on this when they use
// int(RibbonPage::Admin) as a tab index. The third page is named tsPrivacy but titled "Page".
TEST_F(MainRibbonTest, PagesInTheirOrder)
{
    MainRibbon ribbon(*commands);
    EXPECT_EQ(ribbon.objectName(), "main");
    ASSERT_EQ(ribbon.count(), 4);
    const char* names[] = {"atbHome", "atbAdmin", "tsPrivacy", "atbHelp"};
    const char* titles[] = {"Home", "Admin", "Page", "Help"};
    const RibbonPage pages[] = {RibbonPage::Home, RibbonPage::Admin, RibbonPage::Page, RibbonPage::Help};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ribbon.widget(i)->objectName(), names[i]);
        EXPECT_EQ(ribbon.tabText(i), titles[i]);
        ribbon.setCurrentIndex(i);
        EXPECT_EQ(ribbon.ActivePage(), pages[i]);
    }
}

TEST_F(MainRibbonTest, EveryButtonSitsInItsPageAndGroupWithCaptionAndHint)
{
    MainRibbon ribbon(*commands);
    QStringList expectedNames;
    for (const ExpectedButton& expected : Expected()) {
        SCOPED_TRACE(expected.name);
        expectedNames << expected.name;
        QAbstractButton* button = ribbon.Button(expected.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->objectName(), expected.name);
        EXPECT_EQ(button->text(), expected.caption);
        EXPECT_EQ(button->toolTip(), expected.hint);

        // The page is found by object name anywhere below the ribbon; isAncestorOf then allows the
        // group to sit at any depth inside it.
        QWidget* page = ribbon.findChild<QWidget*>(expected.page);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->isAncestorOf(button));
        // The group must be the button's immediate parent. Its single QLabel shows the caption,
        // which is empty for the Home buttons whose group is "".
        auto* group = qobject_cast<RibbonGroup*>(button->parentWidget());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->Caption(), expected.group);
        auto* label = group->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), expected.group);

        // Exactly one button is special in each of these checks: only btnFStayOnTop is checkable,
        // only btnFlash is hidden, and only btnPLogonSubmit carries Tag 1.
        EXPECT_TRUE(button->isEnabled()) << "every command is bound here";
        EXPECT_EQ(button->isCheckable(), expected.name == QString("btnFStayOnTop"));
        EXPECT_EQ(button->isHidden(), expected.name == QString("btnFlash"));
        EXPECT_EQ(button->property("Tag").toInt(), expected.name == QString("btnPLogonSubmit") ? 1 : 0);
    }
    // The names come in table order, and an unknown name gives nullptr rather than a default
    // button.
    EXPECT_EQ(ribbon.ButtonNames(), expectedNames);
    EXPECT_EQ(ribbon.Button("btnNothing"), nullptr);
}

// These captions are still set, as the table shows, but the first list draws only the icon.
// Text-under-icon buttons must also have a non-null icon.
TEST_F(MainRibbonTest, ButtonsThatShowNoCaptionShowTheirIcon)
{
    MainRibbon ribbon(*commands);
    for (const char* name :
         {"btnExit", "btnHide", "btnEExp", "btnECmd", "btnHSaver", "btnFNew2", "btnFOpen2"}) {
        auto* button = qobject_cast<QToolButton*>(ribbon.Button(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << name;
    }
    for (const char* name : {"btnPAddA", "btnPLock", "btnFStayOnTop", "btnFNew", "btnHHelp"}) {
        auto* button = qobject_cast<QToolButton*>(ribbon.Button(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon) << name;
        EXPECT_FALSE(button->icon().isNull()) << name;
    }
}

// Each ribbon command names its icon by the text of a QStyle::StandardPixmap enumerator, resolved
// through Qt's meta-enum. The shown icon must render the same as the ribbon style's own icon.
TEST_F(MainRibbonTest, EveryButtonShowsTheStylesIconOfItsCommand)
{
    MainRibbon ribbon(*commands);
    const QMetaEnum icons = QMetaEnum::fromType<QStyle::StandardPixmap>();
    int checked = 0;
    for (const CommandRow& row : CommandTable::Rows()) {
        if (row.Has(NotOnRibbon))
            continue;
        SCOPED_TRACE(row.name.toStdString());
        bool known = false;
        // keyToValue clears `known` for a name that is not an enumerator, so a misspelt icon name
        // fails here and not with a blank icon.
        const int which = icons.keyToValue(row.icon.toLatin1().constData(), &known);
        ASSERT_TRUE(known) << row.icon.toStdString();
        const QIcon own = ribbon.style()->standardIcon(static_cast<QStyle::StandardPixmap>(which));
        ASSERT_FALSE(own.isNull());
        const QIcon shown = ribbon.Button(row.name)->icon();
        EXPECT_FALSE(shown.isNull());
        // QIcon has no equality, so the icons are compared as rendered images at two sizes.
        for (const int extent : {16, 32})
            EXPECT_EQ(shown.pixmap(extent).toImage(), own.pixmap(extent).toImage()) << extent;
        ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(Expected().size()));
}

// The command is disallowed first, to show that the lock indicator's caption and tooltip switch
// both ways while the enabled state stays as the rules left it.
TEST_F(MainRibbonTest, LockIndicatorChangesCaptionAndHintOnly)
{
    MainRibbon ribbon(*commands);
    QAbstractButton* lock = ribbon.Button("btnPLock");
    ASSERT_NE(lock, nullptr);
    commands->SetAllowed({"btnPLock"}, false);

    ribbon.SetLockIndicator(false);
    EXPECT_EQ(lock->text(), "Unlocked");
    EXPECT_EQ(lock->toolTip(), "Unlocked\r\n\r\nShortcut: Ctrl+U");
    ribbon.SetLockIndicator(true);
    EXPECT_EQ(lock->text(), "Locked");
    EXPECT_EQ(lock->toolTip(), "Locked\r\n\r\nShortcut: Ctrl+U");
    EXPECT_FALSE(lock->isEnabled());
}

// Each click runs its handler synchronously, exactly once, so `ran` matches the button order.
TEST_F(MainRibbonTest, EveryClickRunsItsCommand)
{
    MainRibbon ribbon(*commands);
    for (const QString& name : ribbon.ButtonNames())
        ribbon.Button(name)->click();
    EXPECT_EQ(ran, ribbon.ButtonNames());
}

// A ribbon over actions with only btnPAddA bound. Whether a button can be enabled depends on
// having a handler, so allowing btnPEdit later leaves it disabled.
TEST_F(MainRibbonTest, AButtonWithoutAHandlerIsDisabled)
{
    CommandActions unbound;
    unbound.Bind("btnPAddA", [] {});
    MainRibbon ribbon(unbound);
    EXPECT_TRUE(ribbon.Button("btnPAddA")->isEnabled());
    EXPECT_FALSE(ribbon.Button("btnPEdit")->isEnabled());
    unbound.SetAllowed({"btnPAddA", "btnPEdit"}, true);
    EXPECT_FALSE(ribbon.Button("btnPEdit")->isEnabled()) << "allowed, but not built";
}

// Real mouse events reach only a shown, exposed widget. Because the button is checkable, the click
// both runs the command and checks the button.
TEST_F(MainRibbonTest, MouseClickOnTheShownRibbon)
{
    MainRibbon ribbon(*commands);
    ribbon.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ribbon));

    QAbstractButton* stayOnTop = ribbon.Button("btnFStayOnTop");
    QTest::mouseClick(stayOnTop, Qt::LeftButton);
    EXPECT_EQ(ran, QStringList{"btnFStayOnTop"});
    EXPECT_TRUE(stayOnTop->isChecked());

    // A command the file and lock rules disallow runs nothing, from its button or otherwise.
    QAbstractButton* add = ribbon.Button("btnPAddA");
    // A disallowed command disables its button, ignores the mouse and makes Run return false, so
    // `ran` keeps its single entry.
    commands->SetAllowed({"btnPAddA"}, false);
    EXPECT_FALSE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_FALSE(commands->Run("btnPAddA"));
    EXPECT_EQ(ran.size(), 1);

    // The Admin tab is made current so that btnGeneral is on screen to receive the mouse click.
    ribbon.setCurrentIndex(int(RibbonPage::Admin));
    QTest::mouseClick(ribbon.Button("btnGeneral"), Qt::LeftButton);
    EXPECT_EQ(ran, (QStringList{"btnFStayOnTop", "btnGeneral"}));
}

// The first function says whether the program is busy; the second wraps the run of a command.
// While busy, every click but btnExit is dropped, not queued: after busy clears, only the new
// click runs.
TEST_F(MainRibbonTest, NoCommandRunsWhileBusyButExit)
{
    bool busy = true;
    commands->SetBusyGuard([&busy] { return busy; }, [](const std::function<void()>& run) { run(); });
    MainRibbon ribbon(*commands);
    ribbon.Button("btnPAddA")->click();
    ribbon.Button("btnExit")->click();
    EXPECT_EQ(ran, QStringList{"btnExit"});
    busy = false;
    ribbon.Button("btnPAddA")->click();
    EXPECT_EQ(ran, (QStringList{"btnExit", "btnPAddA"}));
}

// The wrapper raises `busy` around the handler it runs, so the busy check is true while that
// handler is still inside. Only btnExit gets through then, and the count is back to 0 when the
// click returns. btnCopy's handler is evidently not wrapped this way, since btnPEdit runs from
// inside it.
TEST_F(MainRibbonTest, ACommandWithANestedLoopRefusesTheOthersWhileItRuns)
{
    int busy = 0;
    commands->SetBusyGuard([&busy] { return busy > 0; },
                           [&busy](const std::function<void()>& run) {
                               ++busy;
                               run();
                               --busy;
                           });
    // What the capture's handler meets when it tries other commands while it waits.
    QStringList inside;
    // Records whether Run accepted the command, so the order and outcome of each nested attempt
    // can be compared afterwards.
    const auto attempt = [&](const QString& name) {
        inside << (commands->Run(name) ? "ran " : "refused ") + name;
    };
    commands->Bind("btnScreenshot", [&] {
        attempt("btnPAddA");
        attempt("btnExit");
    });
    commands->Bind("btnCopy", [&] { attempt("btnPEdit"); });
    MainRibbon ribbon(*commands);
    ribbon.Button("btnScreenshot")->click();
    EXPECT_EQ(inside, (QStringList{"refused btnPAddA", "ran btnExit"}));
    EXPECT_EQ(busy, 0);
    // A command without a nested loop leaves the others free.
    ribbon.Button("btnCopy")->click();
    EXPECT_EQ(inside.last(), "ran btnPEdit");
}
