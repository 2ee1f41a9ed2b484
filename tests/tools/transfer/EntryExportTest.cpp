/*
 * Runs EntryExport against a real EntryStore in a temporary home. It covers CSV and text exports
 * compared byte for byte with golden files, CSV field quoting, export file writing and
 * permissions, shortcut file names, and the shortcut export. The shortcut tests follow the tool's
 * path: PrepareURL collects addresses already present as shortcuts in a folder, PrepareGrid lists
 * the other entries as ExportRow values, and the mark helpers select rows. ExportShortcuts then
 * writes one .url file per marked row and clears the marks only when every marked row was written.
 * A round trip through BookmarkReader::LoadDataToGrid checks that the import reads back what the
 * export wrote.
 */
#include "tools/transfer/EntryExport.h"

#include "TransferFixtures.h"
#include "store/DataFileFixtures.h"
#include "store/EntryStore.h"
#include "store/StoreError.h"
#include "store/caBlock.h"
#include "support/TempHome.h"
#include "tools/transfer/BookmarkImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace testsupport;

namespace {

// Builds a local date-time; the time defaults to midnight.
QDateTime at(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

// Returns only the permission bits. It gives 0 when stat fails, so a missing file never matches
// 0600.
mode_t modeOf(const QString& path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777 : 0;
}

// Sets all six date fields to one value, for entries whose dates do not matter to a case.
void setDates(caBlock& block, const QDateTime& all)
{
    block.dtCreated = block.dtModif = block.dtUpdat = block.dtHttp = block.dtLastV = block.dtPing = all;
}

class EntryExportTest : public ::testing::Test
{
protected:
    // Each test gets its own data file inside the temporary home, so the store starts empty.
    EntryExportTest() { store.SetDataFile(home.file("data.qvkx")); }

    // Marks the block as new before ReadWriteXMLBlock stores it. ASSERT_TRUE here only returns
    // from add, so the calling test goes on after a failed write.
    void add(caBlock block)
    {
        block.New = true;
        ASSERT_TRUE(store.ReadWriteXMLBlock(block));
    }

    // The entries the golden files were written from by hand.
    void addGoldenEntries()
    {
        // Bank fills every field, including all six distinct dates. Secret is private. Smith puts
        // commas and quotes in its name and a comma in its address to force CSV quoting. Zurich
        // brings non-Latin letters and a CRLF inside args.
        caBlock bank;
        bank.name = "Bank";
        bank.website = "https://bank.example.com/";
        bank.pass = "user=ann|pass=s3cret|";
        bank.keywords = "Money";
        bank.page = 2;
        bank.iRating = 3;
        bank.iImportant = 1;
        bank.bPing = bank.bTrack = true;
        bank.dtCreated = at(2010, 3, 5, 14, 30);
        bank.dtModif = at(2011, 1, 2);
        bank.dtUpdat = at(2012, 12, 31, 23, 59, 59);
        bank.dtHttp = at(2013, 7, 4);
        bank.dtLastV = at(1899, 12, 30);
        bank.dtPing = at(2014, 2, 28);
        bank.Browser = "Chrome";
        add(bank);

        caBlock secret;
        secret.name = "Secret";
        secret.website = "https://secret.example/";
        secret.pass = "pass=hidden|";
        secret.bPrivate = true;
        setDates(secret, at(2020, 1, 1));
        add(secret);

        caBlock smith;
        smith.name = "Smith, \"Jr\"";
        smith.website = "https://x.example/?a=1,2";
        smith.keywords = "a , b";
        smith.folder = "/home/ann/Docs";
        setDates(smith, at(2020, 6, 15));
        smith.dtLastV = at(2021, 1, 1, 9, 8, 7);
        add(smith);

        caBlock zurich;
        zurich.name = QStringLiteral("Zürich 名前");
        zurich.website = "https://zh.example.ch/";
        zurich.args = "first\r\nsecond";
        zurich.bHot = zurich.bVHot = true;
        setDates(zurich, at(1999, 12, 31));
        zurich.Browser = "IE";
        add(zurich);
    }

    TempHome home;
    EntryStore store;
};

TEST_F(EntryExportTest, CsvAndTextFilesMatchTheGoldenFilesByteForByte)
{
    addGoldenEntries();
    EXPECT_EQ(EntryExport::ExportBytes(store, ExportFormat::Csv), ReadFile(TransferGolden("entries.csv")));
    EXPECT_EQ(EntryExport::ExportBytes(store, ExportFormat::Text), ReadFile(TransferGolden("entries.txt")));
}

TEST_F(EntryExportTest, AnEmptyDataFileExportsAnEmptyFile)
{
    // An empty store exports nothing at all, not even a header row.
    EXPECT_TRUE(EntryExport::ExportBytes(store, ExportFormat::Csv).isEmpty());
    EXPECT_TRUE(EntryExport::PrepareGrid(store, {}).isEmpty());
}

TEST_F(EntryExportTest, AnUnreadableDataFileIsNotExportedAsAnEmptyList)
{
    // A header followed by 64 bytes the store cannot parse. The length 33 is given explicitly so
    // the whole header, down to its last control byte, is written. The export must throw
    // StoreError rather than pass the failure off as an empty list.
    WriteFile(store.DataFile(),
              QByteArray("QV10, Quillaby v1.0 Data File \r\n\x1A", 33) + QByteArray(64, 'x'));
    EXPECT_THROW(EntryExport::ExportBytes(store, ExportFormat::Csv), StoreError);
}

TEST(CsvFieldTest, OnlyFieldsWithACommaAQuoteOrALineBreakAreQuoted)
{
    // Quotes are doubled inside a quoted field, so `say "hi"` becomes `"say ""hi"""`, and a lone
    // quote becomes four. A blank or semicolon never triggers quoting.
    const std::pair<QString, QString> cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"with blank", "with blank"},
        {"semi;colon", "semi;colon"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"cr\rbreak", "\"cr\rbreak\""},
        {"\"", "\"\"\"\""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EntryExport::CsvField(in), out) << in.toStdString();
}

TEST_F(EntryExportTest, ExportFilesAreTheUsersAloneAndAreReplacedOnlyWhenAllowed)
{
    const QString path = home.file("export.csv");
    // A new export file must get mode 0600.
    WriteResult result = EntryExport::WriteExportFile(path, "new\r\n", false);
    ASSERT_EQ(result.outcome, WriteOutcome::Written);
    EXPECT_EQ(result.message, QStringLiteral("List succesfully exported"));
    EXPECT_EQ(modeOf(path), 0600u);

    WriteFile(path, "old");
    // The existing file is opened up to 0644 so the later check shows an overwrite resets the mode
    // to 0600 instead of keeping it.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    result = EntryExport::WriteExportFile(path, "newer\r\n", false);
    // Without permission to replace, the old content must stay untouched.
    EXPECT_EQ(result.outcome, WriteOutcome::Exists);
    EXPECT_EQ(ReadFile(path), "old");

    result = EntryExport::WriteExportFile(path, "newer\r\n", true);
    EXPECT_EQ(result.outcome, WriteOutcome::Written);
    EXPECT_EQ(ReadFile(path), "newer\r\n");
    EXPECT_EQ(modeOf(path), 0600u);

    // The parent folders are missing and are not created, so the write fails and carries a
    // message.
    result = EntryExport::WriteExportFile(home.file("no/such/folder/export.csv"), "x", true);
    EXPECT_EQ(result.outcome, WriteOutcome::Failed);
    EXPECT_FALSE(result.message.isEmpty());
}

TEST(SafeFileNameTest, NamesBecomeOneFileNameOfTheirOwn)
{
    // The expected names follow these rules. Slashes, backslashes and control characters become
    // "_", leading dots are dropped, and a name left empty becomes "_". "../../etc/passwd" turns
    // into ".._.._etc_passwd", then loses its leading dots. Colon, star and question mark are
    // kept.
    const std::pair<QString, QString> cases[] = {
        {"Bank", "Bank"},
        {QStringLiteral("Zürich 名前"), QStringLiteral("Zürich 名前")},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"a/b\\c", "a_b_c"},
        {"..", "_"},
        {".", "_"},
        {"", "_"},
        {".hidden", "hidden"},
        {"tab\there\nnew\x7F", "tab_here_new_"},
        {"a:b*c?", "a:b*c?"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EntryExport::SafeFileName(in), out) << in.toStdString();

    // Long names are cut to what the file system takes with ".url", between characters.
    const QString longName = QString(300, QChar(0x540D)); // three bytes each in UTF-8
    // 255 bytes minus 4 for ".url" leaves 251. Each character here is 3 bytes, so the cut stops at
    // 83 whole characters, 249 bytes, rather than splitting one.
    const QString cut = EntryExport::SafeFileName(longName);
    EXPECT_EQ(cut.toUtf8().size(), 249);
    EXPECT_LE((cut + ".url").toUtf8().size(), 255);
    // Each emoji is 4 UTF-8 bytes and a surrogate pair in the string. With whole emoji, 200 + 12×4
    // = 248 fits, and a thirteenth would make 252. The high-surrogate check proves no pair is
    // split.
    const QString emoji = QString(200, QChar('a')) + QStringLiteral("😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀");
    const QString cutEmoji = EntryExport::SafeFileName(emoji);
    EXPECT_LE(cutEmoji.toUtf8().size(), 251);
    EXPECT_FALSE(cutEmoji.back().isHighSurrogate());
}

TEST_F(EntryExportTest, ShortcutsAreWrittenIntoTheFolderOnlyAndReadBackByTheImport)
{
    addGoldenEntries();
    QTemporaryDir folder;
    QStringList shortcutURLs;
    // The folder is empty, so no address is left out and the grid lists all four entries.
    EntryExport::PrepareURL(folder.path(), shortcutURLs);
    QVector<ExportRow> rows = EntryExport::PrepareGrid(store, shortcutURLs);
    ASSERT_EQ(rows.size(), 4); // private entries are listed here too
    // An extra row with a path-climbing name, marked by SelectAll, must still land inside the
    // folder as "_.._escape.url".
    rows.append({"../../escape", QString(), "https://escape.example/"});
    EntryExport::SelectAll(rows);
    const ShortcutExportResult result = EntryExport::ExportShortcuts(folder.path(), rows);
    EXPECT_EQ(result.written, 5);
    EXPECT_EQ(result.failedRow, -1);
    EXPECT_EQ(result.message, QStringLiteral("Export to IE Complete!"));
    for (const ExportRow& row : rows)
        EXPECT_TRUE(row.status.isEmpty());

    EXPECT_EQ(ReadFile(folder.filePath("Bank.url")), ReadFile(TransferGolden("Bank.url")));
    // Listed by name. The comma and quotes of Smith's name stay in its file name.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"Bank.url", "Secret.url", "Smith, \"Jr\".url", QStringLiteral("Zürich 名前.url"),
                           "_.._escape.url"}));

    // Round trip: the import reads back every name and address.
    const BookmarkRead read = BookmarkReader::LoadDataToGrid(folder.path());
    QStringList pairs;
    for (const ImportRow& row : read.rows)
        pairs.append(row.name + " -> " + row.website);
    EXPECT_EQ(pairs,
              (QStringList{"Bank.url -> https://bank.example.com/", "Secret.url -> https://secret.example/",
                           "Smith, \"Jr\".url -> https://x.example/?a=1,2",
                           QStringLiteral("Zürich 名前.url -> https://zh.example.ch/"),
                           "_.._escape.url -> https://escape.example/"}));

    // Now every address is a shortcut of the folder, so none is listed again.
    EntryExport::PrepareURL(folder.path(), shortcutURLs);
    EXPECT_TRUE(EntryExport::PrepareGrid(store, shortcutURLs).isEmpty());
}

