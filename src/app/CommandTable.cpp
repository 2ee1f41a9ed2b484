/*
 * Describes every ribbon command as one row of a table: name, caption, hint, shortcut, page, rule
 * bits, group, icon and an optional grid-menu place. Everything else is derived from these rows.
 * The rows are built once, on the first use of Rows(), so the pointers and references handed out
 * by GridMenuRows and Find stay valid for the program's life. The enable lists come from the rule
 * bits and the grid menu from the menu places. A key press becomes the names of the commands it
 * runs by matching chord, letter and page.
 */
#include "app/CommandTable.h"

#include <algorithm>

namespace {

// Short aliases for the rule bits, chords, scope and pages keep each table row on a line or two. G
// marks a global shortcut; P marks one that works only on its row's page.
constexpr unsigned F = NeedsOpenFile;
constexpr unsigned L = AlsoWhileLocked;
constexpr unsigned Shown = KeyShownOnly;
constexpr KeyChord Alt = KeyChord::Alt;
constexpr KeyChord Ctrl = KeyChord::Ctrl;
constexpr KeyChord None = KeyChord::None;
constexpr bool G = true;
constexpr bool P = false;
constexpr RibbonPage Home = RibbonPage::Home;
constexpr RibbonPage Admin = RibbonPage::Admin;
constexpr RibbonPage Page = RibbonPage::Page;
constexpr RibbonPage Help = RibbonPage::Help;

// Ribbon group captions. Files is a default-constructed QString, so those rows carry no group
// caption.
const QString Manage = QStringLiteral("Password Management");
const QString Files = QString();
const QString Options = QStringLiteral("Options");
const QString Data = QStringLiteral("Data");
const QString Utility = QStringLiteral("Utility");
const QString Website = QStringLiteral("Website");
const QString HelpGroup = QStringLiteral("Help");
// Further rule bits, combined with | in the rules column; e.g. F | Loop sets both NeedsOpenFile
// and RunsNestedLoop.
constexpr unsigned Icon = IconOnly;
constexpr unsigned Loop = RunsNestedLoop;

// Builds a row in the field order of CommandRow. The three menu arguments default to place 0 and
// empty names, which keeps a command off the grid menu, since GridMenuRows takes only places above
// 0.
CommandRow Row(const char* name, const char* caption, const char* hint, KeyChord chord, char letter,
               bool global, RibbonPage page, unsigned rules, const QString& group, const char* icon,
               int menuPlace = 0, const char* menuName = "", const char* menuCaption = "")
{
    return {name,  caption, hint, chord,     letter,   global,     page,
            rules, group,   icon, menuPlace, menuName, menuCaption};
}

// Table order matters: NamesWhere, ShortcutCommands and Find walk the rows in this order, so it
// sets the order of the derived lists and of the commands one key fires. Menu places 1 to 10 are
// each used once, giving the grid menu Add, Add using Browser, Edit, Rename, Delete, Logon, Logon
// and Submit, Take a Screenshot, Explore Folder and Shell.
std::vector<CommandRow> MakeRows()
{
    // name, caption, hint, chord, letter, global, page, rules, group, icon[, menu place, name, caption]
    return {
        Row("btnPAddA", "Add", "Add Password", Alt, 'A', G, Home, F, Manage, "SP_FileDialogNewFolder", 1,
            "mnuPmAdd", "Add..."),
        Row("btnPLogon", "Logon", "Logon to Site / ShellExecute", Alt, 'L', G, Home, F | Loop, Manage,
            "SP_ArrowForward", 6, "mnuPmLogon", "Logon"),
        Row("btnPEdit", "Edit", "Edit Selected Bookmark", Alt, 'E', G, Home, F, Manage,
            "SP_FileDialogDetailedView", 3, "mnuPmEdit", "Edit"),
        Row("btnPDel", "Delete", "Delete Selected Bookmark", Alt, 'D', G, Home, F, Manage, "SP_TrashIcon", 5,
            "mnuPmRemove", "Delete"),
        Row("btnPLogonSubmit", "and Submit", "Logon and Click Submit / ShellExecute", Alt, 'K', G, Home,
            F | Loop, Manage, "SP_DialogApplyButton", 7, "mnuPmLogonS", "Logon and Submit"),
        Row("btnPAddB", "using Browser", "Add Password using Browser", Alt, 'I', G, Home, F, Manage,
            "SP_MediaSeekForward", 2, "mnuPmAddIE", "Add using Browser"),
        // Caption and hint follow the lock state.
        Row("btnPLock", "Locked", "", Ctrl, 'U', G, Home, 0, Manage, "SP_DialogNoButton"),
        Row("btnExit", "Close this Application", "", Alt, 'X', G, Home, Icon, Manage,
            "SP_TitleBarCloseButton"),
        Row("btnHide", "Hide to Taskbar", "", Ctrl, 'H', G, Home, Icon, Manage, "SP_TitleBarMinButton"),
        Row("btnEExp", "Start Explorer", "", Alt, 'M', G, Home, F | Icon, Manage, "SP_DirOpenIcon", 9,
            "mnuPmExplore1", "Explore Folder"),
        Row("btnECmd", "Start Command-Prompt", "", Alt, 'N', G, Home, F | Icon, Manage, "SP_ComputerIcon", 10,
            "mnuPmShell", "Shell to Command-Prompt"),
        Row("btnHSaver", "Activate Screensaver", "", Ctrl, 'R', G, Home, L | Icon, Manage, "SP_DesktopIcon"),
        Row("btnFStayOnTop", "Stay on Top", "", Ctrl, 'T', G, Home, L | Checkable, Manage,
            "SP_TitleBarShadeButton"),
        Row("btnCopy", "Duplicate", "Duplicate Selected Bookmark", Ctrl, 'D', P, Home, F, Manage,
            "SP_FileDialogContentsView"),
        Row("btnFNew2", "New File...", "", Ctrl, 'N', G, Home, L | Shown | Icon, Files, "SP_FileIcon"),
        Row("btnFOpen2", "Open Quillaby File...", "", Ctrl, 'O', G, Home, L | Shown | Icon, Files,
            "SP_DialogOpenButton"),
        Row("mnuPmRename", "Rename", "", None, 0, P, Home, F | NotOnRibbon, Files, "", 4, "mnuPmRename",
            "Rename"),

        Row("btnOptionPass", "Properties", "Master Password and File Properties", Ctrl, 'I', P, Admin, F,
            Options, "SP_FileDialogInfoView"),
        Row("btnReport", "Generate Report...", "", Ctrl, 'P', G, Admin, F, Options, "SP_FileDialogListView"),
        Row("btnFNew", "New File...", "", Ctrl, 'N', G, Admin, L, Options, "SP_FileIcon"),
        Row("btnFOpen", "Open Quillaby File...", "", Ctrl, 'O', G, Admin, L, Options, "SP_DialogOpenButton"),
        Row("btnGeneral", "Options", "General Options", Ctrl, 'T', P, Admin, F, Options,
            "SP_FileDialogDetailedView"),
        Row("btnFSave", "Save File As...", "", Ctrl, 'A', P, Admin, F, Options, "SP_DialogSaveButton"),
        Row("btnOGenerate", "Generate", "Password Generator", Ctrl, 'G', P, Admin, F, Options,
            "SP_BrowserReload"),
        Row("btnDRestore", "Restore", "Restore Data File from Backup", Ctrl, 'E', P, Admin, F, Data,
            "SP_ArrowBack"),
        Row("btnDBackup", "Backup", "Backup Data File", Ctrl, 'B', P, Admin, F, Data, "SP_DirIcon"),
        Row("btnDExport", "Export", "Export Bookmarks", Ctrl, 'X', P, Admin, F, Data, "SP_ArrowRight"),
        Row("btnDImport", "Import", "Import Bookmarks", Ctrl, 'M', P, Admin, F, Data, "SP_ArrowLeft"),

        Row("btnCheckDuplicates", "Duplicates", "Find Duplicate Bookmarks", Ctrl, 'D', P, Page, F, Utility,
            "SP_FileDialogContentsView"),
        Row("btnPing", "Ping", "Ping Sites", Ctrl, 'I', P, Page, F, Utility, "SP_MediaSkipForward"),
        Row("btnCheck", "Deadlinks", "Check for Dead Links", Ctrl, 'E', P, Page, F, Utility,
            "SP_MessageBoxCritical"),
        Row("btnScreenshot", "Capture", "Capture Website", Ctrl, 'W', P, Page, Loop, Utility,
            "SP_TitleBarMaxButton", 8, "mnuPmScreen", "Take a Screenshot"),
        Row("btnMail", "Mail", "Send Bookmark by Mail", Ctrl, 'M', P, Page, F, Utility, "SP_FileLinkIcon"),
        Row("btnPrivacy", "Privacy", "Privacy Cleaner", Ctrl, 'V', P, Page, 0, Utility,
            "SP_DialogDiscardButton"),
        Row("btnFlash", "Flash", "Capture Flash", Ctrl, 'L', P, Page, HiddenButton, Utility, "SP_MediaPlay"),

        Row("btnHUpdate", "Updates", "Check for Updates", Ctrl, 'K', P, Help, Loop, Website,
            "SP_BrowserReload"),
        Row("btnHMorvenne3", "Support", "Support Forum", Ctrl, 'B', P, Help, 0, Website,
            "SP_MessageBoxQuestion"),
        Row("btnHMorvenne2", "Morvenne", "Visit Morvenne Website", Ctrl, 'W', P, Help, 0, Website,
            "SP_FileDialogToParent"),
        Row("btnHHelp", "Help", "", KeyChord::F1, 0, G, Help, 0, HelpGroup, "SP_DialogHelpButton"),
        Row("btnHAbout", "About", "About Quillaby", Ctrl, 'A', P, Help, 0, HelpGroup,
            "SP_MessageBoxInformation"),
        Row("btnHTutorials", "Tutorials", "Online Tutorials", Ctrl, 'T', P, Help, 0, HelpGroup,
            "SP_FileDialogInfoView"),
    };
}

// Collects the names of the rows the rule accepts, in table order. The callers pass captureless
// lambdas, which convert to this function pointer.
QStringList NamesWhere(bool (*rule)(const CommandRow&))
{
    QStringList names;
    for (const CommandRow& row : CommandTable::Rows()) {
        if (rule(row))
            names << row.name;
    }
    return names;
}

// A chord, letter and page for which ShortcutCommands reports the key as handled even when no row
// runs.
struct SwallowedKey
{
    KeyChord chord;
    char letter;
    RibbonPage page;
};

// Keeps Ctrl+C from copying in the focused control while the Admin page is shown.
constexpr SwallowedKey swallowedKeys[] = {{Ctrl, 'C', Admin}};

} // namespace

