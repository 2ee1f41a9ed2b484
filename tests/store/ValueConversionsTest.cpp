#include "store/ValueConversions.h"

#include "store/StoreError.h"

#include <gtest/gtest.h>

namespace {
const QDate kToday(2026, 12, 12);
}

TEST(ValueConversions, StrictIntegers)
{
    struct Case
    {
        const char* text;
        bool ok;
        int value;
    };
    const Case cases[] = {{"42", true, 42}, {"-7", true, -7},  {" 5 ", true, 5},  {"+3", true, 3},
                          {"", false, 0},   {"1.5", false, 0}, {"abc", false, 0}, {"0x10", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.ok) {
            EXPECT_EQ(StrictToInt(QString::fromLatin1(c.text)), c.value);
        } else {
            EXPECT_THROW(StrictToInt(QString::fromLatin1(c.text)), ConversionError);
        }
    }
}

TEST(ValueConversions, Flags)
{
    EXPECT_EQ(FlagToText(true), "-1");
    EXPECT_EQ(FlagToText(false), "0");
    const char* trueTexts[] = {"-1", "1", "true", "TRUE", "True", "2"};
    const char* falseTexts[] = {"0", "false", "FALSE", ""};
    for (const char* t : trueTexts)
        EXPECT_TRUE(TextToFlag(QString::fromLatin1(t))) << t;
    for (const char* t : falseTexts)
        EXPECT_FALSE(TextToFlag(QString::fromLatin1(t))) << t;
    try {
        TextToFlag(QStringLiteral("yes"));
        FAIL() << "yes was taken as a flag";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), "'yes' is not a valid boolean value");
    }
}

TEST(ValueConversions, DatesAreWrittenMonthFirstWithTheTimeOnlyWhenNotMidnight)
{
    EXPECT_EQ(DateToText(QDateTime(QDate(2009, 3, 7), QTime(0, 0, 0, 500))), "03/07/2009");
    EXPECT_EQ(DateToText(QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9))), "03/07/2009 14:05:09");
    EXPECT_EQ(DateToText(QDateTime(QDate(2009, 12, 25), QTime(0, 0, 1))), "12/25/2009 00:00:01");
    // Every field keeps its width, short years included.
    EXPECT_EQ(DateToText(QDateTime(QDate(999, 1, 2), QTime(23, 59, 58))), "01/02/0999 23:59:58");
    EXPECT_EQ(DateToText(QDateTime(QDate(9999, 10, 31), QTime(10, 0, 0))), "10/31/9999 10:00:00");
}

TEST(ValueConversions, DatesAreReadInEveryFormWindowsWrote)
{
    struct Case
    {
        const char* text;
        QDateTime expected;
    };
    const Case cases[] = {
        {"03/07/2009", QDateTime(QDate(2009, 3, 7), QTime(0, 0))},
        {"3/7/2009", QDateTime(QDate(2009, 3, 7), QTime(0, 0))},
        {"03/07/2009 14:05:09", QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9))},
        {"03/07/2009 2:05:09 PM", QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9))},
        {"03/07/2009 12:00:01 AM", QDateTime(QDate(2009, 3, 7), QTime(0, 0, 1))},
        {"03/07/2009 12:30:00 pm", QDateTime(QDate(2009, 3, 7), QTime(12, 30, 0))},
        {"03/07/2009 9:15 AM", QDateTime(QDate(2009, 3, 7), QTime(9, 15, 0))},
        {"", kToday.startOfDay()},
        {"13/01/2009", kToday.startOfDay()},
        {"02/30/2009", kToday.startOfDay()},
        {"2009-03-07", kToday.startOfDay()},
        {"03/07/2009 25:00:00", kToday.startOfDay()},
        {"03/07/2009 13:00:00 PM", kToday.startOfDay()},
        // Blanks around and between, minutes without seconds, and digits too many or too few.
        {" 03/07/2009 ", QDateTime(QDate(2009, 3, 7), QTime(0, 0))},
        {"03/07/2009  14:05:09 ", QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9))},
        {"03/07/2009 14:05", QDateTime(QDate(2009, 3, 7), QTime(14, 5, 0))},
        {"003/07/2009", kToday.startOfDay()},
        {"03/07/20091", kToday.startOfDay()},
        {"03/07/2009 14:5:09", kToday.startOfDay()},
        {"03/07/2009 14:05:9", kToday.startOfDay()},
        {"03/07/2009 14:05:", kToday.startOfDay()},
        {"03/07/2009 x", kToday.startOfDay()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToDate(QString::fromLatin1(c.text), kToday), c.expected) << c.text;

    const QDateTime noon(QDate(2020, 2, 29), QTime(12, 0, 0));
    EXPECT_EQ(TextToDate(DateToText(noon), kToday), noon);
}