TEST_F(EntryExportTest, TheGridLeavesOutShortcutAddressesCaseSensitivelyAndInSubfolders)
{
    caBlock a;
    a.name = "A";
    a.website = "https://a.example/";
    add(a);
    caBlock b;
    b.name = "B";
    b.website = "https://B.example/";
    add(b);
    QTemporaryDir folder;
    ASSERT_TRUE(QDir().mkpath(folder.filePath("sub")));
    // A's shortcut sits in a subfolder with an upper-case ".URL" extension and is still found.
    // b.url's address differs from entry B's only in letter case, so B stays listed.
    WriteFile(folder.filePath("sub/A.URL"), "[InternetShortcut]\r\nURL=https://a.example/\r\n");
    WriteFile(folder.filePath("b.url"), "[InternetShortcut]\r\nURL=https://b.example/\r\n");
    QStringList shortcutURLs;
    EntryExport::PrepareURL(folder.path(), shortcutURLs);
    // The top-level shortcut is expected before the one in sub.
    EXPECT_EQ(shortcutURLs, (QStringList{"https://b.example/", "https://a.example/"}));
    EXPECT_EQ(EntryExport::PrepareGrid(store, shortcutURLs),
              (QVector<ExportRow>{{"B", "", "https://B.example/"}}));
}

