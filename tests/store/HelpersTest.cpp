/*
 * Exercises the free string, path and key helpers with table-driven gtest cases. Each parameter
 * struct holds an input and its expected output, a TEST_P runs the helper once per row, and a
 * PrintTo overload names each row readably in failure reports. Single-case tests cover
 * locale-dependent sorting, case-insensitive comparison checked against Qt's own, and the
 * conversion of raw byte arrays to text. Several tests preset an output to a stale value so they
 * can see that the helper overwrites or clears it.
 */
#include "store/Helpers.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

struct UrlCase
{
    const char* text;
    bool isUrl;
};

// gtest calls this instead of dumping the struct's bytes, so a failing row is reported by its
// input text.
void PrintTo(const UrlCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class IsUrlTest : public testing::TestWithParam<UrlCase>
{
};

// IsURL matches these rows by plain substring, ignoring case. "mailto:someone" and "http:/x",
// which has one slash, do not count.
TEST_P(IsUrlTest, DecidesWebAddress)
{
    EXPECT_EQ(IsURL(QString::fromUtf8(GetParam().text)), GetParam().isUrl) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, IsUrlTest,
                         testing::Values(UrlCase{"http://example", true},
                                         UrlCase{"https://intranet/login", true},
                                         UrlCase{"ftp://files", true}, UrlCase{"javascript://x", true},
                                         UrlCase{"wia://scanner", true}, UrlCase{"example.com", true},
                                         UrlCase{"shop.museum", true}, UrlCase{"bank.co.uk/login", true},
                                         UrlCase{"www", true},
                                         // Plain substring test: endings and "www" match anywhere.
                                         UrlCase{"C:\\Tools\\setup.dev", true}, UrlCase{"mywww", true},
                                         UrlCase{"/home/me/settings.ini", true},
                                         // Letter case does not matter.
                                         UrlCase{"HTTP://X", true}, UrlCase{"WWW.X", true},
                                         UrlCase{"Example.COM", true}, UrlCase{"Ftps://Host", true},
                                         // Not web addresses.
                                         UrlCase{"notepad.exe", false}, UrlCase{"/usr/bin/gedit", false},
                                         UrlCase{"", false}, UrlCase{"mailto:someone", false},
                                         UrlCase{"http:/x", false}, UrlCase{"report.docx", false}));

struct TokenCase
{
    const char* input;
    const char* delims;
    const char* token;
    const char* rest;
};

void PrintTo(const TokenCase& c, std::ostream* os)
{
    *os << '"' << c.input << "\" at \"" << c.delims << '"';
}

class NextTokenTest : public testing::TestWithParam<TokenCase>
{
};

// NextToken cuts at the first character of s that is any delimiter. The token is what comes before
// it, s keeps what follows, and the delimiter itself is dropped. Without a delimiter, the whole
// string becomes the token and s becomes empty. Input characters are upper-cased before the
// comparison, so delimiter "A" cuts "xaby" into "x" and "by", while "a" never matches.
TEST_P(NextTokenTest, CutsFirstToken)
{
    QString s = QString::fromUtf8(GetParam().input);
    // Preset so the test proves that NextToken overwrites the token, even when the new token is
    // empty.
    QString token = QStringLiteral("stale");
    NextToken(s, QString::fromUtf8(GetParam().delims), token);
    EXPECT_EQ(token, QString::fromUtf8(GetParam().token));
    EXPECT_EQ(s, QString::fromUtf8(GetParam().rest));
}

INSTANTIATE_TEST_SUITE_P(Cases, NextTokenTest,
                         testing::Values(TokenCase{"a|b|", "|", "a", "b|"}, TokenCase{"abc", "|", "abc", ""},
                                         TokenCase{"", "|", "", ""}, TokenCase{"|x", "|", "", "x"},
                                         TokenCase{"user=joe|pass=x", "|=", "user", "joe|pass=x"},
                                         TokenCase{"one, two", ",", "one", " two"},
                                         // Characters are compared in their ASCII upper-case form.
                                         TokenCase{"xaby", "A", "x", "by"},
                                         TokenCase{"xaby", "a", "xaby", ""}));

// StrContains is case-sensitive, and an empty substring or an empty string both give false.
TEST(StrContainsTest, ExactCaseAndEmptySub)
{
    EXPECT_TRUE(StrContains(QStringLiteral("password"), QStringLiteral("word")));
    EXPECT_FALSE(StrContains(QStringLiteral("password"), QStringLiteral("WORD")));
    EXPECT_FALSE(StrContains(QStringLiteral("password"), QString()));
    EXPECT_FALSE(StrContains(QString(), QStringLiteral("a")));
}

struct LineCase
{
    const char* text;
    const char* line;
    bool found;
};

// The text is percent-encoded so that its line breaks show as %0D and %0A in the row's name.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << '"' << QString::fromUtf8(c.line).toStdString() << "\" in \""
        << QString::fromUtf8(c.text).toUtf8().toPercentEncoding().toStdString() << '"';
}

