#include "app/CommandTable.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The four pages that every loop below presses each key on.
constexpr RibbonPage allPages[] = {RibbonPage::Home, RibbonPage::Admin, RibbonPage::Page, RibbonPage::Help};

// A global shortcut: its modifier, its key and the one button it is expected to run.
struct Row
{
    Qt::KeyboardModifier modifier;
    Qt::Key key;
    const char* button;
};

// The rows that work on every ribbon page.
const std::vector<Row> globalRows = {
    {Qt::AltModifier, Qt::Key_A, "btnPAddA"},        {Qt::AltModifier, Qt::Key_I, "btnPAddB"},
    {Qt::AltModifier, Qt::Key_E, "btnPEdit"},        {Qt::AltModifier, Qt::Key_D, "btnPDel"},
    {Qt::AltModifier, Qt::Key_X, "btnExit"},         {Qt::AltModifier, Qt::Key_L, "btnPLogon"},
    {Qt::AltModifier, Qt::Key_K, "btnPLogonSubmit"}, {Qt::AltModifier, Qt::Key_M, "btnEExp"},
    {Qt::AltModifier, Qt::Key_N, "btnECmd"},         {Qt::ControlModifier, Qt::Key_H, "btnHide"},
    {Qt::ControlModifier, Qt::Key_R, "btnHSaver"},   {Qt::ControlModifier, Qt::Key_T, "btnFStayOnTop"},
    {Qt::ControlModifier, Qt::Key_U, "btnPLock"},    {Qt::ControlModifier, Qt::Key_P, "btnReport"},
    {Qt::ControlModifier, Qt::Key_N, "btnFNew"},     {Qt::ControlModifier, Qt::Key_O, "btnFOpen"},
};

// A page shortcut: always pressed with Ctrl, and run only on its own page.
struct PageRow
{
    RibbonPage page;
    Qt::Key key;
    const char* button;
};

// The Ctrl rows of one page each (Ctrl+T of Admin and Help run after the global Ctrl+T).
const std::vector<PageRow> pageRows = {
    {RibbonPage::Home, Qt::Key_D, "btnCopy"},        {RibbonPage::Admin, Qt::Key_T, "btnGeneral"},
    {RibbonPage::Admin, Qt::Key_G, "btnOGenerate"},  {RibbonPage::Admin, Qt::Key_B, "btnDBackup"},
    {RibbonPage::Admin, Qt::Key_E, "btnDRestore"},   {RibbonPage::Admin, Qt::Key_X, "btnDExport"},
    {RibbonPage::Admin, Qt::Key_I, "btnOptionPass"}, {RibbonPage::Admin, Qt::Key_M, "btnDImport"},
    {RibbonPage::Admin, Qt::Key_A, "btnFSave"},      {RibbonPage::Page, Qt::Key_D, "btnCheckDuplicates"},
    {RibbonPage::Page, Qt::Key_E, "btnCheck"},       {RibbonPage::Page, Qt::Key_I, "btnPing"},
    {RibbonPage::Page, Qt::Key_W, "btnScreenshot"},  {RibbonPage::Page, Qt::Key_M, "btnMail"},
    {RibbonPage::Page, Qt::Key_V, "btnPrivacy"},     {RibbonPage::Page, Qt::Key_L, "btnFlash"},
    {RibbonPage::Help, Qt::Key_A, "btnHAbout"},      {RibbonPage::Help, Qt::Key_T, "btnHTutorials"},
    {RibbonPage::Help, Qt::Key_W, "btnHMorvenne2"},  {RibbonPage::Help, Qt::Key_B, "btnHMorvenne3"},
    {RibbonPage::Help, Qt::Key_K, "btnHUpdate"},
};

struct Result
{
    QStringList commands;
    bool handled;
};