TEST_F(EntryExportTest, AShortcutThatCannotBeWrittenStopsTheExportAndKeepsTheMarks)
{
    QTemporaryDir folder;
    QTemporaryDir outside;
    const QString target = outside.filePath("target");
    WriteFile(target, "keep");
    // Linked.url already exists as a symbolic link to a file outside the folder.
    ASSERT_TRUE(QFile::link(target, folder.filePath("Linked.url")));
    QVector<ExportRow> rows = {{"First", kExportMark, "https://1.example/"},
                               {"Linked", kExportMark, "https://2.example/"},
                               {"Third", kExportMark, "https://3.example/"}};
    // First is written, Linked is refused, and Third is never tried. failedRow is the index of the
    // refused row. The marks all stay, even First's, so the user can retry the same selection.
    const ShortcutExportResult result = EntryExport::ExportShortcuts(folder.path(), rows);
    EXPECT_EQ(result.written, 1);
    EXPECT_EQ(result.failedRow, 1);
    EXPECT_TRUE(result.message.contains(QStringLiteral("symbolic link")));
    EXPECT_EQ(ReadFile(target), "keep");
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("Third.url")));
    for (const ExportRow& row : rows)
        EXPECT_EQ(row.status, kExportMark);

    QVector<ExportRow> missing = {{"X", kExportMark, "https://x.example/"}};
    // With no folder at all, the first marked row, index 0, is the one reported.
    EXPECT_EQ(EntryExport::ExportShortcuts(folder.filePath("none"), missing).failedRow, 0);
}

