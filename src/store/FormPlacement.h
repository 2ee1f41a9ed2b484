// The main window's last position, size and state, recorded in the user's registry when the
// window closes.
#pragma once

#include <QString>

class UserRegistry;

// What the window layer knows about a form and the screen it is on.
struct WindowPlacement
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool minimized = false;
    bool maximized = false;
    int screenWidth = 0;
    int screenHeight = 0;
};

// save: records the placement under "Software\Plinthor8\FormData" + suffix + "\" + section (a
// leading "T" or "t" of either becomes "C"); a minimised form records nothing. Loading changes
// nothing: the window always opens where the main window places it at start-up, so a call with
// save false does nothing.
void FormPlacement(bool save, const WindowPlacement& form, const QString& section, const QString& suffix,
                   UserRegistry& registry);
