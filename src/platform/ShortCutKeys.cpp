/*
 * Converts between Qt key codes with modifiers and the integer shortcut values. ShortCutFromKey
 * maps the key to a Windows virtual-key code and ORs in the GlobalHotKeys flags. ShortCutText maps
 * the low byte back to a Qt key, adds the matching Qt modifiers and formats the result with
 * QKeySequence. Letters, digits, function keys and keypad keys follow code ranges, and every other
 * key goes through the namedKeys table in both directions.
 */
#include "platform/ShortCutKeys.h"

#include "platform/GlobalHotKeys.h"

#include <QKeySequence>

namespace {

// One entry of the table searched both ways, where the first match wins: Key_Return and Key_Enter
// both give 0x0D, but 0x0D gives back Key_Return.
struct NamedKey
{
    int qtKey;
    int virtualKey;
};

// The keys that are not a letter, digit, function or numeric-pad key, by their virtual-key codes.
constexpr NamedKey namedKeys[] = {
    {Qt::Key_Backspace, 0x08},    {Qt::Key_Tab, 0x09},         {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},        {Qt::Key_Pause, 0x13},       {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},        {Qt::Key_PageUp, 0x21},      {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},          {Qt::Key_Home, 0x24},        {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},           {Qt::Key_Right, 0x27},       {Qt::Key_Down, 0x28},
    {Qt::Key_Print, 0x2C},        {Qt::Key_Insert, 0x2D},      {Qt::Key_Delete, 0x2E},
    {Qt::Key_Semicolon, 0xBA},    {Qt::Key_Equal, 0xBB},       {Qt::Key_Comma, 0xBC},
    {Qt::Key_Minus, 0xBD},        {Qt::Key_Period, 0xBE},      {Qt::Key_Slash, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},    {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_Backslash, 0xDC},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},
};

// Letter and digit virtual-key codes equal their ASCII capitals and digits, so K becomes 0x4B, and
// F1 to F24 map to 0x70 to 0x87. With the keypad flag, digits take 0x60 to 0x69 and the five
// operators their own codes, ahead of the table, which would give Minus and Period their
// main-keyboard codes 0xBD and 0xBE. Anything else, including a modifier key alone, gives 0.
int virtualKeyOf(int qtKey, bool keypad)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keypad ? 0x60 + (qtKey - Qt::Key_0) : '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    if (keypad) {
        switch (qtKey) {
        case Qt::Key_Asterisk:
            return 0x6A;
        case Qt::Key_Plus:
            return 0x6B;
        case Qt::Key_Minus:
            return 0x6D;
        case Qt::Key_Period:
            return 0x6E;
        case Qt::Key_Slash:
            return 0x6F;
        default:
            break;
        }
    }
    for (const NamedKey& named : namedKeys)
        if (named.qtKey == qtKey)
            return named.virtualKey;
    return 0;
}

// Keypad digits and main-row digits give the same Qt key, so this function does not keep whether a
// digit came from the keypad; ShortCutText recovers that from the code's range.
int qtKeyOf(int virtualKey)
{
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return Qt::Key_A + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9')
        return Qt::Key_0 + (virtualKey - '0');
    if (virtualKey >= 0x60 && virtualKey <= 0x69)
        return Qt::Key_0 + (virtualKey - 0x60);
    if (virtualKey >= 0x70 && virtualKey <= 0x87)
        return Qt::Key_F1 + (virtualKey - 0x70);
    switch (virtualKey) {
    case 0x6A:
        return Qt::Key_Asterisk;
    case 0x6B:
        return Qt::Key_Plus;
    case 0x6D:
        return Qt::Key_Minus;
    case 0x6E:
        return Qt::Key_Period;
    case 0x6F:
        return Qt::Key_Slash;
    default:
        break;
    }
    for (const NamedKey& named : namedKeys)
        if (named.virtualKey == virtualKey)
            return named.qtKey;
    return 0;
}

} // namespace

int ShortCutFromKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Only the key needs a code. A result of 0 means no shortcut, the value ShortCutText shows as
    // "None".
    const int virtualKey = virtualKeyOf(qtKey, modifiers.testFlag(Qt::KeypadModifier));
    if (virtualKey == 0)
        return 0;
    int shortCut = virtualKey;
    if (modifiers.testFlag(Qt::ShiftModifier))
        shortCut |= GlobalHotKeys::ShortCutShift;
    if (modifiers.testFlag(Qt::ControlModifier))
        shortCut |= GlobalHotKeys::ShortCutCtrl;
    if (modifiers.testFlag(Qt::AltModifier))
        shortCut |= GlobalHotKeys::ShortCutAlt;
    return shortCut;
}

QString ShortCutText(int shortCut)
{
    // The low byte is the key; the flags above it become Qt modifiers below.
    const int qtKey = qtKeyOf(shortCut & 0xFF);
    if (shortCut == 0 || qtKey == 0)
        return QStringLiteral("None");
    int combination = qtKey;
    if (shortCut & GlobalHotKeys::ShortCutShift)
        combination |= Qt::SHIFT;
    if (shortCut & GlobalHotKeys::ShortCutCtrl)
        combination |= Qt::CTRL;
    if (shortCut & GlobalHotKeys::ShortCutAlt)
        combination |= Qt::ALT;
    // Codes 0x60 to 0x6F are keypad keys, so the text marks them as such instead of naming their
    // main-keyboard twins.
    if ((shortCut & 0xFF) >= 0x60 && (shortCut & 0xFF) <= 0x6F)
        combination |= Qt::KeypadModifier;
    return QKeySequence(combination).toString(QKeySequence::PortableText);
}
