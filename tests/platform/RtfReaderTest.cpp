/*
 * Exercises RtfReader::Read, which parses an RTF byte string into a QTextDocument and returns
 * false, leaving the document empty, when the input does not open with {\rtf1. Tests feed a whole
 * Windows note, small bodies wrapped in {\rtf1 ...}, damaged and extreme input, and random bytes.
 * They compare paragraph texts from blockTexts, and character formats from formatAt, against
 * expected values. Read replaces whatever the document held, so several tests reuse one document
 * across calls.
 */
#include "platform/RtfReader.h"

#include "support/QtPrinters.h"
#include "support/TestApplication.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <random>
#include <string>

namespace {

// gtest takes ownership of the environment and runs its SetUp before the first test; assigning the
// result at namespace scope makes the registration happen during static initialisation.
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new testsupport::ApplicationEnvironment);

// One string per block, empty blocks included, so a missing or extra empty paragraph shows in the
// comparison.
QStringList blockTexts(const QTextDocument& document)
{
    QStringList texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        texts.append(block.text());
    return texts;
}

QTextBlock blockAt(const QTextDocument& document, int index)
{
    return document.findBlockByNumber(index);
}

// The format of the character at offset in the given paragraph.
QTextCharFormat formatAt(QTextDocument& document, int blockIndex, int offset)
{
    QTextCursor cursor(&document);
    // The +1 puts the cursor after the wanted character, because QTextCursor::charFormat reports
    // the format of the character just before the position.
    cursor.setPosition(blockAt(document, blockIndex).position() + offset + 1);
    return cursor.charFormat();
}

QString firstFamily(const QTextCharFormat& format)
{
    // FontFamilies holds a list; value(0) gives an empty string when no family was set, instead of
    // failing.
    return format.property(QTextFormat::FontFamilies).toStringList().value(0);
}

QStringList readBlocks(const QByteArray& rtf)
{
    QTextDocument document;
    // A non-fatal check, so the block texts are still returned and compared when Read fails.
    EXPECT_TRUE(RtfReader::Read(rtf, document)) << rtf.constData();
    return blockTexts(document);
}