class HasLineTest : public testing::TestWithParam<LineCase>
{
};

// HasLine splits at CR LF, a lone LF or a lone CR, and needs an exact, case-sensitive match of a
// whole line. It does no trimming, so "a " does not match "a". An empty line is found only between
// two breaks, as in "a\n\nb"; a trailing break or empty text yields no empty line.
TEST_P(HasLineTest, FindsWholeLine)
{
    EXPECT_EQ(HasLine(QString::fromUtf8(GetParam().text), QString::fromUtf8(GetParam().line)),
              GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Cases, HasLineTest,
                         testing::Values(LineCase{"a\r\nb", "b", true}, LineCase{"a\r\nb", "B", false},
                                         LineCase{"a\r\nb", "a", true}, LineCase{"a\nb", "b", true},
                                         LineCase{"a\rb", "b", true}, LineCase{"ab", "a", false},
                                         LineCase{"a\r\nb", "a\r\nb", false}, LineCase{"a\n\nb", "", true},
                                         LineCase{"a\n", "", false}, LineCase{"", "", false},
                                         LineCase{"a \nb", "a", false}));

struct KeywordCase
{
    const char* input;
    const char* sorted;
};

void PrintTo(const KeywordCase& c, std::ostream* os)
{
    *os << '"' << c.input << '"';
}

class SortKeywordsTest : public testing::TestWithParam<KeywordCase>
{
};

// SortKeywords splits at commas, trims white space and control characters from each piece, and
// drops empty pieces while keeping duplicates. It then sorts ignoring case and joins with " , ".
// Spaces inside a piece stay, so "a b, a" gives "a , a b".
TEST_P(SortKeywordsTest, SortsAndJoins)
{
    QString s = QString::fromUtf8(GetParam().input);
    SortKeywords(s);
    EXPECT_EQ(s, QString::fromUtf8(GetParam().sorted));
}

INSTANTIATE_TEST_SUITE_P(Cases, SortKeywordsTest,
                         testing::Values(KeywordCase{"", ""}, KeywordCase{",,,", ""},
                                         KeywordCase{" , \t, ", ""}, KeywordCase{"mail", "mail"},
                                         KeywordCase{"c,b,a", "a , b , c"},
                                         KeywordCase{"Zebra, apple ,Mango", "apple , Mango , Zebra"},
                                         KeywordCase{"b,b,a", "a , b , b"},
                                         KeywordCase{"\tx\x01 ,\r\n y\x7f", "x , y"},
                                         KeywordCase{"a b, a", "a , a b"}));

TEST(SortKeywordsTest, KeepsBothPiecesThatDifferOnlyInCase)
{
    // "A" and "a" compare equal ignoring case, so either order passes. Both must survive, and the
    // empty piece must go.
    QString s = QStringLiteral(" b , , A , a ");
    SortKeywords(s);
    EXPECT_TRUE(s == QStringLiteral("A , a , b") || s == QStringLiteral("a , A , b")) << s.toStdString();
}

TEST(SortKeywordsTest, FollowsTheUsersLocale)
{
    // In code-point order "é" (U+00E9) would follow every ASCII letter.
    const QLocale previous;
    // The default locale is switched so the sort uses French collation, where "étage" falls
    // between "abri" and "Fenêtre". It is restored before the assertion, so a failure cannot leak
    // it into later tests.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QString s = QString::fromUtf8("zoo, étage, Fenêtre, abri");
    SortKeywords(s);
    QLocale::setDefault(previous);
    EXPECT_EQ(s, QString::fromUtf8("abri , étage , Fenêtre , zoo"));
}

TEST(CompareIgnoringCaseTest, OrdersEveryPairAsQtsOwnComparisonDoes)
{
    // ASCII letters around the punctuation between the two cases, accented and other scripts'
    // letters, characters whose folding is not their lower case, surrogate pairs with and without
    // case, lone surrogates and prefixes of one another.
    const QString texts[] = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("a"),
        QStringLiteral("A"),
        QStringLiteral("ab"),
        QStringLiteral("aB"),
        QStringLiteral("Z"),
        QStringLiteral("["),
        QStringLiteral("_"),
        QStringLiteral("`"),
        QStringLiteral("{"),
        QStringLiteral("Site number 10 \u2014 Online"),
        QStringLiteral("site NUMBER 9 \u2014 online"),
        QStringLiteral("Caf\u00e9"),
        QStringLiteral("CAF\u00c9"),
        QStringLiteral("cafe"),
        QStringLiteral("\u00df"),
        QStringLiteral("\u1e9e"),
        QStringLiteral("ss"),
        QStringLiteral("\u03a3"),
        QStringLiteral("\u03c3"),
        QStringLiteral("\u03c2"),
        QStringLiteral("\u0130"),
        QStringLiteral("i"),
        QStringLiteral("\u0131"),
        QStringLiteral("\u212a"),
        QStringLiteral("k"),
        QStringLiteral("\u00b5"),
        QStringLiteral("\u03bc"),
        QStringLiteral("\U00010400"),
        QStringLiteral("\U00010428"),
        QStringLiteral("x\U00010400y"),
        QStringLiteral("X\U00010428Y"),
        QStringLiteral("\U0001F600"),
        QString(QChar(0xD801)),
        QString(QChar(0xDC00)),
        QString(QChar(0xDC28)) + QChar(0xD801),
        QStringLiteral("\uffff"),
        QStringLiteral("\u0080"),
    };
    // Only the sign is compared, because the two functions may return different magnitudes; for
    // example, -7 gives 0 - 1 = -1.
    const auto sign = [](int n) { return (n > 0) - (n < 0); };
    // Every ordered pair is checked, including each text with itself, so both argument orders and
    // equality are covered.
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            EXPECT_EQ(sign(CompareIgnoringCase(a, b)), sign(QString::compare(a, b, Qt::CaseInsensitive)))
                << a.toStdString() << " | " << b.toStdString();
        }
    }
}

