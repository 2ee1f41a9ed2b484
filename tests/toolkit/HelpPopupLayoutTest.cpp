/*
 * Tests LayoutHelpPopup, which cuts help text into source lines at line feeds, wraps each at break
 * characters within popupWidth, and parses tags into styled runs. It then sizes the box and places
 * it near the pointer. PlaceHelpPopup and HelpTagColor are also tested on their own. The fixture
 * fixes the font, so that Width measures exactly as the layout does, and gives every layout the
 * same pointer and a large screen.
 */
#include "toolkit/HelpPopupLayout.h"

#include "support/TestApplication.h"

#include <QFontMetrics>
#include <QStringList>
#include <gtest/gtest.h>

using testsupport::TestApplication;

namespace {

class HelpPopupLayoutTest : public ::testing::Test
{
protected:
    // A named family at a fixed pixel size keeps the expected widths equal to the widths the
    // layout computes with settings.font.
    void SetUp() override
    {
        TestApplication();
        settings.font = QFont(QStringLiteral("Liberation Sans"));
        settings.font.setPixelSize(16);
    }

    // Measures text in the settings font, bold if asked, with the same metrics the layout's run
    // widths are compared against.
    int Width(const QString& text, bool bold = false) const
    {
        QFont font = settings.font;
        font.setBold(bold);
        return QFontMetrics(font).horizontalAdvance(text);
    }

    // A width limit at which `fitting` (as measured, from the left margin) just fits.
    int LimitFitting(const QString& fitting) const { return 2 * settings.marginHorizontal + Width(fitting); }

    // The pointer at (400, 300) on a 1600 x 1200 screen leaves room on all sides, so placement
    // does not affect these tests.
    HelpPopupLayout Layout(const QString& text) const
    {
        return LayoutHelpPopup(text, settings, QPoint(400, 300), QRect(0, 0, 1600, 1200));
    }

    // Collects each line's source text, tags included, which is what the line tests compare.
    static QStringList Lines(const HelpPopupLayout& layout)
    {
        QStringList lines;
        for (const HelpPopupLine& line : layout.lines)
            lines << line.text;
        return lines;
    }

