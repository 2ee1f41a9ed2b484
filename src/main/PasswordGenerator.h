// The rules behind the "Password Generation Options" dialog, free of any window: the character
// groups a password is drawn from, the length range, the draw itself and the options the dialog
// keeps in options.ini, section [PassGen].
#pragma once

#include <QString>

// The longest password the dialog's length boxes can ask for (four digits).
constexpr int MaxPasswordLength = 9999;

// The character groups in the order in which they are joined into the draw set.
extern const QString PasswordUpperCaseChars;
extern const QString PasswordLowerCaseChars;
extern const QString PasswordDigitChars;
extern const QString PasswordSpaceChars;
extern const QString PasswordSymbolChars;

// The options of the dialog, one member per options.ini key.
struct PasswordOptions
{
    bool RB1 = false; // only upper case
    bool RB2 = true;  // only lower case
    bool RB3 = false; // mixed case
    bool A1 = true;   // letters
    bool A2 = false;  // digits
    bool A3 = false;  // symbols
    bool A4 = false;  // spaces
    int P1 = 6;       // shortest length
    int P2 = 14;      // longest length

    static const QString Section;

    // The keys of the section; a missing key keeps its default. Booleans are true for any integer
    // other than 0; lengths are kept within 0..MaxPasswordLength, as the length boxes hold them.
    // The case choices are set in the order RB1, RB2, RB3 as radio buttons are: the last one set
    // wins, and none is chosen when all three are off.
    static PasswordOptions Load(const QString& iniPath);
    // Writes all nine keys, booleans as "1" or "0". False when the file could not be written.
    bool Save(const QString& iniPath) const;

    bool operator==(const PasswordOptions&) const = default;
};

// The groups a password is drawn from.
struct PasswordCharacterGroups
{
    bool Upper = false;
    bool Lower = false;
    bool Digits = false;
    bool Symbols = false;
    bool Spaces = false;

    // The groups the options ask for: the case choice decides which letters, but only while
    // letters are included at all.
    static PasswordCharacterGroups FromOptions(const PasswordOptions& options);

    bool operator==(const PasswordCharacterGroups&) const = default;
};

// The draw set: the included groups joined in their fixed order.
QString PasswordCharacterSet(bool upper, bool lower, bool digits, bool symbols, bool spaces);

enum class PasswordGeneration
{
    Generated,
    // No group was included; the password was not touched.
    NoCharacters,
    // The shortest length is greater than the longest; the password was not touched.
    MinimumAboveMaximum,
};

// Draws a password from the system's cryptographic random source: a length chosen evenly from
// minLen..maxLen (both within 0..MaxPasswordLength, values outside are taken as the nearest
// limit), then that many characters, each chosen evenly from the draw set.
PasswordGeneration GeneratePassword(bool upper, bool lower, bool digits, bool symbols, bool spaces,
                                    int minLen, int maxLen, QString& password);