TEST(ShortcutFolderTest, OnlyTheProgramsOwnMissingFolderIsMade)
{
    QTemporaryDir home;
    WriteFile(home.filePath("a file"), "not a folder");
    struct Case
    {
        QString folder;
        QString own;
        QVector<ExportRow> rows;
        int failedRow;
        QString message;
        bool made;
    };
    // own names the program's own folder, the only one ExportShortcuts may create. A folder that
    // is typed in and missing is reported instead.
    const QString own = home.filePath("data/Favorites/");
    const QString typed = home.filePath("Typed/");
    const QString belowFile = home.filePath("a file/Favorites/");
    const ExportRow marked = {"Marked", kExportMark, "https://m.example/"};
    const ExportRow unmarked = {"Unmarked", QString(), "https://u.example/"};
    // Cases in order: the own folder, with the unmarked row first. The own folder written with a
    // double slash and no trailing slash, still recognised. A typed folder, failing at row 1
    // because the marked row is second. The same with no own folder given. A path under a plain
    // file, which cannot be created. Nothing marked, so no folder is needed.
    const Case cases[] = {
        {own, own, {unmarked, marked}, -1, "Export to IE Complete!", true},
        // The same folder written another way.
        {home.filePath("data//Favorites"), own, {marked}, -1, "Export to IE Complete!", true},
        {typed,
         own,
         {unmarked, marked},
         1,
         QStringLiteral("The folder \"%1\" does not exist; no shortcut was written.").arg(typed),
         false},
        {typed,
         QString(),
         {marked},
         0,
         QStringLiteral("The folder \"%1\" does not exist; no shortcut was written.").arg(typed),
         false},
        {belowFile,
         belowFile,
         {marked},
         0,
         QStringLiteral("The folder \"%1\" could not be created; no shortcut was written.").arg(belowFile),
         false},
        // Nothing to write: no folder is made for it.
        {typed, typed, {unmarked}, -1, "Export to IE Complete!", false},
    };
    for (const Case& c : cases) {
        // Removes the own folder before each case so the "made" check reflects only this case.
        QDir(home.filePath("data")).removeRecursively();
        QVector<ExportRow> rows = c.rows;
        const ShortcutExportResult result = EntryExport::ExportShortcuts(c.folder, rows, c.own);
        EXPECT_EQ(result.failedRow, c.failedRow) << c.folder.toStdString();
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(QFileInfo(c.folder).isDir(), c.made) << c.folder.toStdString();
        // Marked.url exists only when the folder was there and nothing failed.
        EXPECT_EQ(QFileInfo::exists(c.folder + "/Marked.url"), c.made && c.failedRow < 0);
        // On success the marked row's mark is cleared, so it no longer equals marked. On failure
        // the row keeps its mark.
        EXPECT_EQ(rows.contains(marked), c.failedRow >= 0);
    }
}

TEST(ExportMarksTest, ClicksAndButtonsSetTheMarks)
{
    // ToggleRow flips one row. InvertSelection flips every row. DeselectAll and SelectAll set
    // every row.
    QVector<ExportRow> rows = {{"a", kExportMark, "u"}, {"b", "", "v"}};
    EntryExport::ToggleRow(rows, 0);
    EntryExport::ToggleRow(rows, 1);
    EXPECT_EQ(rows[0].status, "");
    EXPECT_EQ(rows[1].status, kExportMark);
    EntryExport::InvertSelection(rows);
    EXPECT_EQ(rows[0].status, kExportMark);
    EXPECT_EQ(rows[1].status, "");
    EntryExport::DeselectAll(rows);
    EXPECT_EQ(rows[0].status, "");
    EntryExport::SelectAll(rows);
    EXPECT_EQ(rows[1].status, kExportMark);
}

} // namespace
