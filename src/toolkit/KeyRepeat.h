// Telling a key the window system repeats, while it is held, from a key the user pressed.
#pragma once

class QKeyEvent;

// True for a repeat of a held key. The window system repeats a held key as a release and a press
// at one time; Qt marks both as a repeat only when the press has already come as it reads the
// release. On a busy machine neither is marked, and the press then still comes right after the
// release and carries its time: that press counts as a repeat too. A press after other keys is no
// repeat, whatever its time: a program that types for the user types faster than the window
// system's clock ticks. The keys are watched from the start of the application on.
bool IsKeyRepeat(const QKeyEvent* event);

// One key's strokes as a control sees them. A stroke begins with a press of the user's own, not a
// repeat, and ends with the release that follows. The repeats of a key held down elsewhere, and
// the release of a key pressed elsewhere (the Enter that accepted a dialog or opened a window, and
// so brought this control up), belong to no stroke of the control's.
class KeyStroke
{
public:
    enum Step
    {
        Began,    // a press of the user's own
        Repeated, // a repeat of the stroke that began here
        Ended,    // the release of the stroke that began here
        Foreign,  // a repeat or the release of a stroke that began elsewhere
    };

    // Follows a press or a release of the key.
    Step Follow(const QKeyEvent* event);
    // The control lost the keyboard: the stroke's release goes elsewhere.
    void Forget() { m_down = false; }

private:
    bool m_down = false;
};