// E.g. chord Alt with letter 'A' gives "Alt+A". The letter is ignored for F1, and chord None gives
// an empty string.
QString CommandRow::KeyText() const
{
    switch (chord) {
    case KeyChord::Alt:
        return QStringLiteral("Alt+") + QLatin1Char(letter);
    case KeyChord::Ctrl:
        return QStringLiteral("Ctrl+") + QLatin1Char(letter);
    case KeyChord::F1:
        return QStringLiteral("F1");
    case KeyChord::None:
        break;
    }
    return {};
}

// Falls back to the caption when the hint is empty, and adds the shortcut only when there is one.
// E.g. btnExit gives "Close this Application", a blank line, then "Shortcut: Alt+X (Global)",
// while mnuPmRename gives just "Rename".
QString CommandRow::Hint() const
{
    const QString text = hint.isEmpty() ? caption : hint;
    if (chord == KeyChord::None)
        return text;
    const QString where =
        global ? QStringLiteral("(Global)") : QStringLiteral("(Specific to this Ribbon Page)");
    return QStringLiteral("%1\r\n\r\nShortcut: %2 %3").arg(text, KeyText(), where);
}

namespace CommandTable {

const std::vector<CommandRow>& Rows()
{
    // Built on the first call and never changed afterwards, which keeps the row pointers handed
    // out below valid.
    static const std::vector<CommandRow> rows = MakeRows();
    return rows;
}

// Rows with a menu place above 0, sorted by place. The places are distinct, so the unstable sort
// still yields a single order.
std::vector<const CommandRow*> GridMenuRows()
{
    std::vector<const CommandRow*> rows;
    for (const CommandRow& row : Rows()) {
        if (row.menuPlace > 0)
            rows.push_back(&row);
    }
    std::sort(rows.begin(), rows.end(),
              [](const CommandRow* a, const CommandRow* b) { return a->menuPlace < b->menuPlace; });
    return rows;
}

// Linear search by object name. Returns the first match, or null when no row has that name.
const CommandRow* Find(const QString& name)
{
    const auto& rows = Rows();
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const CommandRow& row) { return row.name == name; });
    return found == rows.end() ? nullptr : &*found;
}

