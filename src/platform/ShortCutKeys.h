// The shortcut values the hot keys are kept as (a Windows virtual-key code in the low byte and the
// ShortCutShift/Ctrl/Alt flags of GlobalHotKeys above it), made from and shown as Qt's keys.
#pragma once

#include <QString>
#include <Qt>

// The value for a key pressed with modifiers; 0 when the key cannot be a hot key (a modifier
// alone, or a key without a virtual-key code).
int ShortCutFromKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The value's key combination as text ("Ctrl+Alt+K"); "None" for 0.
QString ShortCutText(int shortCut);
