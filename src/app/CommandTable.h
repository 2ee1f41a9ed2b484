// The program's commands, one row each: its object name, caption, hint, shortcut, the file and
// lock rules it follows, and where it stands (its ribbon group and look, its place in the grid's
// menu). The ribbon, the grid's menu, the keyboard shortcuts and the command states the session
// reports are all derived from these rows; what a command does is bound by the window.
#pragma once

#include <QString>
#include <QStringList>
#include <Qt>
#include <vector>

// The ribbon's pages, by their index.
enum class RibbonPage
{
    Home = 0,
    Admin = 1,
    Page = 2,
    Help = 3
};

enum class KeyChord
{
    None,
    Alt,
    Ctrl,
    F1
};

// The file and lock rules of a command, as flags.
enum CommandRule : unsigned
{
    // Enabled only while a data file is open, and disabled by the lock.
    NeedsOpenFile = 1u << 0,
    // Enabled again when a file is found locked, and disabled by the lock command like the above.
    AlsoWhileLocked = 1u << 1,
    // The hint names the key, but the key runs the twin command on another page (New and Open
    // stand on two pages).
    KeyShownOnly = 1u << 2,
    // The ribbon shows the icon only; what would be its caption is the hint's first line.
    IconOnly = 1u << 3,
    // The button is on the ribbon but hidden: its key is the only way in.
    HiddenButton = 1u << 4,
    // The button stays down while the command's state is on.
    Checkable = 1u << 5,
    // No ribbon button (a command of the grid's menu only).
    NotOnRibbon = 1u << 6,
    // Waits for a browser or the network in a nested event loop: while it runs, other commands are
    // refused and the program's end waits for it (cancelling the dialog it shows).
    RunsNestedLoop = 1u << 7,
};

struct CommandRow
{
    QString name;
    QString caption;
    // The hint's first line; empty: the caption.
    QString hint;
    KeyChord chord = KeyChord::None;
    char letter = 0;
    // True: the key works on every ribbon page; false: only on the command's own page.
    bool global = false;
    RibbonPage page = RibbonPage::Home;
    unsigned rules = 0;
    // The captioned group of the ribbon page the button stands in (rows of one group follow each
    // other), and its icon by the name of the style's standard icon.
    QString group;
    QString icon;
    // The grid menu's item: its place (0: not in the menu), object name and caption.
    int menuPlace = 0;
    QString menuName;
    QString menuCaption;

    bool Has(CommandRule rule) const { return (rules & rule) != 0; }
    // "Alt+A", "Ctrl+N", "F1"; empty without a key.
    QString KeyText() const;
    // The ribbon's hint: its first line, the key and where the key works.
    QString Hint() const;
};

namespace CommandTable {

// In the ribbon's order.
const std::vector<CommandRow>& Rows();
// The rows that have an item in the grid's menu, in the menu's order.
std::vector<const CommandRow*> GridMenuRows();
// nullptr when no command has the name.
const CommandRow* Find(const QString& name);

// The commands that need an open file.
const QStringList& FileCommandButtons();
// The commands enabled when a file is found locked.
const QStringList& LockedCommandButtons();
// The commands that the lock disables and an accepted password enables.
const QStringList& UnlockedCommandButtons();

// What the lock command shows for the list's state ("Locked" or "Unlocked"), on the ribbon and in
// the tray alike: its caption, and its hint with the command's key.
struct IndicatorText
{
    QString caption;
    QString hint;
};
IndicatorText LockIndicator(bool locked);

// The commands a key press runs, in the order they run (global rows first, then the active page's
// rows); empty when the key runs nothing. `handled` tells whether the key is consumed (also true
// for a key that is only swallowed). Letters only (Qt::Key_A..Z), Shift ignored; Alt rows and Ctrl
// rows are tested independently (Alt+Ctrl+L runs both kinds' rows); F1 with any modifiers runs Help.
QStringList ShortcutCommands(RibbonPage activePage, Qt::KeyboardModifiers modifiers, int key, bool& handled);

} // namespace CommandTable
