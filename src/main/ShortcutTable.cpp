#include "main/ShortcutTable.h"

#include <optional>

namespace {

enum class Chord
{
    Alt,
    Ctrl
};

struct ShortcutRow
{
    Chord chord;
    char letter;
    // No page: the row works on every ribbon page.
    std::optional<RibbonPage> page;
    // nullptr: the key is only swallowed.
    const char* button;
};

// Global rows come before page rows, so that a key matching both runs the global command first.
constexpr ShortcutRow shortcutRows[] = {
    {Chord::Alt, 'A', std::nullopt, "btnPAddA"},
    {Chord::Alt, 'I', std::nullopt, "btnPAddB"},
    {Chord::Alt, 'E', std::nullopt, "btnPEdit"},
    {Chord::Alt, 'D', std::nullopt, "btnPDel"},
    {Chord::Alt, 'X', std::nullopt, "btnExit"},
    {Chord::Alt, 'L', std::nullopt, "btnPLogon"},
    {Chord::Alt, 'K', std::nullopt, "btnPLogonSubmit"},
    {Chord::Alt, 'M', std::nullopt, "btnEExp"},
    {Chord::Alt, 'N', std::nullopt, "btnECmd"},
    {Chord::Ctrl, 'H', std::nullopt, "btnHide"},
    {Chord::Ctrl, 'R', std::nullopt, "btnHSaver"},
    {Chord::Ctrl, 'T', std::nullopt, "btnFStayOnTop"},
    {Chord::Ctrl, 'U', std::nullopt, "btnPLock"},
    {Chord::Ctrl, 'P', std::nullopt, "btnReport"},
    {Chord::Ctrl, 'N', std::nullopt, "btnFNew"},
    {Chord::Ctrl, 'O', std::nullopt, "btnFOpen"},

    {Chord::Ctrl, 'D', RibbonPage::Home, "btnCopy"},

    {Chord::Ctrl, 'T', RibbonPage::Admin, "btnGeneral"},
    {Chord::Ctrl, 'G', RibbonPage::Admin, "btnOGenerate"},
    {Chord::Ctrl, 'B', RibbonPage::Admin, "btnDBackup"},
    {Chord::Ctrl, 'E', RibbonPage::Admin, "btnDRestore"},
    {Chord::Ctrl, 'X', RibbonPage::Admin, "btnDExport"},
    {Chord::Ctrl, 'I', RibbonPage::Admin, "btnOptionPass"},
    {Chord::Ctrl, 'M', RibbonPage::Admin, "btnDImport"},
    // Keeps Ctrl+C from copying in the focused control while the Admin page is shown.
    {Chord::Ctrl, 'C', RibbonPage::Admin, nullptr},
    {Chord::Ctrl, 'A', RibbonPage::Admin, "btnFSave"},

    {Chord::Ctrl, 'D', RibbonPage::Page, "btnCheckDuplicates"},
    {Chord::Ctrl, 'E', RibbonPage::Page, "btnCheck"},
    {Chord::Ctrl, 'I', RibbonPage::Page, "btnPing"},
    {Chord::Ctrl, 'W', RibbonPage::Page, "btnScreenshot"},
    {Chord::Ctrl, 'M', RibbonPage::Page, "btnMail"},
    {Chord::Ctrl, 'V', RibbonPage::Page, "btnPrivacy"},
    // The capture-flash dialog has no visible button; this key is its only way in.
    {Chord::Ctrl, 'L', RibbonPage::Page, "btnFlash"},

    {Chord::Ctrl, 'A', RibbonPage::Help, "btnHAbout"},
    {Chord::Ctrl, 'T', RibbonPage::Help, "btnHTutorials"},
    {Chord::Ctrl, 'W', RibbonPage::Help, "btnHMorvenne2"},
    {Chord::Ctrl, 'B', RibbonPage::Help, "btnHMorvenne3"},
    {Chord::Ctrl, 'K', RibbonPage::Help, "btnHUpdate"},
};

} // namespace

QStringList ShortcutCommands(RibbonPage activePage, Qt::KeyboardModifiers modifiers, int key, bool& handled)
{
    handled = false;
    if (key == Qt::Key_F1) {
        handled = true;
        return {QStringLiteral("btnHHelp")};
    }
    // Only letter keys count: a key pad digit or a function key never matches a letter row.
    if (key < Qt::Key_A || key > Qt::Key_Z)
        return {};
    const char letter = static_cast<char>(key);

    QStringList commands;
    const auto runRows = [&](Chord chord) {
        for (const ShortcutRow& row : shortcutRows) {
            if (row.chord != chord || row.letter != letter)
                continue;
            if (row.page && *row.page != activePage)
                continue;
            handled = true;
            if (row.button)
                commands << QString::fromLatin1(row.button);
        }
    };
    if (modifiers.testFlag(Qt::AltModifier))
        runRows(Chord::Alt);
    if (modifiers.testFlag(Qt::ControlModifier))
        runRows(Chord::Ctrl);
    return commands;
}