// Every test presses keys through this helper, so each gets both the commands run and whether the
// key counts as handled.
Result Press(RibbonPage page, Qt::KeyboardModifiers modifiers, int key)
{
    // Starts true so that a key running nothing must clear it.
    bool handled = true;
    // handled is passed by reference and is the only way the table reports a swallowed key that
    // runs nothing.
    QStringList commands = CommandTable::ShortcutCommands(page, modifiers, key, handled);
    return {commands, handled};
}

} // namespace

TEST(CommandTableShortcuts, GlobalRowsRunTheirButtonOnEveryPage)
{
    for (const Row& row : globalRows) {
        for (RibbonPage page : allPages) {
            // On Admin and Help, Ctrl+T also runs that page's own row, so the list holds two
            // buttons; SpecialKeys checks those two cases.
            const bool pageRowToo =
                row.key == Qt::Key_T && (page == RibbonPage::Admin || page == RibbonPage::Help);
            if (pageRowToo)
                continue;
            const Result result = Press(page, row.modifier, row.key);
            EXPECT_EQ(result.commands, QStringList{row.button}) << row.button << " on page " << int(page);
            EXPECT_TRUE(result.handled) << row.button;
        }
    }
}

TEST(CommandTableShortcuts, PageRowsRunOnlyOnTheirPage)
{
    for (const PageRow& row : pageRows) {
        // Only Ctrl is tested for page rows; Alt+Ctrl combinations are in SpecialKeys.
        const Result own = Press(row.page, Qt::ControlModifier, row.key);
        EXPECT_TRUE(own.handled) << row.button;
        ASSERT_FALSE(own.commands.isEmpty()) << row.button;
        // last() rather than the whole list, because on Admin and Help Ctrl+T runs the global
        // btnFStayOnTop first.
        EXPECT_EQ(own.commands.last(), row.button);
        for (RibbonPage page : allPages) {
            if (page == row.page)
                continue;
            // contains is used because the other page may still run a global row for the same key.
            EXPECT_FALSE(Press(page, Qt::ControlModifier, row.key).commands.contains(row.button))
                << row.button << " on page " << int(page);
        }
    }
}

