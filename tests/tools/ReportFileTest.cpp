// A prepared report through its own file and back, and the files that are refused: cut short,
// changed by a byte, of a newer version, or no report file at all.
#include "tools/reports/ReportFile.h"

#include "ReportFixtures.h"
#include "support/TestApplication.h"
#include "tools/reports/ReportData.h"
#include "tools/reports/ReportTextIndex.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace testsupport;
using namespace reportfixtures;

namespace {

class ReportFileTest : public ::testing::Test
{
protected:
    ReportFileTest()
    {
        TestApplication();
        OpenWithEntries(session, home, SampleEntries());
    }

    PreparedReport prepare(const ReportTemplate& report)
    {
        EntryReportData data(session.Store());
        return BandEngine(QDateTime(QDate(2026, 12, 13), QTime(10, 11, 12))).Prepare(report, data);
    }

    TempHome home;
    Session session;
};

void expectSamePages(const PreparedReport& read, const PreparedReport& written)
{
    EXPECT_EQ(read.title, written.title);
    EXPECT_EQ(read.paper, written.paper);
    EXPECT_EQ(read.marginMm, written.marginMm);
    EXPECT_EQ(read.secret, written.secret);
    EXPECT_EQ(read.area, written.area);
    ASSERT_EQ(read.pages.size(), written.pages.size());
    for (int p = 0; p < read.pages.size(); ++p) {
        ASSERT_EQ(read.pages[p].bands.size(), written.pages[p].bands.size());
        for (int b = 0; b < read.pages[p].bands.size(); ++b) {
            const PreparedBand& band = read.pages[p].bands[b];
            const PreparedBand& expected = written.pages[p].bands[b];
            EXPECT_EQ(band.top, expected.top);
            EXPECT_EQ(band.height, expected.height);
            ASSERT_EQ(band.cells.size(), expected.cells.size());
            for (int c = 0; c < band.cells.size(); ++c) {
                EXPECT_EQ(band.cells[c].rect, expected.cells[c].rect);
                EXPECT_EQ(band.cells[c].text, expected.cells[c].text);
                EXPECT_EQ(band.cells[c].lines, expected.cells[c].lines);
            }
        }
    }
    EXPECT_EQ(ReportTextIndex(read).Spots(), ReportTextIndex(written).Spots());
}

TEST_F(ReportFileTest, BothReportsComeBackFromTheirFilesAsTheyWereLaidOut)
{
    for (const ReportTemplate* report : {&BookmarkListTemplate(), &PasswordListTemplate()}) {
        const PreparedReport written = prepare(*report);
        const QString path = home.file(written.title + ".qvkr");
        ASSERT_EQ(ReportFile::Write(path, written, false).outcome, FileWriteOutcome::Written);
        const ReportReadResult read = ReportFile::Read(path);
        ASSERT_TRUE(read.report.has_value()) << read.message.toStdString();
        expectSamePages(*read.report, written);
        // The password list's three log-on fields stand on three lines.
        if (written.secret) {
            EXPECT_EQ(read.report->pages[0].bands[2].cells[2].lines,
                      QStringList({"login=anna@example.org", "passwd=S3cret!", "remember=on"}));
        }
    }
}

TEST_F(ReportFileTest, APasswordListIsForTheUserAloneAndAFileIsReplacedOnlyWhenAllowed)
{
    const QString path = home.file("passwords.qvkr");
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    existing.close();

    const PreparedReport passwords = prepare(PasswordListTemplate());
    const ReportWriteResult asked = ReportFile::Write(path, passwords, false);
    EXPECT_EQ(asked.outcome, FileWriteOutcome::Exists);
    EXPECT_TRUE(asked.message.contains("already exists")) << asked.message.toStdString();
    EXPECT_EQ(QFile(path).size(), 7);

    ASSERT_EQ(ReportFile::Write(path, passwords, true).outcome, FileWriteOutcome::Written);
    struct stat info = {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_TRUE(ReportFile::Read(path).report.has_value());
}

TEST_F(ReportFileTest, AFileThatIsNoWholeReportIsRefusedWithItsReason)
{
    const QByteArray good = ReportFile::Bytes(prepare(BookmarkListTemplate()));
    ASSERT_TRUE(ReportFile::FromBytes(good, nullptr).has_value());
    QByteArray flipped = good;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x20);
    QByteArray newer = good;
    qToBigEndian<quint32>(ReportFile::FormatVersion + 1, newer.data() + 8);
    QByteArray longer = good;
    longer.insert(40, "x");

    const QString notReport = "The file is not a report saved by Quillaby.";
    const QString damaged = "The report file is damaged or incomplete.";
    const struct
    {
        const char* what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"empty", QByteArray(), notReport},
        {"a PDF document", QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n"), notReport},
        {"the header alone", good.left(20), damaged},
        {"cut short", good.left(good.size() - 1), damaged},
        {"cut in half", good.left(good.size() / 2), damaged},
        {"a byte changed", flipped, damaged},
        {"a byte added", longer, damaged},
        {"a line end changed in transfer", QByteArray(good).replace(4, 2, "\n"), notReport},
        {"a newer version", newer, "The report file was saved by a newer version of Quillaby."},
    };
    for (const auto& c : cases) {
        QString why;
        EXPECT_FALSE(ReportFile::FromBytes(c.bytes, &why).has_value()) << c.what;
        EXPECT_EQ(why, c.message) << c.what;
    }
}

} // namespace
