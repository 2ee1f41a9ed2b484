/*
 * Checks that reading and writing pipe-separated log-on field lists keeps old lists readable
 * exactly as before, while letting any name or value survive a round trip. A copy of the former
 * step-by-step lookup is kept here as the reference. Fixed cases and thousands of random
 * escape-free lists must give the same answer through GetParamValue and through that copy. Further
 * tests cover Parse and ToText, the escapes written for '=', '|' and the escape character itself,
 * image button items, and a round trip through the data file.
 */
#include "logon/LogonFieldList.h"

#include "store/EntryStore.h"
#include "store/Helpers.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Built from LogonFieldList::EscapeChar so the cases can splice it into lists and compare with
// what ToText writes.
const QString Esc = QString(LogonFieldList::EscapeChar);

// The lookup as lists have always been read, step by step, to hold the new reader against.
void historicGetParamValue(QString& value, const QString& name, QString list)
{
    // Each pass reads one item up to the next '|'. A matching name overwrites value, so the last
    // match wins; with no match, value keeps what the caller put in.
    do {
        QString item;
        NextToken(list, QStringLiteral("|"), item);
        // Once the rest holds no '|' it is dropped, so a trailing item without its '|' is never
        // read: in "a=1|b=2" only "a=1" is looked at.
        if (!list.contains(QLatin1Char('|')))
            list.clear();
        QString itemName;
        NextToken(item, QStringLiteral("="), itemName);
        // Names compare with their letter case, and the value ends at the next '=', so "u=x=y"
        // gives "x".
        if (itemName == name)
            NextToken(item, QStringLiteral("="), value);
    } while (!list.isEmpty());
}

QString lookUp(const QString& list, const QString& name)
{
    // A marker that no case expects as a value, so a lookup that matched nothing is told apart
    // from one that found an empty value.
    QString value = QStringLiteral("<unchanged>");
    GetParamValue(value, name, list);
    return value;
}

} // namespace

TEST(LogonFieldList, ExistingListsReadAsTheyAlwaysDid)
{
    struct Case
    {
        QString list;
        QString name;
        QString value;
    };
    const QString unchanged = QStringLiteral("<unchanged>");
    const Case cases[] = {
        {"a=1|b=2", "b", unchanged},      // the last item lacks its "|"
        {"a=1|b=2", "a", "1"},            //
        {"b=2", "b", "2"},                // a list without any "|" is one item
        {"a=1|a=2|", "a", "2"},           // the last item of a name wins
        {"u=x=y|", "u", "x"},             // the value stops at the second "="
        {"User=bob|", "user", unchanged}, // names keep their letter case
        {"flag|", "flag", ""},            // an item without "=" has an empty value
        {"n=p|q|", "n", "p"},             // a "|" in a value ended the item early
        {"n=p|q|", "q", ""},              //
        {"", "", ""},                     // an empty list is one empty item
        {"=|", "", ""},                   // the capture's item for no password field
        {"a=1|", "", unchanged},          //
        {"a=1|=|", "x", unchanged},       //
        {"name=Zoë 名前\r\nline|", "name", "Zoë 名前\r\nline"},
        {"SUBMIT_FOR_NEXT_LOGON_FROM_QUILLABY=Sign in|IMAGE_TABINDEX=-2|", "IMAGE_TABINDEX", "-2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lookUp(c.list, c.name), c.value) << c.list.toStdString() << " / " << c.name.toStdString();
        // Each row also runs through the historic lookup, so a wrong expectation in the table
        // fails here instead of agreeing with a wrong new reader.
        QString historic = unchanged;
        historicGetParamValue(historic, c.name, c.list);
        EXPECT_EQ(historic, c.value) << "the table itself is wrong for " << c.list.toStdString();
    }
}

TEST(LogonFieldList, RandomExistingListsReadLikeTheHistoricLookup)
{
    // Lists as earlier versions could have written them: any mix of names, values, "=", "|",
    // blanks and line breaks, never the escape character.
    const QStringList pieces = {"a", "b", "B", "=", "|", "", " ", "\n", "é", "pw", "==", "||"};
    // A fixed seed makes every run build the same lists, so a failure can be repeated.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 3000; ++round) {
        QString list;
        const int length = random.bounded(12);
        for (int i = 0; i < length; ++i)
            list += pieces.at(random.bounded(pieces.size()));
        for (const QString name : {"a", "b", "B", "", "pw", " ", "\n"}) {
            QString expected = QStringLiteral("<unchanged>");
            historicGetParamValue(expected, name, list);
            ASSERT_EQ(lookUp(list, name), expected) << list.toStdString() << " / " << name.toStdString();
        }
    }
}

TEST(LogonFieldList, ParseListsEveryItemInOrder)
{
    const QList<LogonField> expected = {{"user", "ann"}, {"flag", ""}, {"u", "x"}, {"", ""}, {"user", "bob"}};
    // Every item up to the last '|' is listed in order, duplicates and the empty "=" item
    // included. "rest=ignored" has no closing '|' and is dropped, and "u=x=y" keeps only "x".
    EXPECT_EQ(LogonFieldList::Parse("user=ann|flag|u=x=y|=|user=bob|rest=ignored").Fields(), expected);
    // An empty text still yields one empty field, like the lookup table's empty-list row.
    EXPECT_EQ(LogonFieldList::Parse("").Fields(), (QList<LogonField>{{"", ""}}));
}

