// A prepared report through its own file and back, a file saved by an earlier version, and the
// files that are refused: cut short, changed by a byte, of a newer version, no report file at all,
// or declaring more than they hold or than a report may take.
#include "tools/reports/ReportFile.h"

#include "ReportFixtures.h"
#include "support/CraftedReports.h"
#include "support/TestApplication.h"
#include "tools/reports/ReportData.h"
#include "tools/reports/ReportTextIndex.h"

#include <QCryptographicHash>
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

TEST_F(ReportFileTest, AReportSavedByAnEarlierVersionStillOpens)
{
    // Saved before the reader weighed what a file declares; the format is the same.
    const ReportReadResult read =
        ReportFile::Read(QStringLiteral(QUILLABY_SOURCE_DIR "/tests/tools/golden/reports/passwords.qvkr"));
    ASSERT_TRUE(read.report.has_value()) << read.message.toStdString();
    const PreparedReport& report = *read.report;
    EXPECT_EQ(report.title, "Password List");
    EXPECT_TRUE(report.secret);
    ASSERT_EQ(report.pages.size(), 1);
    ASSERT_EQ(report.pages[0].bands.size(), 4);
    EXPECT_EQ(report.pages[0].bands[2].cells[0].text, "Mail \"Work\"");
    EXPECT_EQ(report.pages[0].bands[2].cells[2].lines,
              QStringList({"login=anna@example.org", "passwd=S3cret!", "remember=on"}));
    EXPECT_EQ(ReportTextIndex(report).Find("example", Qt::CaseInsensitive).size(), 4);
}

// The file with its hash made again after a change, as one who crafts a file would.
QByteArray signedAgain(QByteArray bytes)
{
    bytes.chop(32);
    return bytes + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The packed body's declared size (the 4 bytes after the file's 20-byte header) set to another.
QByteArray declaringUnpackedSize(const QByteArray& file, quint32 size)
{
    QByteArray changed = file;
    qToBigEndian<quint32>(size, changed.data() + 20);
    return signedAgain(changed);
}

TEST_F(ReportFileTest, AFileThatDeclaresMoreThanItHoldsOrThanAReportMayTakeIsRefusedWithItsReason)
{
    // The bodies below are sound in everything but what the case names.
    CraftedReportBody sound;
    sound.Count(1).Count(1).Number(0).Number(30).Count(2).Cell("Alpha").Cell("Beta");
    ASSERT_TRUE(ReportFile::FromBytes(sound.File(), nullptr).has_value());

    CraftedReportBody pages;
    pages.Count(1000).Count(0);
    CraftedReportBody rows;
    rows.Count(1).Count(100).Number(0).Number(30).Count(0);
    CraftedReportBody cells;
    cells.Count(1).Count(1).Number(0).Number(30).Count(50).Cell("Alpha").Cell("Beta");
    CraftedReportBody lines;
    lines.Count(1).Count(1).Number(0).Number(30).Count(1).Number(2).Number(4).Number(200).Number(19);
    lines.Text("Alpha").Count(1000).Raw(QByteArray(100, '\xFF'));
    CraftedReportBody text;
    text.Count(1).Count(1).Number(0).Number(30).Count(1).Number(2).Number(4).Number(200).Number(19);
    text.Count(0x7FFFFFFE).Raw("Alpha");
    CraftedReportBody longer;
    longer.Count(1).Count(0).Raw("x");
    CraftedReportBody soundAndMore;
    soundAndMore.Count(1).Count(1).Number(0).Number(30).Count(2).Cell("Alpha").Cell("Beta").Raw("more");

    const ReportLimits defaults;
    const QByteArray bomb = PageBombFile(16'777'216);
    const struct
    {
        const char* what;
        QByteArray bytes;
        ReportLimits limits;
        QString message;
    } cases[] = {
        {"16,777,216 pages of no rows in a small file", bomb, defaults,
         "The report file declares 16,777,216 pages; Quillaby opens reports of up to 50,000 pages."},
        {"one page more than allowed", PageBombFile(4), ReportLimits{3, defaults.memoryBytes},
         "The report file declares 4 pages; Quillaby opens reports of up to 3 pages."},
        {"more pages than its bytes hold", pages.File(), defaults,
         "The report file is damaged: it declares more pages than it holds."},
        {"more rows than its bytes hold", rows.File(), defaults,
         "The report file is damaged: it declares more rows than it holds."},
        {"more cells than its bytes hold", cells.File(), defaults,
         "The report file is damaged: it declares more cells than it holds."},
        {"more lines than its bytes hold", lines.File(), defaults,
         "The report file is damaged: it declares more lines than it holds."},
        {"a text longer than the rest of the file", text.File(), defaults,
         "The report file is damaged: it declares more text than it holds."},
        {"pages that would take more memory than a report may", sound.File(), ReportLimits{50'000, 200},
         "The report file's pages would take more than the 200 bytes of memory that Quillaby gives a "
         "report."},
        {"a body larger than a report may take", sound.File(), ReportLimits{50'000, 60},
         "The report file is larger than the 60 bytes that Quillaby opens."},
        {"a body that unpacks to more than it declares",
         declaringUnpackedSize(soundAndMore.File(), quint32(sound.Bytes().size())), defaults,
         "The report file is damaged or incomplete."},
        {"a body that unpacks to less than it declares",
         declaringUnpackedSize(sound.File(), quint32(sound.Bytes().size() + 1)), defaults,
         "The report file is damaged or incomplete."},
        {"a byte after the last page", longer.File(), defaults, "The report file is damaged or incomplete."},
    };
    // The file the bomb is: a few tens of kilobytes.
    EXPECT_LT(bomb.size(), 100'000);
    for (const auto& c : cases) {
        QString why;
        EXPECT_FALSE(ReportFile::FromBytes(c.bytes, &why, c.limits).has_value()) << c.what;
        EXPECT_EQ(why.toStdString(), c.message.toStdString()) << c.what;
    }

    // At the limits, a file opens.
    EXPECT_TRUE(ReportFile::FromBytes(PageBombFile(3), nullptr, ReportLimits{3, defaults.memoryBytes}));
}

TEST_F(ReportFileTest, AFileLargerThanAReportMayTakeIsNotReadAtAll)
{
    const QString path = home.file("large.qvkr");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1000, 'x'));
    file.close();
    // Read, it is no report; larger than the limit, it is not even looked at.
    EXPECT_TRUE(ReportFile::Read(path).message.endsWith("The file is not a report saved by Quillaby."));
    const ReportReadResult read = ReportFile::Read(path, ReportLimits{3, 999});
    EXPECT_FALSE(read.report.has_value());
    EXPECT_TRUE(read.message.endsWith("The report file is larger than the 999 bytes that Quillaby opens."))
        << read.message.toStdString();
}

} // namespace
