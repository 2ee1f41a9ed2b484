// The reports as files: PDF documents read back with poppler's tools (rows, wrapping, the field
// lists' lines, page numbers, author, subject and paper), the CSV, text and HTML files against
// golden files, and the rules of writing them (asking before replacing, private password files).
#include "tools/reports/ReportExport.h"

#include "ReportFixtures.h"
#include "support/QtPrinters.h"
#include "support/TestApplication.h"
#include "tools/reports/ReportData.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace testsupport;
using namespace reportfixtures;

namespace {

// The same moment appears in the PDF header as "13 Dec 2026 10:11:12".
const QDateTime Moment(QDate(2026, 12, 13), QTime(10, 11, 12));

// Golden files are read from the source tree. A missing file yields text naming it, so the
// comparison fails with that name visible.
QByteArray golden(const QString& name)
{
    QFile file(QStringLiteral(QUILLABY_SOURCE_DIR "/tests/tools/golden/reports/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll()
                                          : QByteArray("missing golden file ") + name.toUtf8();
}

// Returns empty bytes when the file cannot be opened.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The struct is zeroed first, so a path that stat cannot reach gives mode 0. The 0777 mask drops
// the file-type bits.
mode_t modeOf(const QString& path)
{
    struct stat info
    {
    };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// Each test gets its own TempHome; the data file is rebuilt on every call to prepare().
class ReportExportTest : public ::testing::Test
{
protected:
    ReportExportTest() { TestApplication(); }

    // The report of a new data file with the entries.
    PreparedReport prepare(const ReportTemplate& report, const QVector<EntryText>& entries)
    {
        QFile::remove(home.file("data.qvkx"));
        Session session;
        OpenWithEntries(session, home, entries);
        EntryReportData data(session.Store());
        return BandEngine(Moment, QLocale::c()).Prepare(report, data);
    }

    // Writes without permission to replace, so a name already present fails the expectation. The
    // path is returned either way.
    QString write(const PreparedReport& report, ReportFileFormat format, const QString& name)
    {
        const QString path = home.file(name);
        const ReportWriteResult result = ReportExport::WriteReportFile(path, report, format, false);
        EXPECT_EQ(result.outcome, FileWriteOutcome::Written) << result.message.toStdString();
        return path;
    }

    TempHome home;
};

TEST_F(ReportExportTest, BookmarkListPdfHoldsEveryRowWrapsTheLongAddressAndIsLetter)
{
    const QString path =
        write(prepare(BookmarkListTemplate(), SampleEntries()), ReportFileFormat::Pdf, "list.pdf");
    const QString text = PdfText(path);
    EXPECT_TRUE(text.contains("List of Bookmarks")) << text.toStdString();
    EXPECT_TRUE(text.contains("Date/Time: 13 Dec 2026 10:11:12")) << text.toStdString();
    EXPECT_TRUE(text.contains("Page: 1/1")) << text.toStdString();
    // Between columns, the PDF text holds runs of spaces.
    static const QRegularExpression bankRow("Bank; Main +/home/user/Bank +https://bank.example.com/login");
    EXPECT_TRUE(text.contains(bankRow)) << text.toStdString();
    EXPECT_TRUE(text.contains("Mail \"Work\"")) << text.toStdString();

    // The long address is broken over lines of its column, and nothing of it is lost.
    const QString address = QString::fromUtf8(SampleEntries()[2].website);
    QStringList archiveLines;
    bool inArchive = false;
    // From the line naming Archive onward, the last column of each non-empty line is taken.
    // Joined, these pieces must give back the whole address, in order.
    for (const QString& line : text.split('\n')) {
        if (line.contains("Archive"))
            inArchive = true;
        if (inArchive && !line.trimmed().isEmpty())
            archiveLines.append(line.section(QRegularExpression(" {2,}"), -1).trimmed());
    }
    ASSERT_GT(archiveLines.size(), 1) << text.toStdString();
    EXPECT_EQ(archiveLines.join(QString()), address) << text.toStdString();

    const QString info = PdfInfo(path);
    EXPECT_TRUE(info.contains(QRegularExpression("Author: +Quillaby\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Subject: +Quillaby\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Title: +List of Bookmarks\n"))) << info.toStdString();
    // 612 x 792 points is Letter.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size: +612 x 792 pts \\(letter\\)")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Pages: +1\n"))) << info.toStdString();
}

TEST_F(ReportExportTest, PasswordListPdfPutsEachFieldOnALineOfItsOwnOnA4)
{
    const QString path =
        write(prepare(PasswordListTemplate(), SampleEntries()), ReportFileFormat::Pdf, "pass.pdf");
    const QStringList lines = PdfText(path).split('\n');
    // Returns the index of the first line containing the text, or -1.
    auto lineWith = [&lines](const QString& text) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(text))
                return i;
        return -1;
    };
    const int login = lineWith("login=anna@example.org");
    ASSERT_GE(login, 0) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[login].contains("Mail \"Work\""));
    // Each field of the log-on list stands alone on the next line.
    EXPECT_TRUE(lines[login + 1].trimmed() == "passwd=S3cret!") << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[login + 2].trimmed() == "remember=on") << lines.join('\n').toStdString();
    // The row grew to three lines: the next entry comes after them.
    EXPECT_GT(lineWith("Archive"), login + 2);

    const QString info = PdfInfo(path);
    // A4 is close to 595 x 842 points; the pattern allows for fractions and for 841.
    EXPECT_TRUE(
        info.contains(QRegularExpression("Page size: +595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Author: +Quillaby\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Subject: +Quillaby\n"))) << info.toStdString();
}

