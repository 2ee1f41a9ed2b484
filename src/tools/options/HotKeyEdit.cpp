/*
 * A line edit that records the key combination pressed in it instead of text: keyPressEvent turns
 * each press into a shortcut value, and SetHotKey stores that value and shows it as text.
 */
#include "tools/options/HotKeyEdit.h"

#include "platform/ShortCutKeys.h"

#include <QKeyEvent>

HotKeyEdit::HotKeyEdit(QWidget* parent) : QLineEdit(parent)
{
    // Read-only, so presses never type characters into the box; only SetHotKey changes the text.
    setReadOnly(true);
    SetHotKey(0);
}

void HotKeyEdit::SetHotKey(int shortCut)
{
    // Keeps the low 16 bits only, so 0x12345 is stored as 0x2345.
    m_hotKey = shortCut & 0xFFFF;
    setText(ShortCutText(m_hotKey));
}

bool HotKeyEdit::event(QEvent* event)
{
    // Combinations the window would take as its own shortcuts belong to this box while it has
    // the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void HotKeyEdit::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Only Shift, Ctrl and Alt are compared, so a Tab whose modifiers are all outside these still
    // moves the focus.
    if (modifiers == Qt::NoModifier && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (modifiers == Qt::NoModifier &&
        (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) {
        SetHotKey(0);
        event->accept();
        return;
    }
    const int shortCut = ShortCutFromKey(event->key(), event->modifiers());
    // A press that ShortCutFromKey maps to 0 leaves the stored combination as it was, but the
    // press is still consumed.
    if (shortCut != 0)
        SetHotKey(shortCut);
    event->accept();
}
