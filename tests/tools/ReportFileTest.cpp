// A prepared report through its own file and back, holding what its pages draw, a file saved by
// an earlier version, and the files that are refused: cut short, changed by a byte, of a newer
// version, no report file at all, or declaring more than they hold, than a page of their paper can
// show or than a report may take.
#include "tools/reports/ReportFile.h"

#include "ReportFixtures.h"
#include "support/CraftedReports.h"
#include "support/ReadFreeingPipe.h"
#include "support/TestApplication.h"
#include "tools/reports/PageCapacity.h"
#include "tools/reports/ReportData.h"
#include "tools/reports/ReportTextIndex.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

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

// The report read holds the pages written as they show them: every cell with its place, its whole
// text and the lines of it that stand on the paper.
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
                const QStringList shown = LinesShown(written, expected, expected.cells[c]);
                EXPECT_TRUE(band.cells[c].lines == shown)
                    << "page " << p << ", row " << b << ", cell " << c << ": " << band.cells[c].lines.size()
                    << " lines read, " << shown.size() << " shown";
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

TEST_F(ReportFileTest, APipeADeviceOrAFileThatCannotBeReadIsRefusedWithItsReasonAndALinkToAReportOpens)
{
    const QString pipe = home.file("pipe.qvkr");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = home.file("zero.qvkr");
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    const PreparedReport written = prepare(BookmarkListTemplate());
    ASSERT_EQ(ReportFile::Write(home.file("saved.qvkr"), written, false).outcome, FileWriteOutcome::Written);
    // The process's own memory, whose first page no process has: its read fails.
    const QString memory = home.file("memory.qvkr");
    ASSERT_EQ(::symlink("/proc/self/mem", QFile::encodeName(memory).constData()), 0);
    const QString link = home.file("link.qvkr");
    ASSERT_EQ(::symlink("saved.qvkr", QFile::encodeName(link).constData()), 0);

    const struct
    {
        QString path;
        QString message;
    } refused[] = {
        {pipe, QStringLiteral("The report file \"%1\" could not be opened: it is a named pipe, not a file")
                   .arg(pipe)},
        {zero,
         QStringLiteral("The report file \"%1\" could not be opened: it is a device, not a file").arg(zero)},
        {memory, QStringLiteral("The report file \"%1\" could not be read: Input/output error").arg(memory)},
    };
    for (const auto& c : refused) {
        const ReportReadResult read = ReadFreeingPipe(c.path, [&c] { return ReportFile::Read(c.path); });
        EXPECT_FALSE(read.report.has_value());
        EXPECT_EQ(read.message.toStdString(), c.message.toStdString());
    }

    const ReportReadResult read = ReportFile::Read(link);
    ASSERT_TRUE(read.report.has_value()) << read.message.toStdString();
    expectSamePages(*read.report, written);
}

TEST_F(ReportFileTest, AFileWhoseSizeSaysNothingIsReadNoFurtherThanAReportMayTake)
{
    // The system gives the process's own map a size of 0; it holds far more than 64 bytes.
    const QString map = home.file("map.qvkr");
    ASSERT_EQ(::symlink("/proc/self/maps", QFile::encodeName(map).constData()), 0);
    const ReportReadResult read = ReportFile::Read(map, ReportLimits{3, 64});
    EXPECT_FALSE(read.report.has_value());
    EXPECT_EQ(read.message.toStdString(),
              QStringLiteral("\"%1\": The report file is larger than the 64 bytes that Quillaby opens.")
                  .arg(map)
                  .toStdString());
}

// What a page of the crafted reports' paper shows.
PageCapacity craftedPage()
{
    return PageCapacity(QPageSize::A4, CraftedReportBody::Margin);
}

QString tooMany(qint64 count, const char* what, const char* paper = "A4",
                const PageCapacity& capacity = craftedPage())
{
    return QStringLiteral("Page 1 of the report file holds %L1 %2, more than a page of %3 can show (%L4).")
        .arg(count)
        .arg(QLatin1String(what), QLatin1String(paper))
        .arg(capacity.MostLines());
}

QString tooMuchText()
{
    return QStringLiteral(
               "Page 1 of the report file holds more text than a page of A4 can show (%L1 characters).")
        .arg(craftedPage().MostCharacters());
}