TEST_F(ReportExportTest, TwoPageListNumbersItsPages)
{
    QVector<EntryText> entries;
    QList<QByteArray> names;
    // 45 short rows need two pages of the bookmark list.
    for (int i = 0; i < 45; ++i)
        names.append("Entry " + QByteArray::number(i));
    for (const QByteArray& name : names)
        entries.append({name.constData(), "", "https://www.example.com/", ""});
    const QString path = write(prepare(BookmarkListTemplate(), entries), ReportFileFormat::Pdf, "two.pdf");
    const QStringList pages = PdfPages(path);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains("Page: 1/2")) << pages[0].toStdString();
    // The trailing newline makes each entry match only as a whole line, so "Entry 4" would not
    // match "Entry 44".
    EXPECT_TRUE(pages[0].contains("Entry 0\n"));
    EXPECT_TRUE(pages[1].contains("Entry 44\n")) << pages[1].toStdString();
    EXPECT_FALSE(pages[1].contains("Entry 0\n"));
    EXPECT_TRUE(PdfInfo(path).contains(QRegularExpression("Pages: +2\n")));
}

TEST_F(ReportExportTest, TextFilesMatchTheirGoldenFiles)
{
    const PreparedReport bookmarks = prepare(BookmarkListTemplate(), SampleEntries());
    const PreparedReport passwords = prepare(PasswordListTemplate(), SampleEntries());
    // Holds the report by reference; both prepared reports outlive the loop.
    struct Case
    {
        const PreparedReport& report;
        ReportFileFormat format;
        const char* goldenName;
    };
    const Case cases[] = {
        {bookmarks, ReportFileFormat::Csv, "bookmarks.csv"},
        {passwords, ReportFileFormat::Csv, "passwords.csv"},
        {bookmarks, ReportFileFormat::Text, "bookmarks.txt"},
        {passwords, ReportFileFormat::Text, "passwords.txt"},
        {bookmarks, ReportFileFormat::Html, "bookmarks.html"},
        {passwords, ReportFileFormat::Html, "passwords.html"},
    };
    for (const Case& c : cases) {
        const QString path = write(c.report, c.format, QString::fromLatin1(c.goldenName));
        // The output must equal the golden file byte for byte; a failure names the golden file.
        EXPECT_EQ(readAll(path), golden(QString::fromLatin1(c.goldenName))) << c.goldenName;
    }
}

TEST_F(ReportExportTest, ExistingFileIsReplacedOnlyWhenAllowed)
{
    const PreparedReport report = prepare(BookmarkListTemplate(), SampleEntries());
    const QString path = home.file("list.csv");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("mine");
    }
    // Without permission to replace, the existing file is reported as existing and is left
    // unchanged.
    const ReportWriteResult refused =
        ReportExport::WriteReportFile(path, report, ReportFileFormat::Csv, false);
    EXPECT_EQ(refused.outcome, FileWriteOutcome::Exists);
    EXPECT_TRUE(refused.message.contains("already exists"));
    EXPECT_EQ(readAll(path), "mine");

    const ReportWriteResult replaced =
        ReportExport::WriteReportFile(path, report, ReportFileFormat::Csv, true);
    // With permission, the file is replaced by exactly the CSV bytes.
    EXPECT_EQ(replaced.outcome, FileWriteOutcome::Written);
    EXPECT_EQ(readAll(path), ReportExport::CsvBytes(report));

    // A missing folder gives Failed, with a message that is not empty.
    const ReportWriteResult failed = ReportExport::WriteReportFile(home.file("no/such/folder/list.csv"),
                                                                   report, ReportFileFormat::Csv, false);
    EXPECT_EQ(failed.outcome, FileWriteOutcome::Failed);
    EXPECT_FALSE(failed.message.isEmpty());
}

TEST_F(ReportExportTest, PasswordFilesAreForTheUserAlone)
{
    // umask 022 makes an ordinary new file 0644, the mode the bookmark CSV keeps at the end.
    const mode_t previous = ::umask(022);
    const PreparedReport passwords = prepare(PasswordListTemplate(), SampleEntries());
    const PreparedReport bookmarks = prepare(BookmarkListTemplate(), SampleEntries());
    for (ReportFileFormat format :
         {ReportFileFormat::Pdf, ReportFileFormat::Csv, ReportFileFormat::Text, ReportFileFormat::Html}) {
        const QString name = "pass." + ReportExport::SuffixOf(format);
        EXPECT_EQ(modeOf(write(passwords, format, name)), 0600u) << name.toStdString();
        // Even a file that was readable by others before is not after.
        ASSERT_TRUE(
            QFile::setPermissions(home.file(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        ReportExport::WriteReportFile(home.file(name), passwords, format, true);
        EXPECT_EQ(modeOf(home.file(name)), 0600u) << name.toStdString();
    }
    EXPECT_EQ(modeOf(write(bookmarks, ReportFileFormat::Csv, "list.csv")), 0644u);
    ::umask(previous);
}

// Without a cross-reference table, no document information is added and the bytes are left as they
// were.
TEST_F(ReportExportTest, DocumentInformationNeedsACrossReferenceTable)
{
    QByteArray notPdf("%PDF-1.4\njust text\n");
    EXPECT_FALSE(ReportExport::AddDocumentInfo(notPdf, "t", "a", "s"));
    EXPECT_EQ(notPdf, "%PDF-1.4\njust text\n");
}

} // namespace
