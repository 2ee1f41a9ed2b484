// Netscape's history file in the Mork 1.4 format: the column dictionary, value dictionaries,
// escapes, continued lines, rows and times, and the files that are refused.
#include "tools/privacy/MorkHistory.h"

#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using testsupport::TempHome;

namespace {

const QString Fixtures = QStringLiteral(QUILLABY_SOURCE_DIR "/tests/tools/privacy/fixtures");
// Beside the project, or in the shared folder of the machine where worktrees live apart from it.
const QString RealWorld =
    QDir(QStringLiteral(QUILLABY_SOURCE_DIR "/../shared/fixtures/real-world/profile")).exists()
        ? QStringLiteral(QUILLABY_SOURCE_DIR "/../shared/fixtures/real-world/profile")
        : QStringLiteral("/work/shared/fixtures/real-world/profile");
// Standard time one hour east of UTC, two in summer: the summer shift is never applied.
const QTimeZone Berlin("Europe/Berlin");

class MorkHistoryTest : public ::testing::Test
{
protected:
    QString write(const QByteArray& bytes)
    {
        const QString path = home.file("history.dat");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    TempHome home;
};

TEST_F(MorkHistoryTest, RowsGetTheirAddressLastVisitAndCountFromBothDictionaries)
{
    ASSERT_TRUE(Berlin.isValid());
    const MorkHistory history = ReadMorkHistory(Fixtures + "/history.dat", "NN9", Berlin);
    EXPECT_EQ(history.error, "");
    EXPECT_EQ(
        history.rows,
        (PrivacyRows{
            // An escaped ")" inside a value; a count with blanks around it.
            {"http://example.org/a)b", "http://example.org/a)b", "09/09/2001 02:46:40", "7", "NN9"},
            // A value continued on the next line; a summer date in standard time; no count.
            {"http://example.org/very/long/address/that/goes/on/and/on",
             "http://example.org/very/long/address/that/goes/on/and/on", "08/29/2008 09:53:20", "1", "NN9"},
            // Literal values with an escaped backslash; the first moment of 1970.
            {"http://literal.example/x\\y", "http://literal.example/x\\y", "01/01/1970 01:00:00", "2", "NN9"},
            // A value id no dictionary defines.
            {"ERROR", "ERROR", "09/09/2001 02:46:40", "1", "NN9"},
        }));
}

TEST_F(MorkHistoryTest, TimesAreShownInTheZonesStandardTime)
{
    EXPECT_EQ(MorkTimeText("0", QTimeZone::utc()), "01/01/1970");
    EXPECT_EQ(MorkTimeText("0", QTimeZone("America/New_York")), "12/31/1969 19:00:00");
    // 2008-08-29 08:53:20 UTC, in New York's winter offset (UTC-5), not its summer one.
    EXPECT_EQ(MorkTimeText("1220000000000000", QTimeZone("America/New_York")), "08/29/2008 03:53:20");
    EXPECT_EQ(MorkTimeText("x1220000000y000000", Berlin), "08/29/2008 09:53:20");
    EXPECT_EQ(MorkTimeText("LastVisitDate", Berlin), "");
}

TEST_F(MorkHistoryTest, FilesThatAreNotMorkOrBreakTheFormatGiveError)
{
    const QByteArray header = "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n< <(a=c)> // (f=iso-8859-1)\n";
    const QByteArray columns = "(82=URL)(84=LastVisitDate)(85=FirstVisitDate)(86=VisitCount)>\n";
    const QByteArray goodRow = "<(90=http://a.example/)(91=0)>\n[1(^82^90)(^84^91)(^85^91)]\n";
    struct Case
    {
        QByteArray bytes;
        int rows;
        QString error;
    } cases[] = {
        {"", 0, ""},
        {"<html>not a history</html>\n" + columns + goodRow, 0, "Error"},
        {"\n" + header + columns, 0, "Error"},
        {"// <!-- <mdb:mork:z v=\"1.4\"/> -->\n", 0, "Error"}, // ends after line 1
        {header + "(82=URL)(84=LastVisitDate)", 0, "Error"},   // the dictionary never ends
        {header + "(82=URL)x(84=LastVisitDate)>", 0, "Error"}, // a stray character in it
        {header + "82=URL>", 0, "Error"},
        {header + columns + goodRow + "[2(82=x)]\n" + goodRow, 1, "Error"}, // a cell without "^"
        {header + columns + goodRow + goodRow, 2, ""},
        {header + columns + "[1(^82=only one cell)]", 0, ""},
    };
    for (const Case& c : cases) {
        const MorkHistory history = ReadMorkHistory(write(c.bytes), "N", Berlin);
        EXPECT_EQ(history.rows.size(), c.rows) << c.bytes.toStdString();
        EXPECT_EQ(history.error, c.error) << c.bytes.toStdString();
    }
    EXPECT_TRUE(ReadMorkHistory(home.file("missing.dat"), "N", Berlin).rows.isEmpty());
    EXPECT_EQ(ReadMorkHistory(home.file("missing.dat"), "N", Berlin).error, "");
}

TEST_F(MorkHistoryTest, ASingleCellRowEmptiesTheValuesOfTheRowBefore)
{
    const QByteArray bytes = "// <!-- <mdb:mork:z v=\"1.4\"/> -->\r\n< <(a=c)>\r\n"
                             "(82=URL)(84=LastVisitDate)(85=FirstVisitDate)(86=VisitCount)>\r\n"
                             "[1(^82=http://a.example/)(^84=0)(^85=0)(^86=5)]\r\n"
                             "[2(^86=9)]\r\n"
                             "[3(^82=http://b.example/)(^84=0)]\r\n";
    const MorkHistory history = ReadMorkHistory(write(bytes), "N", QTimeZone::utc());
    EXPECT_EQ(history.rows,
              (PrivacyRows{{"http://a.example/", "http://a.example/", "01/01/1970", "5", "N"},
                           {"http://b.example/", "http://b.example/", "01/01/1970", "1", "N"}}));
}

TEST_F(MorkHistoryTest, ACellTakesTheValueItsIdHadWhenTheCellWasRead)
{
    const QByteArray bytes = "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n< <(a=c)>\n"
                             "(82=URL)(84=LastVisitDate)(85=FirstVisitDate)(86=VisitCount)>\n"
                             "<(A0=http://first.example/)(A1=0)>\n"
                             "[1(^82^A0)(^84^A1)(^85^A1)(^86=1)]\n"
                             // Defined again: rows after this take the new text, twice over in
                             // one dictionary the last one counts.
                             "<(A0=http://second.example/)(A0=http://third.example/)>\n"
                             "[2(^82^A0)(^84^A1)(^85^A1)]\n"
                             // B0 is defined only after the row that refers to it.
                             "[3(^82^B0)(^84^A1)(^85^A1)]\n"
                             "<(B0=http://late.example/)>\n"
                             "[4(^82^B0)(^84^A1)(^85^A1)]\n";
    const MorkHistory history = ReadMorkHistory(write(bytes), "N", QTimeZone::utc());
    EXPECT_EQ(history.error, "");
    EXPECT_EQ(history.rows,
              (PrivacyRows{{"http://first.example/", "http://first.example/", "01/01/1970", "1", "N"},
                           {"http://third.example/", "http://third.example/", "01/01/1970", "1", "N"},
                           {"ERROR", "ERROR", "01/01/1970", "1", "N"},
                           {"http://late.example/", "http://late.example/", "01/01/1970", "1", "N"}}));
}

TEST_F(MorkHistoryTest, AHistoryFileWrittenByTheBrowser)
{
    if (!QDir(RealWorld).exists())
        GTEST_SKIP() << "the shared real-world fixtures are not here: " << RealWorld.toStdString();
    const MorkHistory history =
        ReadMorkHistory(RealWorld + "/chromium-archived_firefox2_history.dat", "N", Berlin);
    EXPECT_EQ(history.error, "");
    // 1205364946314923 microseconds: 2008-03-12 23:35:46 UTC.
    EXPECT_EQ(history.rows, (PrivacyRows{{"http://en-us.www.mozilla.com/", "http://en-us.www.mozilla.com/",
                                          "03/13/2008 00:35:46", "1", "N"}}));
}

} // namespace
