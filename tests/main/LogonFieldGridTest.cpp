/*
 * Checks LogonFieldGrid's static helpers, which read a "|"-terminated list of name=value items
 * into grid rows, write rows back into such a list, and render a cell's text either masked or
 * plain. Each test runs a table of cases. Row lists are compared through describe, so a failure
 * prints both lists as readable text, with the input as context. The round-trip test ties the
 * reader and the writer together: what ListFromRows writes must read back unchanged, even with "="
 * and "|" inside a name or value.
 */
#include "main/editor/LogonFieldGrid.h"

#include <gtest/gtest.h>

namespace {

// Turns rows into "(name,value)" pairs, so EXPECT_EQ compares and prints plain strings. For
// example, {{"a","1"},{"b","2"}} becomes "(a,1)(b,2)".
QString describe(const QList<LogonField>& rows)
{
    QString text;
    for (const LogonField& row : rows)
        text += QStringLiteral("(%1,%2)").arg(row.name, row.value);
    return text;
}

} // namespace

TEST(LogonFieldGrid, RowsAreTheListsItemsWithoutEmptyOnes)
{
    // The escape character followed by 'E' reads as an "=" inside a value, as the last case shows:
    // "x" + this + "y" reads as "x=y".
    const QString escapedEquals = QString(LogonFieldList::EscapeChar) + QLatin1Char('E');
    struct Case
    {
        QString list;
        QList<LogonField> rows;
    };
    // Worked readings: in "u=x=y|" the text after the second "=" is dropped, giving value "x".
    // "=|" has an empty name and value, so it gives no row. " = |" keeps its row, because spaces
    // count as text when reading.
    const Case cases[] = {
        {"user=bob|pass=secret|", {{"user", "bob"}, {"pass", "secret"}}},
        // The text after the last "|" is no item ...
        {"a=1|b=2", {{"a", "1"}}},
        {"a=1|b=2|c=3", {{"a", "1"}, {"b", "2"}}},
        // ... unless there is no "|" at all.
        {"a=1", {{"a", "1"}}},
        {"u=x=y|", {{"u", "x"}}},
        {"a|", {{"a", ""}}},
        {"=v|", {{"", "v"}}},
        {"a=1||b=2|", {{"a", "1"}, {"b", "2"}}},
        {"=|", {}},
        {"|", {}},
        {"", {}},
        {" = |", {{" ", " "}}},
        {"pw=x" + escapedEquals + "y|", {{"pw", "x=y"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(LogonFieldGrid::RowsFromList(c.list)), describe(c.rows)) << c.list.toStdString();
}

TEST(LogonFieldGrid, ListKeepsEveryRowWithTextInOrder)
{
    struct Case
    {
        QList<LogonField> rows;
        QString list;
    };
    // Rows whose name and value are both blank are dropped, even when they are only spaces or a
    // tab, unlike the reader, which keeps " = |". A row with text keeps its surrounding spaces, as
    // " a=b |" shows, and no rows give an empty list.
    const Case cases[] = {
        {{{"user", "bob"}, {"pass", "secret"}}, "user=bob|pass=secret|"},
        {{{"", "v"}}, "=v|"},
        {{{"u", "x"}}, "u=x|"},
        {{{" ", " "}, {"a", "1"}, {"", ""}, {"\t", ""}}, "a=1|"},
        {{{" a", "b "}}, " a=b |"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogonFieldGrid::ListFromRows(c.rows), c.list) << describe(c.rows).toStdString();
}

TEST(LogonFieldGrid, ValuesWithSeparatorsSurviveTheRoundTrip)
{
    // The value holds both separators and the name holds a "|", so both must be escaped on writing
    // and unescaped on reading.
    const QList<LogonField> rows = {{"pass", "a=b|c"}, {"q|x", "1"}};
    const QString list = LogonFieldGrid::ListFromRows(rows);
    EXPECT_EQ(describe(LogonFieldGrid::RowsFromList(list)), describe(rows));

    // A list the grid did not write keeps its reading: u=x=y| is saved as u=x|.
    EXPECT_EQ(LogonFieldGrid::ListFromRows(LogonFieldGrid::RowsFromList("u=x=y|")), "u=x|");
}

TEST(LogonFieldGrid, CellTextIsMaskedUnlessTheListIsShown)
{
    struct Case
    {
        QString text;
        bool show;
        QString shown;
    };
    // Each expected result ends in four spaces. The three-character inputs mask to "***", and
    // empty text shows only the spaces whether masked or not.
    const Case cases[] = {
        {"abc", false, "***    "}, {"abc", true, "abc    "},  {"", false, "    "},
        {"", true, "    "},        {"p w", false, "***    "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogonFieldGrid::CellText(c.text, c.show), c.shown) << c.text.toStdString() << c.show;
}