TEST(LogonFieldList, AnyNameAndValueSurviveTheRoundTrip)
{
    QString printableAscii;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        printableAscii += QChar(c);
    const QString hostile[] = {
        "",
        "=",
        "|",
        "=|=|",
        "p|q",
        "a=b",
        "|leading",
        "trailing=",
        Esc,
        Esc + "E",
        Esc + "B" + Esc,
        Esc + Esc + "X",
        "ünï 名前 🔑",
        "line\r\nbreak\nand\rmore",
        "\t tabs and blanks ",
        printableAscii,
    };
    for (const QString& text : hostile) {
        // The text serves both as a value and as a name, so escaping is checked on both sides of
        // '='.
        const LogonFieldList fields(
            QList<LogonField>{{"", ""}, {"user", text}, {text, "name-side"}, {"pass", text + text}});
        const QString list = fields.ToText();
        EXPECT_EQ(LogonFieldList::Parse(list).Fields(), fields.Fields()) << text.toStdString();
        EXPECT_EQ(lookUp(list, "user"), text) << text.toStdString();
        EXPECT_EQ(lookUp(list, text), "name-side") << text.toStdString();
        EXPECT_EQ(lookUp(list, "pass"), text + text) << text.toStdString();
    }
}

TEST(LogonFieldList, PlainListsAreWrittenAsBeforeAndEscapesOnlyWhereNeeded)
{
    LogonFieldList fields;
    fields.Append("user", "ann");
    fields.Append("pw", "s3cr3t!\"'<>&%\\");
    fields.AppendSubmit("Sign in");
    fields.Append("", "");
    // Nothing here needs escaping, so the text matches the old format exactly, with quotes, '<',
    // '&', '%' and a backslash untouched.
    EXPECT_EQ(fields.ToText(), "user=ann|pw=s3cr3t!\"'<>&%\\|SUBMIT_FOR_NEXT_LOGON_FROM_QUILLABY=Sign in|=|");

    const LogonFieldList hostile(QList<LogonField>{{"a=b", "p|q" + Esc}});
    // '=' in the name becomes Esc E, '|' in the value becomes Esc B, and the escape character
    // becomes Esc X. The item still ends in a plain '|'.
    EXPECT_EQ(hostile.ToText(), "a" + Esc + "Eb=p" + Esc + "Bq" + Esc + "X|");
}

TEST(LogonFieldList, ImageButtonsWriteTheirAddressAndTabIndex)
{
    LogonFieldList fields;
    fields.Append("user", "ann");
    fields.AppendImageButton("https://example.com/go.png", 3);
    fields.AppendImageButton("https://example.com/go.png?v=2&x=1", -1);
    EXPECT_TRUE(
        fields.ToText().startsWith("user=ann|SUBMIT_FOR_NEXT_LOGON_FROM_QUILLABY=https://example.com/go.png|"
                                   "IMAGE_TABINDEX=3|SUBMIT_FOR_NEXT_LOGON_FROM_QUILLABY=https://"))
        << fields.ToText().toStdString();

    // An image address with a query keeps its "=" now; it used to be cut there.
    const QString list = fields.ToText();
    // Both image buttons wrote a submit item. The last one wins, so the second address comes back
    // whole, its "=" included.
    EXPECT_EQ(lookUp(list, LogonFieldList::SubmitName), "https://example.com/go.png?v=2&x=1");
    EXPECT_EQ(lookUp(list, LogonFieldList::ImageTabIndexName), "-1");
    EXPECT_EQ(LogonFieldList::Parse(list).Fields(), fields.Fields());
}

TEST(LogonFieldList, LoneEscapeCharactersStayAsTheyAre)
{
    // An escape character at the end, before an unknown letter, or before another escape character
    // is kept as it is. In Esc Esc E only the second one pairs with E, giving '='.
    EXPECT_EQ(lookUp("v=a" + Esc + "|", "v"), "a" + Esc);
    EXPECT_EQ(lookUp("v=a" + Esc + "Zb|", "v"), "a" + Esc + "Zb");
    EXPECT_EQ(lookUp("v=" + Esc + Esc + "E|", "v"), Esc + "=");
}

TEST(LogonFieldList, EscapedListsSurviveTheDataFile)
{
    testsupport::TempHome home;
    EntryStore store;
    store.SetDataFile(home.file("data.qvkx"));
    caBlock entry;
    InitBlock(entry);
    entry.New = true;
    entry.name = "bank";
    const LogonFieldList fields(
        QList<LogonField>{{"user", "ann=1"}, {"pw", "a|b=c" + Esc + "\r\n'\"&<>"}, {"", ""}});
    // The escaped list is stored as the entry's pass, with CR LF and XML-special characters beside
    // it, to check that the file keeps it exactly.
    entry.pass = fields.ToText();
    ASSERT_TRUE(store.ReadWriteXMLBlock(entry));

    caBlock read;
    read.Read = 1;
    read.NodeIndex = entry.id;
    ASSERT_TRUE(store.ReadWriteXMLBlock(read));
    EXPECT_EQ(read.pass, entry.pass);
    EXPECT_EQ(LogonFieldList::Parse(read.pass).Fields(), fields.Fields());
}