TEST_F(ReportFileTest, APageThatHoldsMoreThanAPageOfItsPaperCanShowIsRefusedWithItsReason)
{
    const qint64 lines = craftedPage().MostLines();
    const qint64 characters = craftedPage().MostCharacters();
    // Some thousands of lines of 10-point text fit on a sheet of A4, tens of thousands of characters.
    EXPECT_GT(lines, 3'000);
    EXPECT_LT(lines, 10'000);
    EXPECT_GT(characters, 20'000);
    EXPECT_LT(characters, 100'000);
    const QString x = QStringLiteral("x");

    // Each body: one page of one row (at the page's top) that holds what the case names.
    auto onePage = [](CraftedReportBody& body, quint32 cells) -> CraftedReportBody& {
        return body.Count(1).Count(1).Number(0).Number(30).Count(cells);
    };
    // Cells side by side of sixty lines each (all on the paper), that many lines in all.
    auto linesOnThePaper = [&onePage, &x](CraftedReportBody& body, qint64 count) {
        const quint32 full = quint32(count / 60);
        const quint32 rest = quint32(count % 60);
        onePage(body, full + (rest > 0 ? 1 : 0));
        for (quint32 c = 0; c < full; ++c)
            body.CellOfLines(4, 60, x);
        if (rest > 0)
            body.CellOfLines(4, rest, x);
    };
    // Whatever they hold, 23,000,000 lines would take more memory than a report may: that is found
    // before they are weighed against the page.
    CraftedReportBody millions;
    onePage(millions, 1).CellOfLines(4, 23'000'000, QString(""));
    const QByteArray millionsFile = millions.File();
    // Beyond the paper, above or below it, each line counts as one character, whatever it holds.
    CraftedReportBody nineMillion;
    onePage(nineMillion, 1).CellOfLines(4, 9'000'000, x);
    const QByteArray nineMillionFile = nineMillion.File();
    CraftedReportBody tooManyBelow;
    onePage(tooManyBelow, 1).CellOfLines(2000, quint32(characters) + 1, QString());
    CraftedReportBody tooManyAbove;
    onePage(tooManyAbove, 1).CellOfLines(-1e6, quint32(characters) + 1, QString());
    CraftedReportBody oneLineTooMany;
    linesOnThePaper(oneLineTooMany, lines + 1);
    CraftedReportBody cells;
    onePage(cells, quint32(lines) + 1).Raw(QByteArray((lines + 1) * 40, '\0'));
    CraftedReportBody rows;
    rows.Count(1).Count(quint32(lines) + 1).Raw(QByteArray((lines + 1) * 20, '\0'));
    CraftedReportBody longLine;
    onePage(longLine, 1).CellOfLines(4, 1, QString(characters + 1, QChar('i')));
    // Sixty lines down the paper, that together hold one character too many.
    CraftedReportBody longLines;
    onePage(longLines, 1).CellOfLines(4, 60, QString(characters / 60 + 1, QChar('i')));
    // Letter is wider and shorter than A4.
    const PageCapacity letter(QPageSize::Letter, CraftedReportBody::Margin);
    EXPECT_NE(letter.MostLines(), lines);
    CraftedReportBody rowsOnLetter(QStringLiteral("Crafted"), QPageSize::Letter);
    rowsOnLetter.Count(1)
        .Count(quint32(letter.MostLines()) + 1)
        .Raw(QByteArray((letter.MostLines() + 1) * 20, '\0'));
    CraftedReportBody noPaper(QStringLiteral("Crafted"), QPageSize::Custom);
    onePage(noPaper, 1).Cell(x);

    const struct
    {
        const char* what;
        QByteArray bytes;
        QString message;
    } refused[] = {
        {"23,000,000 empty lines in one cell", millionsFile,
         QStringLiteral("The report file's pages would take more than the %1 of memory that Quillaby gives a "
                        "report.")
             .arg(QLocale().formattedDataSize(ReportLimits().memoryBytes))},
        {"9,000,000 one-letter lines in one cell, nearly all of them below the paper", nineMillionFile,
         tooMuchText()},
        {"one line below the paper more than there are characters", tooManyBelow.File(), tooMuchText()},
        {"one line above the paper more than there are characters", tooManyAbove.File(), tooMuchText()},
        {"one line on the paper more than fits", oneLineTooMany.File(),
         tooMany(lines + 1, "lines on the paper")},
        {"one cell more than fits", cells.File(), tooMany(lines + 1, "cells")},
        {"one row more than fits", rows.File(), tooMany(lines + 1, "rows")},
        {"one row more than fits on Letter", rowsOnLetter.File(),
         tooMany(letter.MostLines() + 1, "rows", "Letter", letter)},
        {"one line of one character more than fits", longLine.File(), tooMuchText()},
        {"lines down the paper that hold one character more than fits", longLines.File(), tooMuchText()},
        {"a paper of no size", noPaper.File(), "The report file is damaged or incomplete."},
    };
    // The reports of millions of lines are small files.
    EXPECT_LT(millionsFile.size(), 100'000);
    EXPECT_LT(nineMillionFile.size(), 100'000);
    for (const auto& c : refused) {
        QString why;
        EXPECT_FALSE(ReportFile::FromBytes(c.bytes, &why).has_value()) << c.what;
        EXPECT_EQ(why.toStdString(), c.message.toStdString()) << c.what;
    }

    // What fits opens, and so do lines below the paper, whatever they hold: they are not drawn.
    CraftedReportBody asManyLines;
    linesOnThePaper(asManyLines, lines);
    CraftedReportBody asMuchText;
    onePage(asMuchText, 1).CellOfLines(4, 60, QString(characters / 60, QChar('i')));
    CraftedReportBody belowThePaper;
    onePage(belowThePaper, 1).CellOfLines(2000, 1, QString(characters + 1, QChar('i')));
    CraftedReportBody tallerThanThePage;
    onePage(tallerThanThePage, 1).CellOfLines(4, 20'000, QString(40, QChar('i')));
    CraftedReportBody asManyBelow;
    onePage(asManyBelow, 1).CellOfLines(2000, quint32(characters), QString());
    const struct
    {
        const char* what;
        QByteArray bytes;
    } opened[] = {
        {"as many lines on the paper as fit", asManyLines.File()},
        {"as many characters on the paper as fit", asMuchText.File()},
        {"a long line below the paper", belowThePaper.File()},
        {"20,000 lines of 40 characters, most of them below the paper", tallerThanThePage.File()},
        {"as many lines below the paper as there are characters", asManyBelow.File()},
    };
    for (const auto& c : opened) {
        QString why;
        EXPECT_TRUE(ReportFile::FromBytes(c.bytes, &why).has_value()) << c.what << ": " << why.toStdString();
    }
}

// Of every page of the report, the most lines on its paper and the most characters there, each line
// counting as one at least.
struct Fullest
{
    qint64 lines = 0;
    qint64 characters = 0;
};

Fullest fullestPage(const PreparedReport& report)
{
    const PageCapacity capacity(report);
    Fullest fullest;
    for (const PreparedPage& page : report.pages) {
        Fullest holds;
        for (const PreparedBand& band : page.bands) {
            for (const PreparedCell& cell : band.cells) {
                const PageCapacity::LineRange shown =
                    capacity.LinesOnPaper(band.top, cell.rect, cell.lines.size());
                holds.lines += shown.size();
                for (qsizetype i = shown.first; i < shown.end; ++i)
                    holds.characters += std::max<qsizetype>(1, cell.lines[i].size());
            }
        }
        fullest.lines = std::max(fullest.lines, holds.lines);
        fullest.characters = std::max(fullest.characters, holds.characters);
    }
    return fullest;
}

TEST_F(ReportFileTest, TheFullestPagesOfBothReportsAndEntriesTallerThanAPageOpenAgain)
{
    // Entries whose every field fills its column of either report down a whole page with the
    // narrowest letters and marks (in the password list the address runs on beyond the paper),
    // some named with emoji joined into families; entries of a few lines each; an address that is
    // a picture of 150 KB and a field list of 3,000 items, each far taller than a page.
    const QString narrow = QStringLiteral("il.|I,j:'!");
    const QString family = QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    auto append = [this](const QString& name, const QString& folder, const QString& website,
                         const QString& pass) {
        caBlock entry;
        InitBlock(entry, QDate(2026, 12, 1));
        entry.name = name;
        entry.folder = folder;
        entry.website = website;
        entry.pass = pass;
        session.AppendEntry(entry);
    };
    for (int i = 0; i < 30; ++i) {
        append(i % 3 == 2 ? family.repeated(1200) : narrow.repeated(420), "/" + narrow.repeated(350),
               "https://" + narrow.repeated(680), narrow.repeated(610) + "|");
    }
    for (int i = 0; i < 100; ++i) {
        append(narrow.repeated(30), "/" + narrow.repeated(30), "https://" + narrow.repeated(60),
               i % 2 == 0 ? QStringLiteral("i=l|").repeated(40) : narrow.repeated(60) + "|");
    }
    QByteArray picture(150'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < picture.size(); ++i)
        picture[i] = char((i * 7919 + 13) % 251);
    append("Picture", "", "data:image/png;base64," + QString::fromLatin1(picture.toBase64()), "");
    QString manyFields;
    for (int i = 0; i < 3000; ++i)
        manyFields += QStringLiteral("field%1=value%1|").arg(i);
    append("Many fields", "", "https://fields.example/", manyFields);

    for (const ReportTemplate* report : {&BookmarkListTemplate(), &PasswordListTemplate()}) {
        SCOPED_TRACE(report->title.toStdString());
        const PreparedReport written = prepare(*report);
        const PageCapacity capacity(written);
        // The pages are as full as pages of this program get, and one holds a tall entry.
        const Fullest fullest = fullestPage(written);
        EXPECT_GT(fullest.characters, capacity.MostCharacters() / 4);
        // The tall entries run on far beyond the paper; the file leaves that out.
        EXPECT_GT(LinesBeyondThePaper(written), 0);
        const QString path = home.file(written.title + ".qvkr");
        ASSERT_EQ(ReportFile::Write(path, written, false).outcome, FileWriteOutcome::Written);
        const ReportReadResult read = ReportFile::Read(path);
        ASSERT_TRUE(read.report.has_value()) << read.message.toStdString();
        expectSamePages(*read.report, written);
        EXPECT_EQ(LinesBeyondThePaper(*read.report), 0);
        std::cout << written.title.toStdString() << ": " << written.pages.size()
                  << " pages; the fullest holds " << fullest.lines << " of " << capacity.MostLines()
                  << " lines on the paper, " << fullest.characters << " of " << capacity.MostCharacters()
                  << " characters" << std::endl;
    }
}

TEST_F(ReportFileTest, ASavedReportHoldsTheLinesItsPagesDrawAndNoneBeyondThePaper)
{
    // One page of A4 of four rows: one at the top whose cell's lines all stand on the paper, one
    // whose cell runs on far below the paper's bottom edge, one standing out above its top edge, and
    // one wholly below it. Each line is named for where it stands.
    PreparedReport written;
    written.title = QStringLiteral("Tall");
    written.paper = QPageSize::A4;
    written.marginMm = CraftedReportBody::Margin;
    written.area = QSizeF(718, 1040);
    PreparedPage& page = written.pages.emplace_back();
    const struct
    {
        qreal top;
        int lines;
    } rows[] = {{0, 3}, {100, 400}, {-300, 40}, {1500, 5}};
    for (int r = 0; r < int(std::size(rows)); ++r) {
        PreparedBand& band = page.bands.emplace_back();
        band.top = rows[r].top;
        PreparedCell cell;
        cell.rect = QRectF(2 + 240 * (r % 3), 4, 200, rows[r].lines * BandEngine::LineHeight() + 2);
        for (int l = 0; l < rows[r].lines; ++l)
            cell.lines.append(QStringLiteral("row%1line%2end").arg(r).arg(l));
        cell.text = cell.lines.join(QLatin1Char('\n'));
        band.height = cell.rect.bottom();
        band.cells.append(cell);
    }
    const QList<std::pair<QPointF, QString>> drawn = LinesDrawn(written);
    QStringList drawnLines;
    for (const auto& line : drawn)
        drawnLines.append(line.second);

    QString why;
    const std::optional<PreparedReport> read = ReportFile::FromBytes(ReportFile::Bytes(written), &why);
    ASSERT_TRUE(read.has_value()) << why.toStdString();
    // The page draws the same lines in the same places, and its cells keep their whole texts.
    EXPECT_EQ(LinesDrawn(*read), drawn);
    EXPECT_EQ(ReportExport::CsvBytes(*read), ReportExport::CsvBytes(written));
    // Of the lines, the file, the text file and the web page made of what was read hold those the
    // page draws, and no other.
    const QByteArray text = ReportExport::TextBytes(*read);
    const QByteArray html = ReportExport::HtmlBytes(*read);
    qsizetype above = 0;
    qsizetype below = 0;
    for (int r = 0; r < int(std::size(rows)); ++r) {
        const QStringList& lines = page.bands[r].cells[0].lines;
        const QStringList& kept = read->pages[0].bands[r].cells[0].lines;
        for (qsizetype l = 0; l < lines.size(); ++l) {
            const bool shown = drawnLines.contains(lines[l]);
            if (!shown)
                ++(rows[r].top < 0 ? above : below);
            EXPECT_EQ(l < kept.size() && kept[l] == lines[l], shown) << lines[l].toStdString();
            EXPECT_EQ(text.contains(lines[l].toUtf8()), shown) << lines[l].toStdString();
            EXPECT_EQ(html.contains(lines[l].toUtf8()), shown) << lines[l].toStdString();
        }
        // The lines a page draws keep their places: those above the paper stand there empty.
        for (qsizetype l = 0; l < kept.size(); ++l)
            EXPECT_TRUE(kept[l].isEmpty() || kept[l] == lines[l]) << kept[l].toStdString();
    }
    // Every kind of row is there: lines both above and below the paper are left out.
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
    EXPECT_EQ(read->pages[0].bands[0].cells[0].lines, page.bands[0].cells[0].lines);
    EXPECT_TRUE(read->pages[0].bands[3].cells[0].lines.isEmpty());

    // Saved again, the report read gives the same file.
    EXPECT_EQ(ReportFile::Bytes(*read), ReportFile::Bytes(written));
}

} // namespace
