/*
 * Checks that Windows1252ToText and TextToWindows1252 round-trip all 256 byte values, and checks
 * single-character mapping both ways. A character outside the code page is refused singly and
 * becomes '?' in text.
 */
#include "platform/Windows1252.h"

#include <gtest/gtest.h>

TEST(Windows1252, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = Windows1252ToText(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(TextToWindows1252(text), all);
}

TEST(Windows1252, CharactersOfTheCodePage)
{
    const struct
    {
        uchar byte;
        char16_t unicode;
    } cases[] = {{0x41, 'A'},    {0x80, 0x20AC}, {0x92, 0x2019}, {0x9F, 0x0178}, {0x81, 0x0081},
                 {0x90, 0x0090}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}};
    for (const auto& c : cases) {
        EXPECT_EQ(Windows1252ToUnicode(c.byte), QChar(c.unicode)) << int(c.byte);
        uchar back = 0;
        EXPECT_TRUE(UnicodeToWindows1252(QChar(c.unicode), back));
        EXPECT_EQ(back, c.byte);
    }
    uchar none = 0;
    // U+03A9 has no byte; in text it becomes '?' while the characters around it convert.
    EXPECT_FALSE(UnicodeToWindows1252(QChar(0x03A9), none));
    EXPECT_EQ(TextToWindows1252(QStringLiteral("a\u03A9\u20AC")), QByteArray("a?\x80"));
}
