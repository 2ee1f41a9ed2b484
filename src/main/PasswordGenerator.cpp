/*
 * Holds the password generator's character groups, reads and writes its options in an ini section
 * through IniFile, and turns those options into the groups to use. It then joins the groups into
 * one draw set and draws a password from it. Load and FromOptions each settle clashing case
 * choices by letting the later of RB1, RB2 and RB3 win. GeneratePassword takes plain flags and
 * lengths and leaves its output untouched when it fails.
 */
#include "main/PasswordGenerator.h"

#include "platform/IniFile.h"

#include <QRandomGenerator>
#include <algorithm>

const QString PasswordUpperCaseChars = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString PasswordLowerCaseChars = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
const QString PasswordDigitChars = QStringLiteral("0123456789");
const QString PasswordSpaceChars = QStringLiteral(" ");
const QString PasswordSymbolChars = QStringLiteral("~!@#$%^&*()_+-={}[]|\\:;\"'<>?,./");

const QString PasswordOptions::Section = QStringLiteral("PassGen");

// Keeps a length within 0..MaxPasswordLength: -3 gives 0, and 12000 gives 9999.
static int boundedLength(int length)
{
    return std::clamp(length, 0, MaxPasswordLength);
}

PasswordOptions PasswordOptions::Load(const QString& iniPath)
{
    const IniFile ini(iniPath);
    PasswordOptions options;
    const bool upper = ini.ReadBool(Section, QStringLiteral("RB1"), options.RB1);
    const bool lower = ini.ReadBool(Section, QStringLiteral("RB2"), options.RB2);
    const bool mixed = ini.ReadBool(Section, QStringLiteral("RB3"), options.RB3);
    // Checking a radio button clears its siblings; clearing one leaves them alone.
    options.RB1 = upper && !lower && !mixed;
    // For example, RB1=1, RB2=1, RB3=0 is read as RB2 alone, and RB3 set wins over both others.
    options.RB2 = lower && !mixed;
    options.RB3 = mixed;
    options.A1 = ini.ReadBool(Section, QStringLiteral("A1"), options.A1);
    options.A2 = ini.ReadBool(Section, QStringLiteral("A2"), options.A2);
    options.A3 = ini.ReadBool(Section, QStringLiteral("A3"), options.A3);
    options.A4 = ini.ReadBool(Section, QStringLiteral("A4"), options.A4);
    // Each length is clamped on its own; a shortest length above the longest is kept and left to
    // GeneratePassword to refuse.
    options.P1 = boundedLength(ini.ReadInteger(Section, QStringLiteral("P1"), options.P1));
    options.P2 = boundedLength(ini.ReadInteger(Section, QStringLiteral("P2"), options.P2));
    return options;
}

bool PasswordOptions::Save(const QString& iniPath) const
{
    IniFile ini(iniPath);
    bool written = ini.WriteBool(Section, QStringLiteral("RB1"), RB1);
    // The write is called before the && so every key is still attempted after a failure; the
    // result is true only when all nine writes succeed.
    written = ini.WriteBool(Section, QStringLiteral("RB2"), RB2) && written;
    written = ini.WriteBool(Section, QStringLiteral("RB3"), RB3) && written;
    written = ini.WriteBool(Section, QStringLiteral("A1"), A1) && written;
    written = ini.WriteBool(Section, QStringLiteral("A2"), A2) && written;
    written = ini.WriteBool(Section, QStringLiteral("A3"), A3) && written;
    written = ini.WriteBool(Section, QStringLiteral("A4"), A4) && written;
    written = ini.WriteInteger(Section, QStringLiteral("P1"), P1) && written;
    written = ini.WriteInteger(Section, QStringLiteral("P2"), P2) && written;
    return written;
}

PasswordCharacterGroups PasswordCharacterGroups::FromOptions(const PasswordOptions& options)
{
    PasswordCharacterGroups groups;
    if (options.RB1) {
        groups.Upper = true;
        groups.Lower = false;
    }
    if (options.RB2) {
        groups.Upper = false;
        groups.Lower = true;
    }
    if (options.RB3) {
        groups.Upper = true;
        groups.Lower = true;
    }
    // With A1 off, neither case group is used, whatever the case choice.
    if (!options.A1) {
        groups.Upper = false;
        groups.Lower = false;
    }
    groups.Digits = options.A2;
    groups.Symbols = options.A3;
    groups.Spaces = options.A4;
    return groups;
}

QString PasswordCharacterSet(bool upper, bool lower, bool digits, bool symbols, bool spaces)
{
    QString set;
    if (upper)
        set += PasswordUpperCaseChars;
    if (lower)
        set += PasswordLowerCaseChars;
    if (digits)
        set += PasswordDigitChars;
    // Spaces are joined before symbols, not in the parameter order.
    if (spaces)
        set += PasswordSpaceChars;
    if (symbols)
        set += PasswordSymbolChars;
    return set;
}

PasswordGeneration GeneratePassword(bool upper, bool lower, bool digits, bool symbols, bool spaces,
                                    int minLen, int maxLen, QString& password)
{
    const int shortest = boundedLength(minLen);
    const int longest = boundedLength(maxLen);
    // The lengths are compared after clamping: 20 and 12000 become 20..9999 and pass.
    if (shortest > longest)
        return PasswordGeneration::MinimumAboveMaximum;
    const QString set = PasswordCharacterSet(upper, lower, digits, symbols, spaces);
    if (set.isEmpty())
        return PasswordGeneration::NoCharacters;

    QRandomGenerator* random = QRandomGenerator::system();
    // The upper bound of bounded is exclusive, hence the +1, so that the longest length itself can
    // be drawn. With both lengths 0, the result is an empty password reported as Generated.
    const int length = random->bounded(shortest, longest + 1);
    QString drawn;
    drawn.reserve(length);
    for (int i = 0; i < length; ++i)
        drawn += set.at(random->bounded(static_cast<int>(set.size())));
    password = drawn;
    return PasswordGeneration::Generated;
}
