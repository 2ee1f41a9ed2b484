// Telling a key the window system repeats, while it is held, from a key the user pressed.
#pragma once

class QKeyEvent;

// True for a repeat of a held key. The window system repeats a held key as a release and a press
// at one time; Qt marks both as a repeat only when the press has already come as it reads the
// release. On a busy machine neither is marked, and the press then still carries the release's
// time: that press counts as a repeat too. The releases are watched from the start of the
// application on.
bool IsKeyRepeat(const QKeyEvent* event);