TEST(CommandTableShortcuts, SpecialKeys)
{
    const Qt::KeyboardModifiers altCtrl = Qt::AltModifier | Qt::ControlModifier;
    struct Case
    {
        const char* what;
        RibbonPage page;
        Qt::KeyboardModifiers modifiers;
        int key;
        QStringList commands;
        bool handled;
    };
    // These cases show the rules: an extra Shift is ignored, Alt+Ctrl runs the Alt row and then
    // the page's Ctrl row, Meta and the keypad match nothing, F1 runs help under any modifiers,
    // and Ctrl+C on Admin is handled with no command.
    const std::vector<Case> cases = {
        {"Ctrl+T on Home only stays on top",
         RibbonPage::Home,
         Qt::ControlModifier,
         Qt::Key_T,
         {"btnFStayOnTop"},
         true},
        {"Ctrl+T on Admin, global first",
         RibbonPage::Admin,
         Qt::ControlModifier,
         Qt::Key_T,
         {"btnFStayOnTop", "btnGeneral"},
         true},
        {"Ctrl+T on Help, global first",
         RibbonPage::Help,
         Qt::ControlModifier,
         Qt::Key_T,
         {"btnFStayOnTop", "btnHTutorials"},
         true},
        {"Ctrl+C on Admin is swallowed", RibbonPage::Admin, Qt::ControlModifier, Qt::Key_C, {}, true},
        {"Ctrl+C elsewhere is left alone", RibbonPage::Home, Qt::ControlModifier, Qt::Key_C, {}, false},
        {"Ctrl+L on Page opens the hidden flash command",
         RibbonPage::Page,
         Qt::ControlModifier,
         Qt::Key_L,
         {"btnFlash"},
         true},
        {"Ctrl+L elsewhere runs nothing", RibbonPage::Home, Qt::ControlModifier, Qt::Key_L, {}, false},
        {"Shift+Alt+A", RibbonPage::Home, Qt::ShiftModifier | Qt::AltModifier, Qt::Key_A, {"btnPAddA"}, true},
        {"Shift+Ctrl+D on Home",
         RibbonPage::Home,
         Qt::ShiftModifier | Qt::ControlModifier,
         Qt::Key_D,
         {"btnCopy"},
         true},
        {"Alt+Ctrl+L on Page runs both kinds",
         RibbonPage::Page,
         altCtrl,
         Qt::Key_L,
         {"btnPLogon", "btnFlash"},
         true},
        {"Alt+Ctrl+E on Admin runs both kinds",
         RibbonPage::Admin,
         altCtrl,
         Qt::Key_E,
         {"btnPEdit", "btnDRestore"},
         true},
        {"Alt+Ctrl+T on Admin: no Alt row",
         RibbonPage::Admin,
         altCtrl,
         Qt::Key_T,
         {"btnFStayOnTop", "btnGeneral"},
         true},
        {"Alt+Ctrl+C on Admin: no Alt row, key swallowed", RibbonPage::Admin, altCtrl, Qt::Key_C, {}, true},
        {"Alt+U is not Ctrl+U", RibbonPage::Home, Qt::AltModifier, Qt::Key_U, {}, false},
        {"Ctrl+A on Home is not Alt+A", RibbonPage::Home, Qt::ControlModifier, Qt::Key_A, {}, false},
        {"plain letter", RibbonPage::Home, Qt::NoModifier, Qt::Key_A, {}, false},
        {"Shift alone", RibbonPage::Admin, Qt::ShiftModifier, Qt::Key_T, {}, false},
        {"Meta is neither Alt nor Ctrl", RibbonPage::Home, Qt::MetaModifier, Qt::Key_A, {}, false},
        {"Alt+Numpad1", RibbonPage::Home, Qt::AltModifier | Qt::KeypadModifier, Qt::Key_1, {}, false},
        {"Ctrl+Numpad1 on Admin",
         RibbonPage::Admin,
         Qt::ControlModifier | Qt::KeypadModifier,
         Qt::Key_1,
         {},
         false},
        {"Ctrl+F5", RibbonPage::Admin, Qt::ControlModifier, Qt::Key_F5, {}, false},
        {"Alt+F4", RibbonPage::Home, Qt::AltModifier, Qt::Key_F4, {}, false},
        {"F1", RibbonPage::Home, Qt::NoModifier, Qt::Key_F1, {"btnHHelp"}, true},
        {"Ctrl+F1 on Admin", RibbonPage::Admin, Qt::ControlModifier, Qt::Key_F1, {"btnHHelp"}, true},
        {"Alt+Shift+F1 on Page",
         RibbonPage::Page,
         Qt::AltModifier | Qt::ShiftModifier,
         Qt::Key_F1,
         {"btnHHelp"},
         true},
        {"Alt+Ctrl+F1 on Help", RibbonPage::Help, altCtrl, Qt::Key_F1, {"btnHHelp"}, true},
    };
    // Both the commands, in order, and handled must match, so the swallowed Ctrl+C on Admin
    // differs from the ignored one on Home only by handled.
    for (const Case& c : cases) {
        const Result result = Press(c.page, c.modifiers, c.key);
        EXPECT_EQ(result.commands, c.commands) << c.what;
        EXPECT_EQ(result.handled, c.handled) << c.what;
    }
}