// A note as a Windows rich-text editor writes it: code page 1252, a generator group, a Cyrillic
// font whose \'xx bytes are Windows-1251, a euro sign outside that font as \u.
const char kWindowsNote[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033"
    "{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}{\\f1\\fswiss\\fcharset204 Arial CYR;}"
    "{\\f2\\froman{\\*\\panose 02020603050405020304}Times New Roman;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red255\\green255\\blue0;}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Caf\\'e9 \\u8364?5\\par\r\n"
    "\\b Bold\\b0 , \\i italic\\i0 , \\ul under\\ulnone , \\cf1 red\\cf0 , {\\highlight3 marked}.\\par\r\n"
    "\\pard\\qc\\f1\\fs28\\lang1049\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\f0\\fs22\\lang9\\par\r\n"
    "\\pard\\qr\\li720\\ri360\\fi-360\\sb120\\sa240\\f2 Tab\\tab here\\line next\\par\r\n"
    "\\pard\\qj\\par\r\n"
    "}\r\n";

TEST(RtfReader, WindowsEditorNoteGivesTextAndAttributes)
{
    QTextDocument document;
    ASSERT_TRUE(RtfReader::Read(kWindowsNote, document));

    // \line stays inside its paragraph as U+2028 and \tab becomes a tab, while the closing
    // \pard\qj\par yields an empty fifth block that still carries its alignment.
    const QStringList expected = {QString::fromUtf8("Café €5"), "Bold, italic, under, red, marked.",
                                  QString::fromUtf8("Привет"), QString::fromUtf8("Tab\there\u2028next"), ""};
    EXPECT_EQ(blockTexts(document), expected);

    const QTextCharFormat cafe = formatAt(document, 0, 0);
    EXPECT_EQ(firstFamily(cafe), "Calibri");
    // \fs counts half-points, so \fs22 gives 11 points here and \fs28 gives 14 for the Cyrillic
    // line.
    EXPECT_DOUBLE_EQ(cafe.fontPointSize(), 11.0);
    EXPECT_EQ(cafe.fontWeight(), QFont::Normal);

    EXPECT_EQ(formatAt(document, 1, 0).fontWeight(), QFont::Bold);                  // "Bold"
    EXPECT_EQ(formatAt(document, 1, 4).fontWeight(), QFont::Normal);                // ","
    EXPECT_TRUE(formatAt(document, 1, 6).fontItalic());                             // "italic"
    EXPECT_FALSE(formatAt(document, 1, 12).fontItalic());                           // ","
    EXPECT_TRUE(formatAt(document, 1, 14).fontUnderline());                         // "under"
    EXPECT_FALSE(formatAt(document, 1, 19).fontUnderline());                        // ","
    EXPECT_EQ(formatAt(document, 1, 21).foreground().color(), QColor(255, 0, 0));   // "red"
    EXPECT_EQ(formatAt(document, 1, 24).foreground().style(), Qt::NoBrush);         // ","
    EXPECT_EQ(formatAt(document, 1, 26).background().color(), QColor(255, 255, 0)); // "marked"
    EXPECT_EQ(formatAt(document, 1, 32).background().style(), Qt::NoBrush);         // "."

    const QTextCharFormat cyrillic = formatAt(document, 2, 0);
    EXPECT_EQ(firstFamily(cyrillic), "Arial CYR");
    EXPECT_DOUBLE_EQ(cyrillic.fontPointSize(), 14.0);
    // Only the horizontal bits are compared, since the alignment value can also carry vertical
    // flags.
    EXPECT_EQ(blockAt(document, 2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    EXPECT_EQ(firstFamily(formatAt(document, 3, 0)), "Times New Roman");
    const QTextBlockFormat indented = blockAt(document, 3).blockFormat();
    EXPECT_EQ(indented.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_DOUBLE_EQ(indented.leftMargin(), 48.0); // 720 twips at 96 dots per inch
    // Twips divided by 15 give pixels at 96 dots per inch: \ri360 gives 24, \fi-360 gives -24,
    // \sb120 gives 8 and \sa240 gives 16.
    EXPECT_DOUBLE_EQ(indented.rightMargin(), 24.0);
    EXPECT_DOUBLE_EQ(indented.textIndent(), -24.0);
    EXPECT_DOUBLE_EQ(indented.topMargin(), 8.0);
    EXPECT_DOUBLE_EQ(indented.bottomMargin(), 16.0);

    EXPECT_EQ(blockAt(document, 4).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
}

TEST(RtfReader, InputThatIsNotRtfLeavesTheDocumentEmpty)
{
    // None of these opens exactly with lower-case {\rtf, so Read must fail and must also clear the
    // earlier text.
    for (const QByteArray& input : {QByteArray(), QByteArray("plain text"), QByteArray("{\\rt"),
                                    QByteArray("rtf1 {\\rtf1 x}"), QByteArray("{\\RTF1 x}")}) {
        QTextDocument document;
        document.setPlainText("previous note");
        EXPECT_FALSE(RtfReader::Read(input, document)) << input.constData();
        EXPECT_TRUE(document.isEmpty()) << input.constData();
    }
    QTextDocument document;
    // Whitespace before the opening brace is accepted.
    EXPECT_TRUE(RtfReader::Read("\r\n {\\rtf1 x}", document));
    EXPECT_EQ(document.toRawText(), "x");
}

TEST(RtfReader, ReadingReplacesThePreviousContent)
{
    QTextDocument document;
    document.setPlainText("old\nlines");
    ASSERT_TRUE(RtfReader::Read("{\\rtf1 new}", document));
    EXPECT_EQ(blockTexts(document), QStringList{"new"});
}

struct ParagraphCase
{
    const char* body;
    QStringList blocks;
};

TEST(RtfReader, ParagraphsBreaksAndTheClosingPar)
{
    // A final \par adds no empty block after it, so "A\par" gives one block and "A\par\par" gives
    // two. \sect, \page and a backslash before a line end also end a paragraph, while bare CR and
    // LF in the text are dropped.
    const ParagraphCase cases[] = {
        {"", {""}},
        {"A", {"A"}},
        {"A\\par", {"A"}},
        {"A\\par B", {"A", "B"}},
        {"A\\par\\par", {"A", ""}},
        {"A\\par\\par B\\par", {"A", "", "B"}},
        {"\\par", {""}},
        {"\\par\\par", {"", ""}},
        {"A\\line B", {QString::fromUtf8("A\u2028B")}},
        {"A\\tab B", {"A\tB"}},
        {"A\\\r\nB", {"A", "B"}},
        {"A\r\nB\rC\nD", {"ABCD"}},
        {"One\\sect Two\\page Three", {"One", "Two", "Three"}},
        {"A\\par {\\b\\par}", {"A", ""}},
        {"\\pard\\plain A \\par\\pard\\plain}", {"A "}},
    };
    for (const ParagraphCase& c : cases)
        EXPECT_EQ(readBlocks(QByteArray("{\\rtf1 ") + c.body + "}"), c.blocks) << c.body;
}

struct TextCase
{
    const char* body;
    const char* utf8;
};

TEST(RtfReader, EscapesUnicodeAndFallbackText)
{
    const TextCase cases[] = {
        {"\\{\\}\\\\", "{}\\"},
        {"\\'e9\\'80\\'9f\\'a0", "é€Ÿ\u00a0"},
        {"\\'81\\'8d", "\u0081\u008d"},
        {"\\u8364?5", "€5"},
        {"\\u8364 ?5", "€5"},
        {"\\u1044\\'3f!", "Д!"},
        {"\\uc2\\u8364\\'80\\'80x", "€x"},
        {"\\uc0\\u8364 x", "€x"},
        {"\\uc2\\u8364 ??x", "€x"},
        {"{\\uc3\\u8364}ab", "€ab"},
        {"{\\uc2 x}\\u1044?y", "xДy"},
        {"\\u-10179?\\u-8704?", "😀"},
        {"\\u128512?", "😀"},
        {"\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote", "—–•‘’“”"},
        {"a\\~b\\_c", "a\u00a0b\u2011c"},
        {"a\\u65532?\\u-560?\\u-559?b", "ab"},
        {"\\'4", ""},
        {"\\'zz1", "zz1"},
    };
    for (const TextCase& c : cases) {
        QTextDocument document;
        ASSERT_TRUE(RtfReader::Read(QByteArray("{\\rtf1\\ansi ") + c.body + "}", document));
        EXPECT_EQ(document.toRawText(), QString::fromUtf8(c.utf8)) << c.body;
    }
}

TEST(RtfReader, CodePagesFollowFontCharsetsAndTheDocumentDefault)
{
    // The current font's \fcharset picks the code page for \'xx and for raw bytes above 0x7F. In
    // the first case, charset 0 decodes é even though \ansicpg1251 is set, while charset 1 and the
    // missing \f7 both use 1251.
    const TextCase cases[] = {
        // \fcharset1 and fonts missing from the table take \ansicpg.
        {"{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset1 Arial;}{\\f1\\fcharset0 Times;}}"
         "\\'cf\\f1\\'e9\\f7\\'cf}",
         "ПéП"},
        {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset161 G;}{\\f2\\fcharset238 C;}}"
         "\\f1\\'e1\\f2\\'e8\\f0\\'e8}",
         "αčè"},
        // A double-byte character written as two \'xx.
        {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\'82\\'a0\\'82\\'a2}", "あい"},
        // Font table in the old form without groups; raw bytes above 0x7F as well as \'xx.
        {"{\\rtf1\\ansi\\deff1{\\fonttbl\\f0\\fcharset0 A;\\f1\\fcharset204 B;}\\'c0\xc1}", "АБ"},
        {"{\\rtf1\\mac \\'8e}", "é"},
    };
    for (const TextCase& c : cases) {
        QTextDocument document;
        ASSERT_TRUE(RtfReader::Read(c.body, document));
        // Paragraph separators are removed so that only the decoded characters are compared.
        EXPECT_EQ(document.toRawText().remove(QChar::ParagraphSeparator), QString::fromUtf8(c.utf8))
            << c.body;
    }
}

TEST(RtfReader, GroupsRestoreTheCharacterState)
{
    QTextDocument document;
    ASSERT_TRUE(RtfReader::Read("{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}"
                                "a{\\b b{\\i\\cf1\\fs40 c}d}e\\b f\\plain g}",
                                document));
    ASSERT_EQ(document.toRawText(), "abcdefg");
    struct Expected
    {
        int offset;
        bool bold;
        bool italic;
        bool blue;
        double points;
    };
    // A size of 0 stands for no point size property; \fs40 gives 20 points and ends with its
    // group. After the groups, \b makes f bold and \plain resets g.
    const Expected expected[] = {{0, false, false, false, 0}, {1, true, false, false, 0},
                                 {2, true, true, true, 20},   {3, true, false, false, 0},
                                 {4, false, false, false, 0}, {5, true, false, false, 0},
                                 {6, false, false, false, 0}};
    for (const Expected& e : expected) {
        const QTextCharFormat format = formatAt(document, 0, e.offset);
        EXPECT_EQ(format.fontWeight() == QFont::Bold, e.bold) << e.offset;
        EXPECT_EQ(format.fontItalic(), e.italic) << e.offset;
        EXPECT_EQ(format.foreground().style() != Qt::NoBrush && format.foreground().color() == Qt::blue,
                  e.blue)
            << e.offset;
        EXPECT_DOUBLE_EQ(format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : 0,
                         e.points)
            << e.offset;
    }
}

TEST(RtfReader, ColourTableAutomaticEntriesAndBadIndexes)
{
    QTextDocument document;
    // Entries end at semicolons: index 0 has values and so is a colour, index 1 is empty and means
    // automatic, index 2 is grey. \cf9 past the end and \cf-1 give no brush and do not stop the
    // read.
    ASSERT_TRUE(RtfReader::Read("{\\rtf1{\\colortbl\\red1\\green2\\blue3;;\\red9\\green9\\blue9;}"
                                "\\cf0 a\\cf1 b\\cf2 c\\cf9 d\\cf-1 e}",
                                document));
    ASSERT_EQ(document.toRawText(), "abcde");
    EXPECT_EQ(formatAt(document, 0, 0).foreground().color(),
              QColor(1, 2, 3)); // a first entry with values is a colour
    EXPECT_EQ(formatAt(document, 0, 1).foreground().style(), Qt::NoBrush); // empty entry: automatic
    EXPECT_EQ(formatAt(document, 0, 2).foreground().color(), QColor(9, 9, 9));
    EXPECT_EQ(formatAt(document, 0, 3).foreground().style(), Qt::NoBrush);
    EXPECT_EQ(formatAt(document, 0, 4).foreground().style(), Qt::NoBrush);
}

TEST(RtfReader, UnderlineStylesAndToggleParameters)
{
    QTextDocument document;
    ASSERT_TRUE(
        RtfReader::Read("{\\rtf1 \\uldb a\\ul0 b\\ulw c\\ulnone d\\ulc1 e\\b1 f\\b0 g\\i2 h}", document));
    ASSERT_EQ(document.toRawText(), "abcdefgh");
    const bool underlined[] = {true, false, true, false, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(formatAt(document, 0, i).fontUnderline(), underlined[i]) << i;
    EXPECT_EQ(formatAt(document, 0, 5).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(document, 0, 6).fontWeight(), QFont::Normal);
    EXPECT_TRUE(formatAt(document, 0, 7).fontItalic());
}

TEST(RtfReader, DestinationsAndUnknownWordsAreSkipped)
{
    // Destination groups and \* groups are dropped with everything nested in them, while a field's
    // \fldrslt text is kept. Unknown words are skipped with their parameter and delimiter. \binN
    // skips the next N raw bytes, so the braces inside {{}x and the }}} after \bin3 do not count
    // toward nesting.
    const char rtf[] =
        "{\\rtf1{\\*\\generator Msftedit 5.41;}{\\info{\\title T}{\\author W}}"
        "{\\stylesheet{\\s0 Normal;}}\\foo123 \\unknownword A{\\*\\unknown {nested} junk}B"
        "{\\pict\\pngblip 89504e47}C{\\header H}{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt D}}"
        "{\\pict\\bin4 {{}x}E{\\*\\p\\bin3 }}}}F}";
    QTextDocument document;
    ASSERT_TRUE(RtfReader::Read(rtf, document));
    EXPECT_EQ(document.toRawText(), "ABCDEF");
}

TEST(RtfReader, DamagedInputKeepsTheTextReadSoFar)
{
    const TextCase cases[] = {
        {"{\\rtf1 Hello \\b World", "Hello World"},
        {"{\\rtf1 Hello {\\i World", "Hello World"},
        {"{\\rtf1 A}}} B", "A"},
        {"{\\rtf1 A}{\\rtf1 B}", "A"},
        {"{\\rtf1 A\\'e", "A"},
        {"{\\rtf1 A\\", "A"},
        {"{\\rtf1 A\\u", "A"},
        {"{\\rtf1 A\\u8364", "A€"},
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}", ""},
        {"{\\rtf1 A\\bin999999999 B}", "A"},
    };
    for (const TextCase& c : cases) {
        QTextDocument document;
        EXPECT_TRUE(RtfReader::Read(c.body, document)) << c.body;
        EXPECT_EQ(document.toRawText(), QString::fromUtf8(c.utf8)) << c.body;
    }
}

TEST(RtfReader, ExtremeValuesAndNestingAreBounded)
{
    // 100000 nested groups must be handled without running out of stack, and the bold set inside
    // them is gone once they close.
    const int depth = 100000;
    QByteArray deep = "{\\rtf1 ";
    deep += QByteArray(depth, '{') + "\\b x" + QByteArray(depth, '}') + "y}";
    QTextDocument document;
    ASSERT_TRUE(RtfReader::Read(deep, document));
    EXPECT_EQ(document.toRawText(), "xy");
    EXPECT_EQ(formatAt(document, 0, 1).fontWeight(), QFont::Normal);

    const QByteArray longWord = "{\\rtf1 \\" + QByteArray(100000, 'a') + " z}";
    // The same document is reused, which also shows that Read replaces the deep document's text;
    // the 100000-letter control word is skipped whole.
    ASSERT_TRUE(RtfReader::Read(longWord, document));
    EXPECT_EQ(document.toRawText(), "z");

    ASSERT_TRUE(RtfReader::Read("{\\rtf1\\fs99999999999999999999 \\li-99999999999999999 \\uc999999999 "
                                "\\u99999999999999999999 ab\\u-99999999999999 cd}",
                                document));
    // Overflowing parameters stay within bounds: the size is at most 1638 points, and the left
    // margin is no lower than -31680 twips divided by 15.
    EXPECT_LE(formatAt(document, 0, 0).fontPointSize(), 1638.0);
    EXPECT_GE(document.begin().blockFormat().leftMargin(), -31680 / 15.0);
}

// How long this takes is bench_rtf's measure (it once took minutes); here every run must come out
// as its own stretch of text in the one paragraph.
TEST(RtfReader, ManyFormatRunsInOneParagraphAreEachKept)
{
    // Each pair adds a bold a and a plain b, so 50000 pairs give 100000 characters, and
    // characterCount adds one for the block's end.
    constexpr int pairs = 50000;
    QByteArray rtf = "{\\rtf1 ";
    for (int i = 0; i < pairs; ++i)
        rtf += "\\b a\\b0 b";
    QTextDocument document;
    ASSERT_TRUE(RtfReader::Read(rtf + "}", document));
    EXPECT_EQ(document.characterCount(), 2 * pairs + 1);
    ASSERT_EQ(document.blockCount(), 1);

    int fragments = 0;
    bool alternate = true;
    // Neighbouring text with the same format shares a fragment, so exactly 2 * pairs fragments
    // means every run was kept apart. alternate stays true only while even fragments are a bold a
    // and odd ones a plain b.
    for (QTextBlock::iterator it = document.begin().begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const bool bold = fragment.charFormat().fontWeight() == QFont::Bold;
        alternate = alternate && fragment.text() == QString(bold ? "a" : "b") && bold == (fragments % 2 == 0);
        ++fragments;
    }
    EXPECT_EQ(fragments, 2 * pairs);
    EXPECT_TRUE(alternate) << "bold a and plain b take turns";
}

TEST(RtfReader, AnyByteStringIsReadWithoutCrashOrHang)
{
    QTextDocument document;
    const QByteArray note = kWindowsNote;
    // Every prefix of the note, from the empty one up, is read into the same document; the last
    // read is the whole note, so its first paragraph must be there afterwards.
    for (int length = 0; length <= note.size(); ++length)
        RtfReader::Read(note.left(length), document);
    EXPECT_EQ(blockTexts(document).value(0), QString::fromUtf8("Café €5"));

    // A fixed seed makes every run try the same inputs, so a failure repeats.
    std::mt19937 random(20240229);
    const QList<QByteArray> pieces = {"{",         "}",
                                      "\\",        "\\'",
                                      "\\'e9",     "\\u",
                                      "-",         "\\uc",
                                      "\\bin",     "5",
                                      "65535",     "\\par",
                                      "\\line",    "\\b",
                                      "\\f",       "\\fs",
                                      "\\cf",      "\\*",
                                      "\\fonttbl", "\\colortbl",
                                      ";",         "\\red",
                                      "\\pict",    "\\pard",
                                      "\\qc",      " ",
                                      "a",         "\xff",
                                      "\x82",      "\r\n",
                                      "\\plain",   "\\fcharset128",
                                      "\\li",      "\\ansicpg932",
                                      "\\deff"};
    for (int round = 0; round < 3000; ++round) {
        QByteArray input = "{\\rtf1";
        const int count = std::uniform_int_distribution<int>(0, 80)(random);
        for (int i = 0; i < count; ++i) {
            // About one piece in four is a single random byte; the rest come from the list of RTF
            // fragments above.
            if (random() % 4 == 0)
                input += static_cast<char>(random() % 256);
            else
                input += pieces.at(static_cast<int>(random() % pieces.size()));
        }
        // These inputs all open with {\rtf1, so Read must return true; the hex dump shows a
        // failing input byte for byte.
        EXPECT_TRUE(RtfReader::Read(input, document)) << input.toHex().constData();
        QByteArray noise(static_cast<int>(random() % 300), Qt::Uninitialized);
        for (char& byte : noise)
            byte = static_cast<char>(random() % 256);
        // Pure noise may or may not open like RTF, so only the absence of a crash or hang is
        // checked.
        RtfReader::Read(noise, document);
    }
}
} // namespace
