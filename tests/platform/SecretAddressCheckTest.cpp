// Which addresses carry a secret, in the spellings pages give it.
#include "platform/browser/SecretAddressCheck.h"

#include "platform/AddressCharacterSets.h"

#include <gtest/gtest.h>

namespace {

const QString kSecret = QString::fromUtf8("p&ss w\u00e9rd+1");

TEST(SecretAddressCheck, FindsTheSecretWhereverAnAddressHoldsAValueWhole)
{
    struct Case
    {
        const char* address;
        QStringList characterSets;
        bool carries;
    };
    const Case cases[] = {
        // As scripts and UTF-8 pages write it.
        {"http://h/session?user=ann&pw=p%26ss%20w%C3%A9rd%2B1", {}, true},
        {"http://h/session?pw=p%26ss+w%C3%A9rd%2B1&user=ann", {}, true},
        {"http://h/session?pw=p%26ss%20w%c3%a9rd%2b1", {}, true},
        {"http://h/session;pw=p%26ss%20w%C3%A9rd%2B1", {}, true},
        {"http://h/session?a=1;pw=p%26ss%20w%C3%A9rd%2B1", {}, true},
        {"http://h/session#pw=p%26ss%20w%C3%A9rd%2B1", {}, true},
        {"http://h/session?p%26ss%20w%C3%A9rd%2B1", {}, true},
        {"http://h/users/p%26ss%20w%C3%A9rd%2B1/profile", {}, true},
        {"http://ann:p%26ss%20w%C3%A9rd%2B1@h/", {}, true},
        {"http://h/session?p%26ss%20w%C3%A9rd%2B1=x", {}, true},
        // Written in without encoding: its "&" and "+" stay as they are.
        {"http://h/pixel?v=p&ss%20w%C3%A9rd+1", {}, true},
        {"http://h/pixel?v=p&ss%20w%C3%A9rd+1&t=5", {}, true},
        {"http://h/users/p&ss%20w%C3%A9rd+1/x", {}, true},
        // Only a whole run counts: within a longer value or a shorter one it does not.
        {"http://h/session?pw=p%26ss%20w%C3%A9rd%2B12", {}, false},
        {"http://h/session?pw=xp%26ss%20w%C3%A9rd%2B1", {}, false},
        {"http://h/session?pw=p%26ss%20w%C3%A9rd", {}, false},
        {"http://h/login", {}, false},
        // A windows-1252 page writes "é" as one byte; only known in that page's character set.
        {"http://h/session?pw=p%26ss+w%E9rd%2B1", {}, false},
        {"http://h/session?pw=p%26ss+w%E9rd%2B1", {"windows-1252"}, true},
        {"http://h/pixel?v=p%26ss%20w%E9rd%2B1", {"ISO-8859-1"}, true},
        {"http://h/pixel?v=p%26ss%20w%E9rd%2B1", {"UTF-8"}, false},
        {"http://h/pixel?v=p%26ss%20w%C3%A9rd%2B1", {"windows-1252"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        SecretAddressCheck check;
        EXPECT_FALSE(check.Carries(QString::fromLatin1(c.address))) << "no secret, nothing carried";
        check.Add(kSecret, c.characterSets);
        EXPECT_EQ(check.Carries(QString::fromLatin1(c.address)), c.carries);
    }
}

TEST(SecretAddressCheck, KnowsEverySecretAddedAndNoOther)
{
    SecretAddressCheck check;
    EXPECT_TRUE(check.IsEmpty());
    check.Add(QString());
    EXPECT_TRUE(check.IsEmpty());
    check.Add("first");
    check.Add("second", {"windows-1252"});
    EXPECT_TRUE(check.Contains("first"));
    EXPECT_TRUE(check.Contains("second"));
    EXPECT_FALSE(check.Contains("third"));
    EXPECT_TRUE(check.Carries("http://h/?a=first"));
    EXPECT_TRUE(check.Carries("http://h/?a=second"));
    EXPECT_FALSE(check.Carries("http://h/?a=third"));
}

// A character the page's set lacks goes out as a character reference, as browsers write it.
TEST(AddressCharacterSets, SpellsATextAsAPageInThatSetSendsIt)
{
    struct Case
    {
        const char* characterSet;
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"windows-1252", QString::fromUtf8("\u00e9\u20ac"), "\xe9\x80"},
        {"WINDOWS-1252", QString::fromUtf8("a\u0142b"), "a&#322;b"},
        {"ISO-8859-2", QString::fromUtf8("\u0142"), "\xb3"},
        {"KOI8-R", QString::fromUtf8("\u0436"), "\xd6"},
        {"Shift_JIS", QString::fromUtf8("\u65e5"), "\x93\xfa"},
        {"EUC-JP", QString::fromUtf8("\u65e5"), "\xc6\xfc"},
        {"ISO-2022-JP", QString::fromUtf8("\u65e5a"), "\x1b$BF|\x1b(Ba"},
        {"gb18030", QString::fromUtf8("\u4e2d"), "\xd6\xd0"},
        {"windows-1252", QString::fromUtf8("\U0001F600"), "&#128512;"},
        {"UTF-8", QString::fromUtf8("\u00e9"), "\xc3\xa9"},
        {"UTF-16LE", QString::fromUtf8("\u00e9"), "\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.characterSet);
        const std::optional<QByteArray> bytes =
            EncodeInCharacterSet(c.text, QString::fromLatin1(c.characterSet));
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->toHex(' '), c.bytes.toHex(' '));
    }
    EXPECT_FALSE(EncodeInCharacterSet("x", "no-such-set"));
    EXPECT_FALSE(EncodeInCharacterSet("x", "x-user-defined"));
}

} // namespace