const QStringList& FileCommandButtons()
{
    // Rows carrying NeedsOpenFile, in table order. This includes mnuPmRename, which is marked
    // NotOnRibbon.
    static const QStringList names = NamesWhere([](const CommandRow& row) { return row.Has(NeedsOpenFile); });
    return names;
}

const QStringList& LockedCommandButtons()
{
    // Rows carrying AlsoWhileLocked, including the KeyShownOnly rows btnFNew2 and btnFOpen2.
    static const QStringList names =
        NamesWhere([](const CommandRow& row) { return row.Has(AlsoWhileLocked); });
    return names;
}

const QStringList& UnlockedCommandButtons()
{
    // Every row that needs an open file or also works while locked: the union of the two lists
    // above, in table order.
    static const QStringList names =
        NamesWhere([](const CommandRow& row) { return row.Has(NeedsOpenFile) || row.Has(AlsoWhileLocked); });
    return names;
}

// Returns the commands a key press runs, and sets handled whenever the key belongs to the table,
// even if the list is empty. E.g. Ctrl+T on the Admin page matches btnFStayOnTop (global) and then
// btnGeneral (Admin). On the Help page it gives btnFStayOnTop and btnHTutorials.
QStringList ShortcutCommands(RibbonPage activePage, Qt::KeyboardModifiers modifiers, int key, bool& handled)
{
    // Reset first, so every path that returns without a match reports the key as unhandled.
    handled = false;
    // F1 runs its rows whatever modifiers are held.
    if (key == Qt::Key_F1) {
        handled = true;
        return NamesWhere([](const CommandRow& row) { return row.chord == KeyChord::F1; });
    }
    // Only letter keys count: a key pad digit or a function key never matches a letter row.
    if (key < Qt::Key_A || key > Qt::Key_Z)
        return {};
    // Qt's codes for letter keys equal the upper-case ASCII letters, so this gives the same
    // character the rows store.
    const char letter = static_cast<char>(key);

    QStringList commands;
    const auto runRows = [&](KeyChord chord) {
        // Global rows before page rows, so that a key matching both runs the global command first.
        for (bool global : {true, false}) {
            for (const CommandRow& row : Rows()) {
                // KeyShownOnly rows display a shortcut but never run from it; e.g. Ctrl+N finds
                // btnFNew, not btnFNew2.
                if (row.chord != chord || row.letter != letter || row.global != global ||
                    row.Has(KeyShownOnly))
                    continue;
                // A page row fires only on its own page, so Ctrl+D runs btnCopy on Home and
                // btnCheckDuplicates on Page.
                if (!row.global && row.page != activePage)
                    continue;
                handled = true;
                commands << row.name;
            }
        }
        // A swallowed key sets handled without adding a command, so Ctrl+C on the Admin page
        // returns an empty list with handled set.
        for (const SwallowedKey& swallowed : swallowedKeys) {
            if (swallowed.chord == chord && swallowed.letter == letter && swallowed.page == activePage)
                handled = true;
        }
    };
    // With Alt and Ctrl both held, both chords are searched, and the Alt commands come first.
    if (modifiers.testFlag(Qt::AltModifier))
        runRows(KeyChord::Alt);
    if (modifiers.testFlag(Qt::ControlModifier))
        runRows(KeyChord::Ctrl);
    return commands;
}

// E.g. locked gives the caption "Locked" and a tooltip of "Locked", a blank line, then "Shortcut:
// Ctrl+U", with the key read from the btnPLock row. The dereference relies on that row staying in
// the table.
IndicatorText LockIndicator(bool locked)
{
    const QString caption = locked ? QStringLiteral("Locked") : QStringLiteral("Unlocked");
    return {caption,
            caption + QStringLiteral("\r\n\r\nShortcut: ") + Find(QStringLiteral("btnPLock"))->KeyText()};
}

} // namespace CommandTable