// A "/" is appended only when the path does not already end in one, and an empty path stays empty
// rather than becoming "/".
TEST(AddBackslashTest, AddsSeparatorOnlyWhereMissing)
{
    EXPECT_EQ(AddBackslash(QStringLiteral("/home/me")), QStringLiteral("/home/me/"));
    EXPECT_EQ(AddBackslash(QStringLiteral("/home/me/")), QStringLiteral("/home/me/"));
    EXPECT_EQ(AddBackslash(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(AddBackslash(QString()), QString());
}

struct NameCase
{
    const char* fileName;
    const char* name;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << '"' << c.fileName << '"';
}

class ExtractNameNoExtTest : public testing::TestWithParam<NameCase>
{
};

// Both "\" and "/" end the folder part, as does the ":" in "C:name". Only the last extension is
// dropped, so "archive.2009.qvkx" keeps ".2009", and a dot in a folder name is ignored. A name
// whose only dot is its first character, such as ".hidden", leaves an empty result.
TEST_P(ExtractNameNoExtTest, DropsFolderAndLastExtension)
{
    EXPECT_EQ(ExtractNameNoExt(QString::fromUtf8(GetParam().fileName)), QString::fromUtf8(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtractNameNoExtTest,
                         testing::Values(NameCase{"D:\\x\\archive.2009.qvkx", "archive.2009"},
                                         NameCase{"/home/me/archive.2009.qvkx", "archive.2009"},
                                         NameCase{"C:name", "name"}, NameCase{".hidden", ""},
                                         NameCase{"/home/me/.hidden", ""}, NameCase{"plain", "plain"},
                                         NameCase{"/a.b/plain", "plain"}, NameCase{"dir/", ""},
                                         NameCase{"mixed\\dir/file.txt", "file"}, NameCase{"", ""}));

struct HotKeyCase
{
    QKeyCombination shortCut;
    Qt::Key key;
    int modifiers;
};

// Prints the combined key-and-modifier value in hex to name the row.
void PrintTo(const HotKeyCase& c, std::ostream* os)
{
    *os << "combination 0x" << std::hex << c.shortCut.toCombined();
}

class ShortCutToHotKeyTest : public testing::TestWithParam<HotKeyCase>
{
};

// ShortCutToHotKey strips the modifiers from the combination to give the key, and packs them as
// Alt 1, Control 2 and Shift 4, so Control+Shift gives 6. Meta has no bit and is left out. Both
// outputs are preset to values no row expects, so each row proves that both are written.
TEST_P(ShortCutToHotKeyTest, SplitsKeyAndModifiers)
{
    Qt::Key key = Qt::Key_unknown;
    int modifiers = -1;
    ShortCutToHotKey(GetParam().shortCut, key, modifiers);
    EXPECT_EQ(key, GetParam().key);
    EXPECT_EQ(modifiers, GetParam().modifiers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortCutToHotKeyTest,
    testing::Values(
        HotKeyCase{QKeyCombination(Qt::Key_F9), Qt::Key_F9, 0},
        HotKeyCase{QKeyCombination(Qt::ShiftModifier, Qt::Key_A), Qt::Key_A, 4},
        HotKeyCase{QKeyCombination(Qt::AltModifier, Qt::Key_A), Qt::Key_A, 1},
        HotKeyCase{QKeyCombination(Qt::ControlModifier, Qt::Key_Q), Qt::Key_Q, 2},
        HotKeyCase{QKeyCombination(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Z),
                   Qt::Key_Z, 7},
        HotKeyCase{QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F12), Qt::Key_F12, 6},
        // Modifiers without a stored bit are left out.
        HotKeyCase{QKeyCombination(Qt::MetaModifier | Qt::AltModifier, Qt::Key_K), Qt::Key_K, 1}));

TEST(VariantToTextTest, BytesBecomeOneCharacterEach)
{
    // Not valid UTF-8: a decoding conversion would lose or merge these bytes.
    const QByteArray bytes("a=1&b=\xe9\xff\x00z", 10);
    QString s;
    // VariantToText maps each byte to the character with the same code, including the embedded
    // NUL.
    VariantToText(QVariant(bytes), s);
    // The length given when the array was built keeps the NUL and the "z" after it, so all ten
    // bytes must come through as ten characters.
    ASSERT_EQ(s.size(), 10);
    EXPECT_EQ(s.left(6), QStringLiteral("a=1&b="));
    EXPECT_EQ(s.at(6).unicode(), 0xE9);
    EXPECT_EQ(s.at(7).unicode(), 0xFF);
    EXPECT_EQ(s.at(8).unicode(), 0x00);
    EXPECT_EQ(s.at(9), QLatin1Char('z'));
}

TEST(VariantToTextTest, OtherValuesUseTheirTextForm)
{
    QString s = QStringLiteral("stale");
    // A null variant and an empty byte array both clear the stale text. Strings pass through
    // unchanged, line breaks included, and numbers use their text form.
    VariantToText(QVariant(), s);
    EXPECT_TRUE(s.isEmpty());

    s = QStringLiteral("stale");
    VariantToText(QVariant(QByteArray()), s);
    EXPECT_TRUE(s.isEmpty());

    VariantToText(QVariant(QStringLiteral("Content-Type: text/plain\r\n")), s);
    EXPECT_EQ(s, QStringLiteral("Content-Type: text/plain\r\n"));

    VariantToText(QVariant(42), s);
    EXPECT_EQ(s, QStringLiteral("42"));
}

TEST(GetWindowsVersionTest, CountsAsModernSystem)
{
    EXPECT_EQ(GetWindowsVersion(), 14);
}

} // namespace
