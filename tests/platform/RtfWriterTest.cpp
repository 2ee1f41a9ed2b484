/*
 * Tests RtfWriter::Write by reading its output back with RtfReader::Read and comparing, and by
 * searching the RTF bytes for expected escapes and header parts. describe turns a document into
 * one line per paragraph and one per character with the attributes RTF keeps, so a document and
 * its copy compare as string lists. Unset family and size are filled from the document's default
 * font, so a value left unset and the same value set explicitly describe alike. Small factories
 * build the character and block formats the cases use. The round trip needs writer and reader to
 * agree, so a change to either can show up here.
 */
#include "platform/RtfWriter.h"

#include "platform/RtfReader.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include "support/TestApplication.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace {

const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new testsupport::ApplicationEnvironment);

// What a reader of the note sees of one character: the attributes the RTF keeps, with those the
// document leaves unset taken from the document's default font.
QString describeCharacter(const QTextDocument& document, QChar character, const QTextCharFormat& format)
{
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    // An empty or missing first family counts as the default font's family.
    const QString family = families.value(0).isEmpty() ? document.defaultFont().family() : families.first();
    const double points = format.hasProperty(QTextFormat::FontPointSize)
                              ? format.fontPointSize()
                              : document.defaultFont().pointSizeF();
    const auto colour = [](const QBrush& brush) {
        // No brush prints as none, so an automatic colour stays distinct from an explicit black.
        return brush.style() == Qt::NoBrush ? QString("none") : brush.color().name();
    };
    // A bold red é on no background would print as U+00e9, then the family, the size as 12pt, then
    // bold fg=#ff0000 bg=none.
    return QString("U+%1 %2 %3pt%4%5%6 fg=%7 bg=%8")
        .arg(character.unicode(), 4, 16, QChar('0'))
        .arg(family)
        .arg(points)
        .arg(format.fontWeight() > QFont::Medium ? " bold" : "")
        .arg(format.fontItalic() ? " italic" : "")
        .arg(format.fontUnderline() ? " underline" : "")
        .arg(colour(format.foreground()), colour(format.background()));
}

QString describeParagraph(const QTextBlock& block)
{
    const QTextBlockFormat format = block.blockFormat();
    // Alignment is masked to its horizontal bits and printed as an int.
    return QString("paragraph align=%1 left=%2 right=%3 first=%4 before=%5 after=%6")
        .arg(int(format.alignment() & Qt::AlignHorizontal_Mask))
        .arg(format.leftMargin())
        .arg(format.rightMargin())
        .arg(format.textIndent())
        .arg(format.topMargin())
        .arg(format.bottomMargin());
}

// The document as a list of lines, one per paragraph and one per character, so that a failed
// comparison shows which character lost what.
QStringList describe(const QTextDocument& document)
{
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        lines.append(describeParagraph(block));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Iterating a QString gives UTF-16 units, so a character outside the BMP prints as two
            // lines, one for each surrogate.
            for (const QChar character : fragment.text())
                lines.append(describeCharacter(document, character, fragment.charFormat()));
        }
    }
    return lines;
}

QTextCharFormat bold()
{
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    return format;
}

QTextCharFormat italic()
{
    QTextCharFormat format;
    format.setFontItalic(true);
    return format;
}

QTextCharFormat underlined()
{
    QTextCharFormat format;
    format.setFontUnderline(true);
    return format;
}

QTextCharFormat coloured(const QColor& foreground, const QColor& background = QColor())
{
    QTextCharFormat format;
    format.setForeground(foreground);
    // The default QColor() is invalid, so a call without a background leaves the background unset.
    if (background.isValid())
        format.setBackground(background);
    return format;
}

QTextCharFormat font(const QString& family, double points)
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList(family));
    // A size of 0 or less leaves the point size unset, so the default font's size applies.
    if (points > 0)
        format.setFontPointSize(points);
    return format;
}

QTextBlockFormat aligned(Qt::Alignment alignment)
{
    QTextBlockFormat format;
    format.setAlignment(alignment);
    return format;
}

struct RoundTripCase
{
    const char* name;
    std::function<void(QTextCursor&)> build;
};

