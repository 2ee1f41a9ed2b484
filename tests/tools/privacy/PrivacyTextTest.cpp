// The text rules of the privacy lists: fields of a line, sorted insertion and the bytes of an
// exported list.
#include "tools/privacy/PrivacyText.h"

#include <gtest/gtest.h>

namespace {

TEST(PrivacyTextTest, SplitFieldsTrimsEachFieldAndKeepsEmptyOnesBetweenSeparators)
{
    struct Case
    {
        QString text;
        QStringList fields;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {" a \t b\t", {"a", "b"}}, // a separator at the end adds nothing
        {"\ta", {"", "a"}},
        {"a\t\tb", {"a", "", "b"}},
        {"\x01x\x1f\t y ", {"x", "y"}},
        {"a\t\t", {"a", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitFields(c.text, QLatin1Char('\t')), c.fields) << c.text.toStdString();
}

TEST(PrivacyTextTest, ARowGoesOneAfterTheLastSmallerRow)
{
    const PrivacyRows sorted{{"a"}, {"b"}, {"b"}, {"d"}};
    EXPECT_EQ(SortedInsertPosition(sorted, "b"), 1); // before the rows equal to it
    EXPECT_EQ(SortedInsertPosition(sorted, "c"), 3);
    EXPECT_EQ(SortedInsertPosition(sorted, ""), 0);
    EXPECT_EQ(SortedInsertPosition(sorted, "z"), 4);
    // Ordinal and case-sensitive: upper-case letters sort before lower-case ones.
    EXPECT_EQ(SortedInsertPosition({{"a"}}, "B"), 0);
    // In a list that is not in order it is the last smaller row that counts.
    EXPECT_EQ(SortedInsertPosition({{"a"}, {"x"}, {"b"}}, "c"), 3);

    PrivacyRows rows;
    for (const char* text : {"m", "", "c", "m", "a"})
        InsertSorted(rows, {text, QString::number(rows.size())});
    EXPECT_EQ(rows, (PrivacyRows{{"", "1"}, {"a", "4"}, {"c", "2"}, {"m", "3"}, {"m", "0"}}));
}

TEST(PrivacyTextTest, TheExportHoldsTheCountTheCaptionsAndTheRowsUnquoted)
{
    const QByteArray bytes = GridCsvBytes(
        {"URL", "URL2", "Access", "Hits", "Browser"},
        {{"http://a.example/?x=1,2", "http://a.example/?x=1,2", "03/01/2024 12:00:00", "3", "Chromium1"},
         {QString::fromUtf8("http://ü.example/"), "", "", "1", "Chromium1"}});
    EXPECT_EQ(bytes,
              QByteArray("Number of counts: 2\r\n"
                         "\r\n"
                         "URL,URL2,Access,Hits,Browser\r\n"
                         "\r\n"
                         "http://a.example/?x=1,2,http://a.example/?x=1,2,03/01/2024 12:00:00,3,Chromium1\r\n"
                         "http://\xc3\xbc.example/,,,1,Chromium1\r\n"));
    EXPECT_EQ(GridCsvBytes({"Recent Files List"}, {}),
              QByteArray("Number of counts: 0\r\n\r\nRecent Files List\r\n\r\n"));
}

} // namespace
