// The rules behind the "Properties" dialog, free of any window: when the old password opens the
// new-password boxes, when a master-password change is accepted, and the Caps Lock warning.
#pragma once

#include <QString>

// True when the typed old password is the master password, compared exactly (letter case and
// blanks count).
bool OldPasswordMatches(const QString& masterPassword, const QString& typedOld);

// "" when the change may be made, else the notice that says why not; the first failing rule wins.
// The old password must equal the master password exactly (with no master password both are
// empty), the new one must not be empty and its repetition must match it exactly. There is no
// length or character rule: a single blank is a valid password, and the new password may equal
// the old one.
QString CheckMasterPasswordChange(const QString& masterPassword, const QString& typedOld,
                                  const QString& newPassword, const QString& repeatedPassword);

// The warning line under the password boxes: the Caps Lock notice while Caps Lock is on, else "".
QString CapsLockNotice(bool capsLockOn);

// Whether a key event's native modifier state has Caps Lock on. X11 and Wayland (xkb) both keep
// the Lock modifier in bit 1 of that state; other platforms report no state and so "off".
bool CapsLockInNativeModifiers(quint32 nativeModifiers);