TEST(RtfWriter, ReadingWhatWasWrittenGivesTheSameTextAndAttributes)
{
    // Each case builds a document through a cursor, writes it, reads it back, and compares both
    // the raw text and the per-character description.
    const std::vector<RoundTripCase> cases = {
        {"empty document", [](QTextCursor&) {}},
        {"plain text", [](QTextCursor& c) { c.insertText("Hello, world"); }},
        {"bold italic underline",
         [](QTextCursor& c) {
             c.insertText("b", bold());
             c.insertText("i", italic());
             c.insertText("u", underlined());
             QTextCharFormat all = bold();
             all.merge(italic());
             all.merge(underlined());
             c.insertText("all", all);
             c.insertText(" plain");
         }},
        {"colours",
         [](QTextCursor& c) {
             c.insertText("red", coloured(QColor(255, 0, 0)));
             c.insertText("on yellow", coloured(QColor(0, 0, 128), QColor(255, 255, 0)));
             c.insertText("red again", coloured(QColor(255, 0, 0)));
             c.insertText("auto");
         }},
        {"fonts and sizes",
         [](QTextCursor& c) {
             // 14.5 points is 29 half-points, the unit \fs is read in.
             c.insertText("courier ", font("Courier New", 14.5));
             c.insertText("8pt ", font("Courier New", 8));
             // A semicolon ends a font table entry, and braces and backslash are RTF syntax, so
             // this name comes back whole only if the writer escapes them.
             c.insertText("odd name", font("Odd;{Name}\\", 0));
             c.insertText("123", font("Times New Roman", 30));
             c.insertText(" x", bold());
         }},
        {"alignment and indents",
         [](QTextCursor& c) {
             c.setBlockFormat(aligned(Qt::AlignHCenter));
             c.insertText("centred");
             c.insertBlock(aligned(Qt::AlignRight));
             c.insertText("right");
             c.insertBlock(aligned(Qt::AlignJustify));
             c.insertText("justified");
             QTextBlockFormat indented;
             indented.setLeftMargin(20);
             indented.setRightMargin(10);
             indented.setTextIndent(-10);
             indented.setTopMargin(4);
             indented.setBottomMargin(8);
             c.insertBlock(indented);
             c.insertText("indented");
             c.insertBlock(QTextBlockFormat());
             c.insertText("left");
         }},
        {"empty paragraphs",
         [](QTextCursor& c) {
             // An empty first paragraph plus two trailing ones check that the reader's rule that a
             // final \par adds no block is matched by the writer.
             c.insertBlock();
             c.insertText("between");
             c.insertBlock();
             c.insertBlock();
         }},
        {"tabs and line breaks",
         [](QTextCursor& c) { c.insertText(QString::fromUtf8("a\tb\u2028c\u2028\u2028\td\t")); }},
        {"non-Latin text",
         [](QTextCursor& c) {
             c.insertText(QString::fromUtf8("Καλημέρα Привет 中文字 😀👍 "));
             c.insertText(QString::fromUtf8("bold 日本"), bold());
             c.insertText(QString::fromUtf8(" עברית \uf000\ufffd"));
         }},
        {"code page characters",
         [](QTextCursor& c) { c.insertText(QString::fromUtf8("é€ŸÿŽ\u00a0\u00ad\u0081\u0090 ©")); }},
        {"characters RTF reserves",
         [](QTextCursor& c) {
             c.insertText("{braces} \\backslash \\par not a paragraph; ");
             c.insertText(" leading space after a word", bold());
             c.insertText("?", italic());
         }},
    };

    for (const RoundTripCase& c : cases) {
        QTextDocument original;
        QTextCursor cursor(&original);
        c.build(cursor);

        const QByteArray rtf = RtfWriter::Write(original);
        QTextDocument copy;
        ASSERT_TRUE(RtfReader::Read(rtf, copy)) << c.name;
        EXPECT_EQ(copy.toRawText(), original.toRawText()) << c.name << "\n" << rtf.constData();
        EXPECT_EQ(describe(copy), describe(original)) << c.name << "\n" << rtf.constData();
    }
}

TEST(RtfWriter, IndentLevelsBecomeALeftMargin)
{
    QTextDocument original;
    QTextBlockFormat format;
    format.setIndent(2);
    QTextCursor(&original).setBlockFormat(format);
    QTextCursor(&original).insertText("indented");

    QTextDocument copy;
    ASSERT_TRUE(RtfReader::Read(RtfWriter::Write(original), copy));
    // An indent level has no RTF form of its own here, so level 2 must come back as a left margin
    // of twice the document's indentWidth.
    EXPECT_DOUBLE_EQ(copy.begin().blockFormat().leftMargin(), 2 * original.indentWidth());
}

struct EscapeCase
{
    const char* utf8;
    const char* rtf;
};

TEST(RtfWriter, CharactersAreWrittenAsCodePageBytesOrSigned16BitUnicode)
{
    const EscapeCase cases[] = {
        {"é", "\\'e9"},
        {"€", "\\'80"},
        {"Ÿ", "\\'9f"},
        {"\u0081", "\\'81"},
        {"Ω", "\\u937?"},
        {"Я", "\\u1071?"},
        {"中", "\\u20013?"},
        {"\uf000", "\\u-4096?"},
        {"😀", "\\u-10179?\\u-8704?"},
        {"{", "\\{"},
        {"}", "\\}"},
        {"\\", "\\\\"},
        {"a\tb", "a\\tab b"},
        {"a\u2028b", "a\\line b"},
    };
    for (const EscapeCase& c : cases) {
        QTextDocument document;
        QTextCursor(&document).insertText(QString::fromUtf8(c.utf8));
        const QByteArray rtf = RtfWriter::Write(document);
        // The escape is searched for anywhere in the output, since header and tables surround it.
        EXPECT_TRUE(rtf.contains(c.rtf)) << c.utf8 << "\n" << rtf.constData();
    }
}

TEST(RtfWriter, OutputIsSevenBitRtfWithHeaderAndTables)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QString::fromUtf8("Straße ÿ 中 "));
    cursor.insertText("red", coloured(QColor(255, 0, 0)));
    cursor.insertText("mono", font("Courier New", 10));
    cursor.insertBlock();
    cursor.insertText("second");

    const QByteArray rtf = RtfWriter::Write(document);
    // The header declares code page 1252 and default font 0, and the font table follows it at
    // once.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\fcharset0 Courier New;}")) << rtf.constData();
    // The colour table opens with an empty automatic entry, so red is index 1.
    EXPECT_TRUE(rtf.contains("{\\colortbl ;\\red255\\green0\\blue0;}")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\uc1")) << rtf.constData();
    EXPECT_TRUE(rtf.endsWith("}"));
    // Two paragraphs give exactly two \par followed by CR LF, so the last paragraph is closed too.
    EXPECT_EQ(rtf.count("\\par\r\n"), 2);
    EXPECT_EQ(rtf.count('{'), rtf.count('}'));
    // Every byte is below 0x80: ß, ÿ and 中 must all be written as escapes, not raw bytes.
    for (const char byte : rtf)
        EXPECT_LT(static_cast<uchar>(byte), 0x80);
}

} // namespace