// Checks the fixed order of the file and locked lists, and that the unlocked list is exactly their
// two sets together.
TEST(CommandTableRules, FileAndLockGroupsAsTheSessionReportsThem)
{
    // The commands that need an open file; the lock disables these and the ones that also work
    // while a file is found locked.
    const QStringList file = {"btnPAddA",      "btnPLogon",  "btnPEdit",   "btnPDel",    "btnPLogonSubmit",
                              "btnPAddB",      "btnEExp",    "btnECmd",    "btnCopy",    "mnuPmRename",
                              "btnOptionPass", "btnReport",  "btnGeneral", "btnFSave",   "btnOGenerate",
                              "btnDRestore",   "btnDBackup", "btnDExport", "btnDImport", "btnCheckDuplicates",
                              "btnPing",       "btnCheck",   "btnMail"};
    const QStringList locked = {"btnHSaver", "btnFStayOnTop", "btnFNew2", "btnFOpen2", "btnFNew", "btnFOpen"};
    EXPECT_EQ(CommandTable::FileCommandButtons(), file);
    EXPECT_EQ(CommandTable::LockedCommandButtons(), locked);
    QStringList unlocked = CommandTable::UnlockedCommandButtons();
    // The size check and removeOne together fail on a missing name, an extra name and a name
    // listed twice.
    EXPECT_EQ(unlocked.size(), file.size() + locked.size());
    for (const QString& name : file + locked)
        EXPECT_TRUE(unlocked.removeOne(name)) << name.toStdString();
    // These run whether or not a file is open or locked, so none of them may be in the unlocked
    // list.
    for (const char* free : {"btnPLock", "btnExit", "btnHide", "btnHHelp", "btnScreenshot", "btnFlash"})
        EXPECT_FALSE(CommandTable::UnlockedCommandButtons().contains(free)) << free;
}

TEST(CommandTableRules, NamesAreUniqueAndFound)
{
    QStringList names;
    // Find must return the very row inside Rows(), not an equal copy, which the pointer comparison
    // checks.
    for (const CommandRow& row : CommandTable::Rows()) {
        EXPECT_FALSE(names.contains(row.name)) << row.name.toStdString();
        names << row.name;
        EXPECT_EQ(CommandTable::Find(row.name), &row);
    }
    EXPECT_EQ(CommandTable::Find("btnNothing"), nullptr);
}

// A hint is the text, two CRLF pairs, "Shortcut:", the key and its scope; a row without a key,
// such as mnuPmRename, gives the text alone.
TEST(CommandTableRules, Hints)
{
    const struct
    {
        const char* name;
        const char* hint;
    } cases[] = {
        {"btnPAddA", "Add Password\r\n\r\nShortcut: Alt+A (Global)"},
        {"btnExit", "Close this Application\r\n\r\nShortcut: Alt+X (Global)"},
        {"btnCopy", "Duplicate Selected Bookmark\r\n\r\nShortcut: Ctrl+D (Specific to this Ribbon Page)"},
        {"btnFNew2", "New File...\r\n\r\nShortcut: Ctrl+N (Global)"},
        {"btnHHelp", "Help\r\n\r\nShortcut: F1 (Global)"},
        {"mnuPmRename", "Rename"},
    };
    for (const auto& c : cases) {
        const CommandRow* row = CommandTable::Find(c.name);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->Hint(), QString::fromLatin1(c.hint)) << c.name;
    }
}

TEST(CommandTableShortcuts, AKeyShownOnATwinRunsOnlyTheTwin)
{
    for (RibbonPage page : allPages) {
        // handled is not checked here, so its starting value does not matter.
        bool handled = false;
        EXPECT_EQ(CommandTable::ShortcutCommands(page, Qt::ControlModifier, Qt::Key_N, handled),
                  QStringList{"btnFNew"});
        EXPECT_EQ(CommandTable::ShortcutCommands(page, Qt::ControlModifier, Qt::Key_O, handled),
                  QStringList{"btnFOpen"});
    }
}

// The unlocked hint takes its key from btnPLock, so it follows that row; the locked hint is pinned
// to "Ctrl+U".
TEST(CommandTable, TheLockIndicatorNamesTheStateAndTheLockCommandsKey)
{
    const CommandTable::IndicatorText locked = CommandTable::LockIndicator(true);
    const CommandTable::IndicatorText unlocked = CommandTable::LockIndicator(false);
    EXPECT_EQ(locked.caption, "Locked");
    EXPECT_EQ(locked.hint, "Locked\r\n\r\nShortcut: Ctrl+U");
    EXPECT_EQ(unlocked.caption, "Unlocked");
    EXPECT_EQ(unlocked.hint, "Unlocked\r\n\r\nShortcut: " + CommandTable::Find("btnPLock")->KeyText());
}
