/*
 * Tests the password generator and its stored options. `PasswordCharacterSet` joins the chosen
 * groups in a fixed order, and `GeneratePassword` draws only from that set. The draws reach every
 * character and every length in range, keep lengths within `MaxPasswordLength`, and leave the
 * output untouched when refused. Generated passwords survive a `LogonFieldList` text round trip.
 * `PasswordOptions` maps the dialog's choices onto the groups and reads and writes the nine keys
 * of the "PassGen" section, falling back to defaults for missing or non-numeric values.
 */
#include "main/PasswordGenerator.h"

#include "logon/LogonFieldList.h"
#include "platform/IniFile.h"
#include "support/TempHome.h"

#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

using namespace testsupport;

static const QString Upper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
static const QString Lower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
static const QString Digits = QStringLiteral("0123456789");
// Thirty-one distinct characters with no space; the escaped backslash and double quote count as
// one character each, so the literal matches `PasswordSymbolChars`.
static const QString Symbols = QStringLiteral("~!@#$%^&*()_+-={}[]|\\:;\"'<>?,./");

// Flags in the argument order of `GeneratePassword` and `PasswordCharacterSet`.
struct Groups
{
    bool upper;
    bool lower;
    bool digits;
    bool symbols;
    bool spaces;
};

// Wraps `GeneratePassword` with a non-fatal check that it reports `Generated`; on refusal the test
// goes on with whatever the string held, here empty.
static QString generate(const Groups& g, int minLen, int maxLen)
{
    QString password;
    EXPECT_EQ(GeneratePassword(g.upper, g.lower, g.digits, g.symbols, g.spaces, minLen, maxLen, password),
              PasswordGeneration::Generated);
    return password;
}

TEST(PasswordGenerator, DrawSetJoinsTheIncludedGroupsInTheirOrder)
{
    struct Case
    {
        Groups groups;
        QString set;
    };
    // The space is placed between the digits and the symbols even though its flag comes last. With
    // every flag off the set is empty.
    const Case cases[] = {
        {{true, false, false, false, false}, Upper},
        {{false, true, false, false, false}, Lower},
        {{false, false, true, false, false}, Digits},
        {{false, false, false, true, false}, Symbols},
        {{false, false, false, false, true}, " "},
        {{true, true, true, true, true}, Upper + Lower + Digits + " " + Symbols},
        {{false, true, true, false, true}, Lower + Digits + " "},
        {{false, false, false, false, false}, ""},
    };
    for (const Case& c : cases) {
        const Groups& g = c.groups;
        EXPECT_EQ(PasswordCharacterSet(g.upper, g.lower, g.digits, g.symbols, g.spaces), c.set)
            << c.set.toStdString();
    }
    // Without duplicates, set size equals string length, so the `seen.size()` comparison in the
    // next test counts distinct characters correctly.
    EXPECT_EQ(PasswordSymbolChars.size(), 31);
    EXPECT_FALSE(PasswordSymbolChars.contains(u' '));
    EXPECT_EQ(QSet<QChar>(PasswordSymbolChars.begin(), PasswordSymbolChars.end()).size(), 31);
}