    HelpPopupSettings settings;
};

TEST_F(HelpPopupLayoutTest, OnlyALineFeedEndsASourceLine)
{
    settings.popupWidth = 1000;
    // Only '\n' ends a line: "\r\n" loses its '\r', a lone '\r' stays in the text, two feeds leave
    // an empty line, and empty text gives one empty line.
    const struct
    {
        QString text;
        QStringList lines;
    } cases[] = {
        {QStringLiteral("alpha\r\nbeta"), {QStringLiteral("alpha"), QStringLiteral("beta")}},
        {QStringLiteral("alpha\nbeta"), {QStringLiteral("alpha"), QStringLiteral("beta")}},
        {QStringLiteral("alpha\rbeta"), {QStringLiteral("alpha\rbeta")}},
        {QStringLiteral("alpha\n\nbeta"), {QStringLiteral("alpha"), QString(), QStringLiteral("beta")}},
        {QString(), {QString()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Lines(Layout(c.text)), c.lines);
    }
}

TEST_F(HelpPopupLayoutTest, WrapsAfterTheLastBreakCharacterThatFits)
{
    // The break character stays at the end of the earlier line. A trailing space is kept there
    // even when it does not fit: "alpha beta " ends in a space wider than the "alpha beta" limit.
    const struct
    {
        QString text;
        QString fitting; // the widest text that must fit on a line
        QStringList lines;
    } cases[] = {
        {QStringLiteral("alpha beta gamma"),
         QStringLiteral("alpha beta"),
         {QStringLiteral("alpha beta "), QStringLiteral("gamma")}},
        {QStringLiteral("one two three"),
         QStringLiteral("three"),
         {QStringLiteral("one "), QStringLiteral("two "), QStringLiteral("three")}},
        {QStringLiteral("right-left"),
         QStringLiteral("right-"),
         {QStringLiteral("right-"), QStringLiteral("left")}},
        {QStringLiteral("path/to/file"),
         QStringLiteral("path/to/"),
         {QStringLiteral("path/to/"), QStringLiteral("file")}},
        {QStringLiteral("Yes? No."),
         QStringLiteral("Yes?"),
         {QStringLiteral("Yes? "), QStringLiteral("No.")}},
        {QStringLiteral("fits whole"), QStringLiteral("fits whole"), {QStringLiteral("fits whole")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // For example "right-left" with the "right-" limit fits "right-" but not "right-l", so it
        // breaks after the hyphen.
        settings.popupWidth = LimitFitting(c.fitting);
        const HelpPopupLayout layout = Layout(c.text);
        EXPECT_EQ(Lines(layout), c.lines);
        // widestLine counts the left margin plus the measured text, so it must stay within the
        // limit less the right margin.
        EXPECT_LE(layout.widestLine, settings.popupWidth - settings.marginHorizontal);
    }
}

TEST_F(HelpPopupLayoutTest, AWordWiderThanTheLimitIsKeptWholeAndWidensThePopupToTheLimit)
{
    // The word is built until it measures at least 500 px against a 300 px limit.
    settings.popupWidth = 300;
    QString word;
    while (Width(word) < 500)
        word += QLatin1Char('W');

    HelpPopupLayout layout = Layout(word);
    EXPECT_EQ(Lines(layout), QStringList{word});
    // A word too wide for the limit stays whole, but widestLine is held at the 300 limit. The box
    // width adds the right margin and 7, the shadow width seen in BoxSize.
    EXPECT_EQ(layout.widestLine, 300);
    EXPECT_EQ(layout.size.width(), 300 + settings.marginHorizontal + 7);

    // A shorter word before the long one still wraps off on its own line, and the box stays at the
    // same width.
    layout = Layout(QStringLiteral("short ") + word);
    EXPECT_EQ(Lines(layout), (QStringList{QStringLiteral("short "), word}));
    EXPECT_EQ(layout.size.width(), 300 + settings.marginHorizontal + 7);
}

TEST_F(HelpPopupLayoutTest, WrappingEndsAndKeepsEveryCharacterForAnyWidth)
{
    const QString texts[] = {
        QStringLiteral("The quick brown fox jumps over the lazy dog."),
        QStringLiteral("Supercalifragilistic"),
        QStringLiteral("a-b-c d/e"),
        QStringLiteral("<B>bold<DEF> and <RED>red<DEF> words"),
        QStringLiteral("x"),
    };
    // Widths down to 0, and margins larger than the width, must still end with lines that rebuild
    // the text exactly and are never empty.
    for (const int popupWidth : {0, 1, 5, 40, 300}) {
        for (const int margin : {0, 11, 255}) {
            for (const QString& text : texts) {
                SCOPED_TRACE(QStringLiteral("%1/%2: %3").arg(popupWidth).arg(margin).arg(text).toStdString());
                settings.popupWidth = popupWidth;
                settings.marginHorizontal = margin;
                const QStringList lines = Lines(Layout(text));
                EXPECT_EQ(lines.join(QString()), text);
                for (const QString& line : lines)
                    EXPECT_FALSE(line.isEmpty());
            }
        }
    }
}

TEST_F(HelpPopupLayoutTest, ALimitNarrowerThanACharacterPutsOneCharacterOnALine)
{
    // With no room at all, each character, spaces included, gets its own line.
    settings.popupWidth = 0;
    settings.marginHorizontal = 0;
    EXPECT_EQ(Lines(Layout(QStringLiteral("a b c"))),
              (QStringList{QStringLiteral("a"), QStringLiteral(" "), QStringLiteral("b"), QStringLiteral(" "),
                           QStringLiteral("c")}));
}

// One expected run: its text and each style flag and colour it should carry.
struct ExpectedRun
{
    QString text;
    bool bold;
    bool italic;
    bool underline;
    bool strikeOut;
    QColor color;
};

TEST_F(HelpPopupLayoutTest, TagsSwitchColourAndStyle)
{
    settings.popupWidth = 1000;
    // Untagged text uses the settings' text colour.
    const QColor base = settings.textColor;
    const QColor red(0xFF, 0, 0);
    // Tag names ignore case. A style tag replaces the earlier style: <B><I> leaves only italic. A
    // colour tag keeps the style. An unknown tag is dropped and leaves the colour as it was. <>
    // resets the style. '&' is kept as plain text.
    const struct
    {
        QString text;
        QList<ExpectedRun> runs;
    } cases[] = {
        {QStringLiteral("<B>Save<DEF> now"),
         {{QStringLiteral("Save"), true, false, false, false, base},
          {QStringLiteral(" now"), false, false, false, false, base}}},
        {QStringLiteral("<RED>Stop<DEF>!"),
         {{QStringLiteral("Stop"), false, false, false, false, red},
          {QStringLiteral("!"), false, false, false, false, base}}},
        {QStringLiteral("<red>Stop<def>!"),
         {{QStringLiteral("Stop"), false, false, false, false, red},
          {QStringLiteral("!"), false, false, false, false, base}}},
        {QStringLiteral("<navy>x"), {{QStringLiteral("x"), false, false, false, false, QColor(0, 0, 0x80)}}},
        {QStringLiteral("<br>x"), {{QStringLiteral("x"), true, false, false, false, base}}},
        {QStringLiteral("<BIUS>x"), {{QStringLiteral("x"), true, true, true, true, base}}},
        {QStringLiteral("<B><I>x"), {{QStringLiteral("x"), false, true, false, false, base}}},
        {QStringLiteral("<B><RED>x"), {{QStringLiteral("x"), true, false, false, false, red}}},
        {QStringLiteral("<B>a<>b"),
         {{QStringLiteral("a"), true, false, false, false, base},
          {QStringLiteral("b"), false, false, false, false, base}}},
        {QStringLiteral("<RED><XYZ>x"), {{QStringLiteral("x"), false, false, false, false, red}}},
        {QStringLiteral("a > b <B>c"), {{QStringLiteral("a > b B>c"), false, false, false, false, base}}},
        {QStringLiteral("a < b"), {{QStringLiteral("a < b"), false, false, false, false, base}}},
        {QStringLiteral("&Save"), {{QStringLiteral("&Save"), false, false, false, false, base}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const HelpPopupLayout layout = Layout(c.text);
        ASSERT_EQ(layout.lines.size(), 1);
        const QList<HelpTextRun>& runs = layout.lines.first().runs;
        // A new run starts at each change of style or colour.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (qsizetype i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text);
            EXPECT_EQ(runs[i].style.bold, c.runs[i].bold);
            EXPECT_EQ(runs[i].style.italic, c.runs[i].italic);
            EXPECT_EQ(runs[i].style.underline, c.runs[i].underline);
            EXPECT_EQ(runs[i].style.strikeOut, c.runs[i].strikeOut);
            EXPECT_EQ(runs[i].style.color, c.runs[i].color);
        }
    }
}

TEST_F(HelpPopupLayoutTest, RunsFollowEachOtherInTheirOwnFonts)
{
    settings.popupWidth = 1000;
    const HelpPopupLayout layout = Layout(QStringLiteral("<B>Save<DEF> now"));
    const QList<HelpTextRun>& runs = layout.lines.first().runs;
    ASSERT_EQ(runs.size(), 2);
    // The first run starts at the left margin. The next starts where the bold "Save" ends,
    // measured in bold.
    EXPECT_EQ(runs[0].x, settings.marginHorizontal);
    EXPECT_EQ(runs[0].width, Width(QStringLiteral("Save"), true));
    EXPECT_EQ(runs[1].x, settings.marginHorizontal + Width(QStringLiteral("Save"), true));
    // The measured line holds the visible text only, the bold word in bold.
    EXPECT_EQ(layout.widestLine, settings.marginHorizontal + Width(QStringLiteral("Save"), true) +
                                     Width(QStringLiteral(" now")));
}

TEST_F(HelpPopupLayoutTest, StylesCarryOverToTheNextLine)
{
    settings.popupWidth = 1000;
    // Bold and red carry over the line feed into "two". DEF then resets them before " three".
    const HelpPopupLayout layout = Layout(QStringLiteral("<B><RED>one\ntwo<DEF> three"));
    ASSERT_EQ(layout.lines.size(), 2);
    const HelpTextRun& two = layout.lines[1].runs.first();
    EXPECT_EQ(two.text, QStringLiteral("two"));
    EXPECT_TRUE(two.style.bold);
    EXPECT_EQ(two.style.color, QColor(0xFF, 0, 0));
    EXPECT_FALSE(layout.lines[1].runs.last().style.bold);
}

TEST_F(HelpPopupLayoutTest, PlainTextAndOtherTagCharacters)
{
    settings.popupWidth = 1000;
    // In plain-text mode the tags are shown as typed and give no style.
    settings.plainText = true;
    HelpPopupLayout layout = Layout(QStringLiteral("<B>Save<DEF>"));
    ASSERT_EQ(layout.lines.first().runs.size(), 1);
    EXPECT_EQ(layout.lines.first().runs.first().text, QStringLiteral("<B>Save<DEF>"));
    EXPECT_FALSE(layout.lines.first().runs.first().style.bold);

    settings.plainText = false;
    // The tag characters can be changed. With [ and ], "<I>" is ordinary text.
    settings.tagOpen = QLatin1Char('[');
    settings.tagClose = QLatin1Char(']');
    layout = Layout(QStringLiteral("[B]x<I>"));
    ASSERT_EQ(layout.lines.first().runs.size(), 1);
    EXPECT_EQ(layout.lines.first().runs.first().text, QStringLiteral("x<I>"));
    EXPECT_TRUE(layout.lines.first().runs.first().style.bold);
}

TEST_F(HelpPopupLayoutTest, BoxSize)
{
    // With a shadow, the width is both margins plus the widest line plus 7, and the height is
    // lines times lineHeight plus both vertical margins plus 8. Without a shadow the 7 and 8 are
    // left out. Without adjusting, the width is the 300 popupWidth. Empty text still has one line
    // of height.
    const int lineHeight = QFontMetrics(settings.font).height();
    const int mh = settings.marginHorizontal;
    const int mv = settings.marginVertical;
    const int alpha = Width(QStringLiteral("alpha"));
    const int alphabet = Width(QStringLiteral("alphabet"));
    const struct
    {
        const char* name;
        QString text;
        bool shadow;
        bool adjust;
        QSize size;
    } cases[] = {
        {"one line with shadow", QStringLiteral("alpha"), true, true,
         QSize(mh + alpha + mh + 7, lineHeight + 2 * mv + 8)},
        {"one line without shadow", QStringLiteral("alpha"), false, true,
         QSize(mh + alpha + mh, lineHeight + 2 * mv)},
        {"widest of two lines", QStringLiteral("alpha\nalphabet"), true, true,
         QSize(mh + alphabet + mh + 7, 2 * lineHeight + 2 * mv + 8)},
        {"fixed width", QStringLiteral("alpha"), true, false, QSize(300, lineHeight + 2 * mv + 8)},
        {"empty text", QString(), true, true, QSize(mh + mh + 7, lineHeight + 2 * mv + 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.showShadow = c.shadow;
        settings.adjustPopupWidth = c.adjust;
        const HelpPopupLayout layout = Layout(c.text);
        EXPECT_EQ(layout.lineHeight, lineHeight);
        EXPECT_EQ(layout.size, c.size);
    }
}

TEST_F(HelpPopupLayoutTest, PlacementKeepsTheBoxOnTheScreen)
{
    // The box is centred on the pointer's x with its top at the pointer's y, then pulled inside
    // the screen. Pointer (790, 300) would give x 740 and a right edge at 840, so x becomes 800 -
    // 100 = 700. A zero coordinate returns the pointer unchanged. A box wider than the screen
    // keeps x 800 - 900 = -100.
    const QRect screen(0, 0, 800, 600);
    const QRect rightScreen(800, 0, 800, 600);
    const QSize box(100, 50);
    const struct
    {
        const char* name;
        QPoint pointer;
        QSize size;
        QRect screen;
        QPoint place;
    } cases[] = {
        {"centred under the pointer", {400, 300}, box, screen, {350, 300}},
        {"left edge", {10, 300}, box, screen, {0, 300}},
        {"right edge", {790, 300}, box, screen, {700, 300}},
        {"bottom edge", {400, 580}, box, screen, {350, 530}},
        {"bottom right corner", {790, 590}, box, screen, {700, 530}},
        {"above the top", {400, -5}, box, screen, {350, 0}},
        {"zero x taken as it is", {0, 590}, box, screen, {0, 590}},
        {"zero y taken as it is", {790, 0}, box, screen, {790, 0}},
        {"wider than the screen", {400, 300}, QSize(900, 50), screen, {-100, 300}},
        {"second screen, left edge", {810, 300}, box, rightScreen, {800, 300}},
        {"second screen, bottom right corner", {1590, 590}, box, rightScreen, {1500, 530}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceHelpPopup(c.pointer, c.size, c.screen), c.place);
    }

    const HelpPopupLayout layout = LayoutHelpPopup(QStringLiteral("alpha"), settings, {790, 590}, screen);
    // At the bottom-right corner the laid-out box sits flush with the right edge, and its bottom
    // ends 20 px above the screen's bottom.
    EXPECT_EQ(layout.position, QPoint(800 - layout.size.width(), 600 - layout.size.height() - 20));
}

TEST_F(HelpPopupLayoutTest, VisibleTextDropsTagsAndJoinsWrappedLines)
{
    // The limit fits the bold "alpha" exactly, so " beta" wraps onto its own line.
    settings.popupWidth = 2 * settings.marginHorizontal + Width(QStringLiteral("alpha"), true);
    const HelpPopupLayout layout = Layout(QStringLiteral("<B>alpha<DEF> beta\r\ngamma"));
    EXPECT_EQ(Lines(layout), (QStringList{QStringLiteral("<B>alpha<DEF> "), QStringLiteral("beta"),
                                          QStringLiteral("gamma")}));
    // VisibleText drops the tags, joins wrapped pieces with nothing between them, and joins source
    // lines with '\n' in place of "\r\n".
    EXPECT_EQ(layout.VisibleText(), QStringLiteral("alpha beta\ngamma"));
}

TEST_F(HelpPopupLayoutTest, ColourTagsAreTheSixteenKeywordsOnly)
{
    // Colour keywords map to fixed RGB values. Any other name, DEF included, gives an invalid
    // QColor.
    EXPECT_EQ(HelpTagColor(QStringLiteral("FUCHSIA")), QColor(0xFF, 0, 0xFF));
    EXPECT_EQ(HelpTagColor(QStringLiteral("SILVER")), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(HelpTagColor(QStringLiteral("TEAL")), QColor(0, 0x80, 0x80));
    EXPECT_FALSE(HelpTagColor(QStringLiteral("ORANGE")).isValid());
    EXPECT_FALSE(HelpTagColor(QStringLiteral("DEF")).isValid());
}

} // namespace
