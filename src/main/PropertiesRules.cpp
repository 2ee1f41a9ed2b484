/*
 * Window-free checks for the Properties dialog: string comparisons decide the password change, and
 * a bitmask test reads Caps Lock from native modifiers.
 */
#include "main/PropertiesRules.h"

// Bit 1 of the X11 state and of xkb's serialized modifier mask: the Lock modifier.
static constexpr quint32 NativeLockMask = 0x2;

bool OldPasswordMatches(const QString& masterPassword, const QString& typedOld)
{
    return typedOld == masterPassword;
}

QString CheckMasterPasswordChange(const QString& masterPassword, const QString& typedOld,
                                  const QString& newPassword, const QString& repeatedPassword)
{
    // A wrong old password is reported before a blank or mismatched new one.
    if (!OldPasswordMatches(masterPassword, typedOld))
        return QStringLiteral("Old password is wrong. Please try again.");
    if (newPassword.isEmpty())
        return QStringLiteral("Blank password is not allowed");
    if (newPassword != repeatedPassword)
        return QStringLiteral("Please re-enter your passwords. Both do not match.");
    return QString();
}

QString CapsLockNotice(bool capsLockOn)
{
    return capsLockOn ? QStringLiteral("Your CAPS Lock is on. It may interfere with passwords.") : QString();
}

bool CapsLockInNativeModifiers(quint32 nativeModifiers)
{
    // A native state of 0x3 has bit 1 set, so Caps Lock is on; 0x1 reads as off.
    return (nativeModifiers & NativeLockMask) != 0;
}