TEST(PasswordGenerator, CaseChoiceDecidesTheLettersOnlyWhileLettersAreIncluded)
{
    struct Case
    {
        bool rb1, rb2, rb3, a1, a2, a3, a4;
        bool upper, lower;
    };
    // Letters come in only when A1 is set; RB1 gives upper case, RB2 lower, RB3 both. A2, A3 and
    // A4 pass straight through as digits, symbols and spaces.
    const Case cases[] = {
        {true, false, false, true, false, false, false, true, false},
        {false, true, false, true, false, false, false, false, true},
        {false, false, true, true, false, false, false, true, true},
        {false, false, false, true, false, false, false, false, false}, // no case chosen: no letters
        {true, false, false, false, true, false, false, false, false},  // "A to Z" off
        {false, false, true, false, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        PasswordOptions options;
        options.RB1 = c.rb1;
        options.RB2 = c.rb2;
        options.RB3 = c.rb3;
        options.A1 = c.a1;
        options.A2 = c.a2;
        options.A3 = c.a3;
        options.A4 = c.a4;
        const PasswordCharacterGroups groups = PasswordCharacterGroups::FromOptions(options);
        EXPECT_EQ(groups.Upper, c.upper);
        EXPECT_EQ(groups.Lower, c.lower);
        EXPECT_EQ(groups.Digits, c.a2);
        EXPECT_EQ(groups.Symbols, c.a3);
        EXPECT_EQ(groups.Spaces, c.a4);
    }
}

TEST(PasswordGenerator, PasswordsUseEveryCharacterOfTheSetAndNothingElse)
{
    struct Case
    {
        Groups groups;
        QString set;
    };
    const Case cases[] = {
        {{false, true, false, false, false}, Lower},
        {{false, false, true, false, false}, Digits},
        {{false, false, false, false, true}, " "},
        {{true, true, true, true, true}, Upper + Lower + Digits + " " + Symbols},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        QSet<QChar> seen;
        for (int i = 0; i < 300; ++i) {
            const QString password = generate(c.groups, 20, 30);
            ASSERT_GE(password.size(), 20);
            ASSERT_LE(password.size(), 30);
            for (const QChar ch : password) {
                // The code point is printed because a stray space or control character would not
                // show in the message.
                ASSERT_TRUE(c.set.contains(ch)) << "unexpected character " << int(ch.unicode());
                seen.insert(ch);
            }
        }
        // At least 6000 draws over at most 94 characters: a character that never shows up is
        // never drawn.
        EXPECT_EQ(seen.size(), QSet<QChar>(c.set.begin(), c.set.end()).size());
    }
}

TEST(PasswordGenerator, EveryLengthFromMinimumToMaximumOccurs)
{
    struct Case
    {
        int minLen;
        int maxLen;
    };
    // Two thousand draws over at most eleven lengths: a length that never occurs is never drawn.
    const Case cases[] = {{3, 7}, {0, 1}, {6, 14}, {20, 30}, {5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minLen << ".." << c.maxLen);
        QMap<int, int> lengths;
        for (int i = 0; i < 2000; ++i)
            ++lengths[generate({false, true, false, false, false}, c.minLen, c.maxLen).size()];
        // With the smallest and largest keys at the bounds and one key per length, no length can
        // be missing: for 3..7 the map must hold exactly five keys.
        EXPECT_EQ(lengths.firstKey(), c.minLen);
        EXPECT_EQ(lengths.lastKey(), c.maxLen);
        EXPECT_EQ(lengths.size(), c.maxLen - c.minLen + 1);
    }
    // A zero maximum gives an empty password even though the set is not empty.
    EXPECT_TRUE(generate({true, false, false, false, false}, 0, 0).isEmpty());
}

TEST(PasswordGenerator, LengthsAreKeptWithinTheBoxesRange)
{
    // Both bounds above `MaxPasswordLength` are still generated, and the result has exactly that
    // length.
    EXPECT_EQ(
        generate({false, false, true, false, false}, MaxPasswordLength + 5, MaxPasswordLength + 50).size(),
        MaxPasswordLength);
    // A negative minimum is not refused; every result still has at most one character.
    for (int i = 0; i < 50; ++i)
        EXPECT_LE(generate({false, false, true, false, false}, -10, 1).size(), 1);
}

// A refusal returns its reason and does not write the output string.
TEST(PasswordGenerator, RefusalsLeaveThePasswordUntouched)
{
    QString password = QStringLiteral("kept");
    EXPECT_EQ(GeneratePassword(false, true, false, false, false, 8, 7, password),
              PasswordGeneration::MinimumAboveMaximum);
    EXPECT_EQ(password, "kept");
    EXPECT_EQ(GeneratePassword(false, false, false, false, false, 6, 14, password),
              PasswordGeneration::NoCharacters);
    EXPECT_EQ(password, "kept");
    // Both wrong: the lengths are the first complaint.
    EXPECT_EQ(GeneratePassword(false, false, false, false, false, 9, 2, password),
              PasswordGeneration::MinimumAboveMaximum);
}

TEST(PasswordGenerator, GeneratedPasswordsSurviveTheLogonFieldList)
{
    // Every group, symbols alone, and spaces alone, with lengths from 0 to 40: the values include
    // quotes, backslashes, all-blank and empty passwords. Each must come back through `ToText` and
    // `Parse` unchanged.
    const QList<Groups> configurations = {
        {true, true, true, true, true},
        {false, false, false, true, false},
        {false, false, false, false, true},
    };
    for (const Groups& groups : configurations) {
        for (int i = 0; i < 300; ++i) {
            const QString password = generate(groups, 0, 40);
            LogonFieldList list;
            list.Append(QStringLiteral("user"), QStringLiteral("me"));
            list.Append(QStringLiteral("pass"), password);
            list.AppendSubmit(QStringLiteral("Log in"));
            const LogonFieldList back = LogonFieldList::Parse(list.ToText());
            ASSERT_EQ(back.Fields(), list.Fields()) << password.toStdString();
            ASSERT_EQ(back.Value(QStringLiteral("pass")), password);
        }
    }
}

// A file that does not exist loads as a default-constructed `PasswordOptions`. Those defaults give
// lower case letters only, with P1 6 and P2 14.
TEST(PasswordOptions, MissingKeysGiveTheDefaults)
{
    TempHome home;
    const PasswordOptions options = PasswordOptions::Load(home.file("options.ini"));
    EXPECT_EQ(options, PasswordOptions());
    EXPECT_FALSE(options.RB1);
    EXPECT_TRUE(options.RB2);
    EXPECT_FALSE(options.RB3);
    EXPECT_TRUE(options.A1);
    EXPECT_FALSE(options.A2 || options.A3 || options.A4);
    EXPECT_EQ(options.P1, 6);
    EXPECT_EQ(options.P2, 14);
}

// `Save` writes the nine keys in this order, with booleans as "0" or "1" and numbers in decimal;
// loading the file gives back an equal object.
TEST(PasswordOptions, SaveWritesAllNineKeysAndLoadReadsThemBack)
{
    TempHome home;
    const QString path = home.file("options.ini");
    PasswordOptions options;
    options.RB1 = false;
    options.RB2 = false;
    options.RB3 = true;
    options.A1 = false;
    options.A2 = true;
    options.A3 = true;
    options.A4 = true;
    options.P1 = 12;
    options.P2 = 4321;
    ASSERT_TRUE(options.Save(path));
    EXPECT_EQ(PasswordOptions::Load(path), options);

    const IniFile ini(path);
    EXPECT_EQ(ini.ReadSection("PassGen"),
              QStringList({"RB1", "RB2", "RB3", "A1", "A2", "A3", "A4", "P1", "P2"}));
    EXPECT_EQ(ini.ReadString("PassGen", "RB1", "?"), "0");
    EXPECT_EQ(ini.ReadString("PassGen", "RB3", "?"), "1");
    EXPECT_EQ(ini.ReadString("PassGen", "P2", "?"), "4321");
}

// Only the RB keys are written here, so the rest keep their defaults.
TEST(PasswordOptions, StoredValuesAreReadAsTheDialogShowsThem)
{
    struct Case
    {
        QString rb1, rb2, rb3;
        bool upper, lower, mixed;
    };
    // The case choices are set in order like radio buttons: the last one set wins.
    const Case cases[] = {
        {"1", "0", "0", true, false, false}, {"1", "1", "0", false, true, false},
        {"1", "1", "1", false, false, true}, {"0", "0", "0", false, false, false},
        {"2", "0", "0", true, false, false}, // any value other than 0 is true
    };
    for (const Case& c : cases) {
        // A fresh home for each case, so keys written by an earlier case cannot carry over.
        TempHome home;
        const QString path = home.file("options.ini");
        IniFile ini(path);
        ASSERT_TRUE(ini.WriteString("PassGen", "RB1", c.rb1));
        ASSERT_TRUE(ini.WriteString("PassGen", "RB2", c.rb2));
        ASSERT_TRUE(ini.WriteString("PassGen", "RB3", c.rb3));
        const PasswordOptions options = PasswordOptions::Load(path);
        EXPECT_EQ(options.RB1, c.upper) << c.rb1.toStdString() << c.rb2.toStdString() << c.rb3.toStdString();
        EXPECT_EQ(options.RB2, c.lower);
        EXPECT_EQ(options.RB3, c.mixed);
    }

    // Any non-zero number is true, and a value that is not a number falls back to the default. P1
    // is raised to 0 and P2 lowered to `MaxPasswordLength`.
    TempHome home;
    const QString path = home.file("options.ini");
    IniFile ini(path);
    ASSERT_TRUE(ini.WriteString("PassGen", "A1", "0"));
    ASSERT_TRUE(ini.WriteString("PassGen", "A2", "7"));
    ASSERT_TRUE(ini.WriteString("PassGen", "A3", "yes")); // not a number: the default
    ASSERT_TRUE(ini.WriteString("PassGen", "P1", "-3"));
    ASSERT_TRUE(ini.WriteString("PassGen", "P2", "123456"));
    const PasswordOptions options = PasswordOptions::Load(path);
    EXPECT_FALSE(options.A1);
    EXPECT_TRUE(options.A2);
    EXPECT_FALSE(options.A3);
    EXPECT_EQ(options.P1, 0);
    EXPECT_EQ(options.P2, MaxPasswordLength);
}
