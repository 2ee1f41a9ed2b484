// The main window's keyboard shortcuts as data: which ribbon buttons a key press clicks. The window
// sees every key before its controls and asks this table; the table itself runs nothing.
#pragma once

#include <QStringList>
#include <Qt>

// The ribbon's pages, by their index.
enum class RibbonPage
{
    Home = 0,
    Admin = 1,
    Page = 2,
    Help = 3
};

// The button names whose click a key press runs, in the order they run (global rows first, then
// the active page's rows); empty when the key runs nothing. `handled` tells whether the key is
// consumed (also true for Admin Ctrl+C, which runs nothing). Letters only (Qt::Key_A..Z), Shift
// ignored; Alt rows and Ctrl rows are tested independently (Alt+Ctrl+L runs both kinds' rows);
// F1 with any modifiers gives {"btnHHelp"}.
QStringList ShortcutCommands(RibbonPage activePage, Qt::KeyboardModifiers modifiers, int key, bool& handled);
