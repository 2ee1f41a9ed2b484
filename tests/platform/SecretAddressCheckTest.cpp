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
        // Only where it stands on its own: next to a letter or digit it is part of a longer word.
        {"http://h/session?pw=p%26ss%20w%C3%A9rd%2B12", {}, false},
        {"http://h/session?pw=xp%26ss%20w%C3%A9rd%2B1", {}, false},
        {"http://h/session?pw=p%26ss%20w%C3%A9rd", {}, false},
        {"http://h/login", {}, false},
        // A windows-1252 page writes "é" as one byte; known in that page's character set, and as
        // escape() writes it on any page.
        {"http://h/session?pw=p%26ss+w%E9rd%2B1", {}, true},
        {"http://h/session?pw=p%26ss+w%E9rd%2B1", {"windows-1252"}, true},
        {"http://h/pixel?v=p%26ss%20w%E9rd%2B1", {"ISO-8859-1"}, true},
        {"http://h/pixel?v=p%26ss%20w%E9rd%2B1", {"UTF-8"}, true},
        {"http://h/pixel?v=p%26ss%20w%C3%A9rd%2B1", {"windows-1252"}, true},
        // Inside a parameter's value: JSON, a serialized form, a user and password, an address
        // carried in a parameter, each encoded once more as it went into the address.
        {"http://h/api?d=%7B%22v%22%3A%22p%26ss%20w%C3%A9rd%2B1%22%7D", {}, true},
        {"http://h/api?form=user%3Dann%26pw%3Dp%2526ss%2Bw%25C3%25A9rd%252B1", {}, true},
        {"http://h/api?auth=ann%3Ap%26ss%20w%C3%A9rd%2B1", {}, true},
        {"http://h/go?dl=http%3A%2F%2Fh%2Fx%23pw%3Dp%2526ss%2520w%25C3%25A9rd%252B1", {}, true},
        // Encoded three times over is still found; a fourth time is past the bound.
        {"http://h/x?v=p%252526ss%252520w%2525C3%2525A9rd%25252B1", {}, true},
        {"http://h/x?v=p%25252526ss%25252520w%252525C3%252525A9rd%2525252B1", {}, false},
        // A value written into a longer word of another value is still no secret.
        {"http://h/api?d=%7B%22v%22%3A%22p%26ss%20w%C3%A9rd%2B1x%22%7D", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        SecretAddressCheck check;
        EXPECT_FALSE(check.Carries(QString::fromLatin1(c.address))) << "no secret, nothing carried";
        check.Add(kSecret, c.characterSets);
        EXPECT_EQ(check.Carries(QString::fromLatin1(c.address)), c.carries);
    }
}

// A secret that is a word of the site's own addresses: a router whose password is "admin", whose
// log-on page posts to "/admin/session". What the page's addresses held before the secret went in
// does not count; a part they did not hold does.
TEST(SecretAddressCheck, APartThePagesOwnAddressesHeldIsNoSecretLeaving)
{
    struct Case
    {
        const char* secret;
        const char* address;
        bool carries;
    };
    const QStringList pageAddresses{"http://router/login.html?lang=en", "http://router/admin/session",
                                    "http://admin:admin@router/cgi/admin"};
    const Case cases[] = {
        {"admin", "http://router/admin/session", false},
        {"admin", "http://router/admin/", false},
        {"admin", "http://router/admin/users/list", false},
        {"admin", "http://router/cgi/admin?x=1", false},
        {"admin", "http://admin:admin@router/status", false},
        {"admin", "http://router/admin/session?pw=admin", true},
        {"admin", "http://router/admin/session?user=ann&pw=admin", true},
        {"admin", "http://router/admin/session#admin", true},
        {"admin", "http://router/static/admin.js", true},
        {"admin", "http://router/adminx/", false},
        {"admin", "http://ann:admin@router/status", false},
        {"en", "http://router/login.html?lang=en", false},
        {"en", "http://router/login.html?lang=en&x=en", true},
        // Beside a letter or digit it is inside a longer word, in any script.
        {"abc", "http://site/abcdef.js", false},
        {"abc", "http://site/js/abc.js", true},
        {"abc", "http://site/?q=%C3%A9abc", false},
        {"abc", "http://site/?q=%E2%82%ACabc", true},
        {"abc", "http://site/?q=abc-1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.secret) + " in " + c.address);
        SecretAddressCheck check;
        for (const QString& address : pageAddresses)
            check.AddKnownAddress(address);
        check.Add(QString::fromUtf8(c.secret));
        EXPECT_EQ(check.Carries(QString::fromLatin1(c.address)), c.carries);
    }
    // Without the page's addresses every part is new.
    SecretAddressCheck unknown;
    unknown.Add("admin");
    EXPECT_TRUE(unknown.Carries("http://router/admin/session"));
}

// Secrets a script writes into an address without encoding them, and escape()'s spellings.
TEST(SecretAddressCheck, FindsASecretAsAScriptWritesIt)
{
    struct Case
    {
        const char* secret;
        const char* address;
        bool carries;
    };
    const Case cases[] = {
        // "%41" decodes to "A": the secret is only there as written.
        {"Pw%41b", "http://h/pixel?v=Pw%41b", true},
        {"Pw%41b", "http://h/pixel?v=Pw%2541b", true},
        {"Pw%41b", "http://h/pixel?v=PwAb", false},
        {"50%Off!", "http://h/pixel?v=50%Off!", true},
        {"50%Off!", "http://h/pixel?v=50%25Off!", true},
        // escape() writes a code point past U+00FF as "%u" and four digits, and one below it as
        // its single byte, whatever the page's character set.
        {"pr\u20acis", "http://h/pixel?v=pr%u20ACis", true},
        {"pr\u20acis", "http://h/pixel?v=pr%u20acis", true},
        {"caf\u00e9", "http://h/pixel?v=caf%E9", true},
        {"\U0001F600ok", "http://h/pixel?v=%uD83D%uDE00ok", true},
        {"\U0001F600ok", "http://h/pixel?v=%F0%9F%98%80ok", true},
        {"pr\u20acis", "http://h/pixel?v=pr%u20ADis", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        SecretAddressCheck check;
        check.Add(QString::fromUtf8(c.secret));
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
