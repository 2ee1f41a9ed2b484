/*
 * Checks the BookmarkReader functions that turn a browser's bookmark export or a Favorites folder
 * into ImportRow lists, each row marked IMPORT with a name, address and folder. ReadFirefoxFile,
 * ReadSafariFile and ReadOperaFile report a TextFileStatus, a message, a line count and the lines
 * they skipped. LoadDataToGrid walks a folder of shortcut files and reports each skipped file with
 * a reason. Small fixtures pin exact rows, including decoded entities, non-Latin text and a UTF-16
 * file. The real-world tests read exports from the folder REQUIRE_REAL_WORLD provides, check link
 * counts, and check that no file makes any reader fail.
 */
#include "tools/transfer/BookmarkReader.h"

#include "TransferFixtures.h"
#include "store/DataFileFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testsupport;

// Found by the test framework next to the row type, so failures show the rows.
void PrintTo(const ImportRow& r, std::ostream* os)
{
    *os << "{" << r.name.toStdString() << " | " << r.status.toStdString() << " | " << r.website.toStdString()
        << " | " << r.folder.toStdString() << "}";
}

namespace {

// Every expected row carries the IMPORT mark; the folder defaults to empty, as for links outside
// any folder.
ImportRow row(const QString& name, const QString& website, const QString& folder = {})
{
    return {name, kImportMark, website, folder};
}

TEST(BookmarkReaderTest, FirefoxFileGivesLinksWithTheirFolderDecodedInAnyLetterCase)
{
    const BookmarkRead read = BookmarkReader::ReadFirefoxFile(TransferFixture("firefox_nested.html"));
    ASSERT_EQ(read.status, TextFileStatus::Read);
    // Entities decode in names and addresses, so &amp; becomes &. Each row takes the folder opened
    // last, even after an inner folder closes.
    const QVector<ImportRow> expected = {
        row("Before any folder", "https://start.example.org/"),
        row(QStringLiteral("Лента.ру … главное"), "https://lenta.example.ru/?a=1&b=2",
            QStringLiteral("Новости & Co")),
        row(QStringLiteral("中文书签"), "https://www.example.cn/", "Inner"),
        // Closing a folder does not bring back the one around it.
        row(QStringLiteral("Zażółć gęślą jaźń"), "https://zolc.example.pl/", "Inner"),
        row("Tom & Jerry's <b>", "https://quotes.example.com/say?x=\"hi\"&y='z'", "Inner"),
        row("Bookmarklet", "javascript:alert(\"hi\")", "Inner"),
        row("lower case link", "https://lower.example.net/path", "lower case folder"),
    };
    EXPECT_EQ(read.rows, expected);
    // The link whose address is never closed is left out and told; the "place:" query and the
    // anchor without an address are no bookmarks.
    EXPECT_EQ(read.skippedLines, QVector<int>{28});
    EXPECT_EQ(read.lineCount, 31);
    EXPECT_TRUE(read.message.isEmpty());
}

TEST(BookmarkReaderTest, Utf16FileWithAMarkArrivesIntact)
{
    // The byte-order mark selects UTF-16, so the Cyrillic, Chinese and Polish text and the & all
    // arrive decoded.
    const BookmarkRead read = BookmarkReader::ReadFirefoxFile(TransferFixture("utf16le_bom.html"));
    ASSERT_EQ(read.status, TextFileStatus::Read);
    EXPECT_EQ(read.rows, (QVector<ImportRow>{row(QStringLiteral("Пример — 例子 & Łódź"),
                                                 QStringLiteral("https://example.com/путь?q=1&r=2"),
                                                 QStringLiteral("Избранное"))}));
}

TEST(BookmarkReaderTest, SafariFileHasNoFoldersAndKeepsPlaceLinks)
{
    // The Safari reader gives no folder and keeps the place: link that the Firefox reader drops.
    const BookmarkRead read = BookmarkReader::ReadSafariFile(TransferFixture("safari.html"));
    ASSERT_EQ(read.status, TextFileStatus::Read);
    EXPECT_EQ(read.rows, (QVector<ImportRow>{row("Apple", "https://www.apple.com/"),
                                             row("Kept in Safari", "place:not-a-smart-folder-here"),
                                             row(QStringLiteral("Ünïcode & more"),
                                                 "https://news.example.com/item?id=1&p=2")}));
}

TEST(BookmarkReaderTest, OperaHotlistGivesARowPerUrlLineNamedByTheLastNameLine)
{
    // Each URL line becomes a row named by the last NAME line before it, so two URLs after one
    // NAME both get "Opera". Unlike with the HTML readers, &amp; stays as written.
    const BookmarkRead read = BookmarkReader::ReadOperaFile(TransferFixture("opera.adr"));
    ASSERT_EQ(read.status, TextFileStatus::Read);
    EXPECT_EQ(read.rows,
              (QVector<ImportRow>{row("Opera", "http://www.opera.com/"), row("Opera", "http://opera.com/"),
                                  row("bk", "https://bank.example.com/login?a=1&amp;b=2")}));
}

TEST(BookmarkReaderTest, MissingAndNonBookmarkFilesAreReportedWithoutRows)
{
    QTemporaryDir dir;
    const BookmarkRead missing = BookmarkReader::ReadFirefoxFile(dir.filePath("none.html"));
    EXPECT_EQ(missing.status, TextFileStatus::NotFound);
    EXPECT_EQ(missing.message, QStringLiteral("File not found!"));

    const QString garbage = dir.filePath("garbage.html");
    // The file holds an unclosed anchor, an anchor with an empty address, and bytes that are not
    // text. Each reader still reports Read, with no rows and a "No bookmarks" message, unlike the
    // NotFound of a missing file.
    QByteArray bytes("THIS IS NOT AN HTML FILE\n<A\n<a href=\n\xFF\xFE\x00<");
    WriteFile(garbage, bytes);
    for (const BookmarkRead& read :
         {BookmarkReader::ReadFirefoxFile(garbage), BookmarkReader::ReadSafariFile(garbage),
          BookmarkReader::ReadOperaFile(garbage)}) {
        EXPECT_EQ(read.status, TextFileStatus::Read);
        EXPECT_TRUE(read.rows.isEmpty());
        EXPECT_TRUE(read.message.contains(QStringLiteral("No bookmarks"))) << read.message.toStdString();
    }
}

// A Favorites folder as Windows leaves it, with what a real folder also holds: other files,
// upper-case extensions, a shortcut without an address and links that lead elsewhere.
class FavoritesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = dir.filePath("Favorites");
        ASSERT_TRUE(QDir().mkpath(root + "/Links/Deeper"));
        ASSERT_TRUE(QDir().mkpath(outside.path() + "/secret"));
        WriteFile(root + "/Bank.url", "[InternetShortcut]\r\nURL=https://bank.example.com/\r\n");
        // Only the URL= line under [InternetShortcut] counts, not BASEURL in [DEFAULT]. Its
        // trailing UTF-8 bytes must arrive as the letter in the expected row.
        WriteFile(root + QStringLiteral("/Новости.url"),
                  "[DEFAULT]\r\nBASEURL=https://news.example.ru/\r\n[InternetShortcut]\r\nURL=https://"
                  "news.example.ru/"
                  "\xD0\xBF\r\nIconIndex=1\r\n");
        // Without "URL=": skipped, never given the address of the file before it.
        WriteFile(root + "/Empty.url", "[InternetShortcut]\r\nIconIndex=0\r\n");
        // The lower-case .url ending is required, so neither Upper.URL nor desktop.ini becomes a
        // row.
        WriteFile(root + "/Upper.URL", "[InternetShortcut]\r\nURL=https://upper.example.com/\r\n");
        WriteFile(root + "/desktop.ini", "[.ShellClassInfo]\r\nURL=https://not-a-shortcut.example.com/\r\n");
        // LF-only line ends are read as well as CRLF.
        WriteFile(root + "/Links/Suggested.url", "[InternetShortcut]\nURL=https://suggested.example.com/\n");
        WriteFile(root + "/Links/Deeper/Two levels.url",
                  "[InternetShortcut]\r\nURL=https://deep.example.com/\r\n");
        WriteFile(outside.path() + "/secret/Elsewhere.url",
                  "[InternetShortcut]\r\nURL=https://elsewhere.example/\r\n");
        // These are a linked folder, a linked shortcut and a link back to the root. None is
        // followed, so Elsewhere's address never shows and the walk cannot loop.
        ASSERT_TRUE(QFile::link(outside.path() + "/secret", root + "/Linked folder"));
        ASSERT_TRUE(QFile::link(outside.path() + "/secret/Elsewhere.url", root + "/Linked.url"));
        ASSERT_TRUE(QFile::link(root, root + "/Links/Loop"));
    }

    QTemporaryDir dir;
    QTemporaryDir outside;
    QString root;
};

TEST_F(FavoritesTest, ShortcutsOfEveryLevelAreReadAndLinksAreNotFollowed)
{
    const BookmarkRead read = BookmarkReader::LoadDataToGrid(root);
    EXPECT_EQ(read.status, TextFileStatus::Read);
    // Rows are named by their file name with the .url suffix kept; Empty.url is the one skipped
    // file.
    EXPECT_EQ(read.rows, (QVector<ImportRow>{row("Bank.url", "https://bank.example.com/"),
                                             row("Two levels.url", "https://deep.example.com/"),
                                             row("Suggested.url", "https://suggested.example.com/"),
                                             row(QStringLiteral("Новости.url"),
                                                 QStringLiteral("https://news.example.ru/п"))}));
    ASSERT_EQ(read.skippedFiles.size(), 1);
    EXPECT_EQ(read.skippedFiles[0].path, root + "/Empty.url");
    EXPECT_TRUE(read.skippedFiles[0].reason.contains(QStringLiteral("URL=")));
}

TEST_F(FavoritesTest, AMissingFolderGivesNoRows)
{
    // A missing folder is no error here: it gives no rows and no skipped files.
    const BookmarkRead read = BookmarkReader::LoadDataToGrid(root + "/none");
    EXPECT_TRUE(read.rows.isEmpty());
    EXPECT_TRUE(read.skippedFiles.isEmpty());
}

// The real files browsers wrote: every reader takes every file without a crash, and the links
// they hold arrive as the browser had them.
TEST(BookmarkReaderRealWorldTest, EveryExportIsReadWithItsLinks)
{
    REQUIRE_REAL_WORLD(folder);
    struct Expected
    {
        const char* file;
        int rows;
    };
    // The number of links of each file, counted from the files by hand ("place:" queries left
    // out for the Firefox reader).
    const Expected files[] = {
        {"firefox/calibr_netscape_complex.html", 13},      {"firefox/floorp_bookmarks.corrupt.html", 10},
        {"firefox/kafene_firefox_flat.htm", 21}, // 24 links, 3 of them "place:" queries
        {"chrome/kafene_chromium_nested.htm", 18},         {"chrome/ddg-macos_Chrome.html", 4},
        {"ie/kafene_internet_explorer_11_nested.htm", 27}, {"safari/chromium_garbage_Bookmarks.html", 0},
    };
    // Each export goes through the Firefox reader. No address may keep &amp; and no name may hold
    // a '<', so entities are decoded and tags are left out of names.
    for (const Expected& e : files) {
        const BookmarkRead read = BookmarkReader::ReadFirefoxFile(folder + "/" + e.file);
        EXPECT_EQ(read.status, TextFileStatus::Read) << e.file;
        EXPECT_EQ(read.rows.size(), e.rows) << e.file;
        EXPECT_TRUE(read.skippedLines.isEmpty()) << e.file;
        for (const ImportRow& r : read.rows) {
            EXPECT_FALSE(r.website.contains(QStringLiteral("&amp;")))
                << e.file << " " << r.website.toStdString();
            EXPECT_FALSE(r.name.contains(QLatin1Char('<'))) << e.file << " " << r.name.toStdString();
        }
    }
    const BookmarkRead corrupt =
        BookmarkReader::ReadFirefoxFile(folder + "/firefox/floorp_bookmarks.corrupt.html");
    ASSERT_GE(corrupt.rows.size(), 6);
    // The damaged file still yields rows: an address such as b0rked is kept as written, along with
    // the folder it sits under.
    EXPECT_EQ(corrupt.rows[5], row("test post keyword", "http://test/post", "test"));
    EXPECT_EQ(corrupt.rows[4], row("About Us", "b0rked", "Mozilla Firefox"));
}

TEST(BookmarkReaderRealWorldTest, EveryFileOfEveryFolderIsTakenByEveryReaderWithoutACrash)
{
    REQUIRE_REAL_WORLD(folder);
    // Every file in every subfolder, whatever its kind, goes through all three readers.
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        for (const BookmarkRead& read :
             {BookmarkReader::ReadFirefoxFile(path), BookmarkReader::ReadSafariFile(path),
              BookmarkReader::ReadOperaFile(path)}) {
            EXPECT_EQ(read.status, TextFileStatus::Read) << path.toStdString();
            for (const ImportRow& r : read.rows)
                EXPECT_EQ(r.status, kImportMark);
        }
        ++count;
    }
    // More than 30 files shows the folder was really walked.
    EXPECT_GT(count, 30);
}

TEST(BookmarkReaderRealWorldTest, OperaHotlistsGiveARowPerUrlLine)
{
    REQUIRE_REAL_WORLD(folder);
    const BookmarkRead matik = BookmarkReader::ReadOperaFile(folder + "/opera/matik06_opera.adr");
    // One row per URL line gives 152 rows here, and 829 for the second file, which starts with a
    // byte-order mark.
    ASSERT_EQ(matik.rows.size(), 152);
    EXPECT_EQ(matik.rows[0], row("Download Opera", "http://www.opera.com/download/"));
    // A file with a byte-order mark.
    const BookmarkRead vokins = BookmarkReader::ReadOperaFile(folder + "/opera/vokins_operau.adr");
    EXPECT_EQ(vokins.rows.size(), 829);
}

TEST(BookmarkReaderRealWorldTest, RealFavoritesFoldersAreReadWithTheirChineseNames)
{
    REQUIRE_REAL_WORLD(folder);
    const BookmarkRead read = BookmarkReader::LoadDataToGrid(folder + "/favorites/jacky2tk/Favorites");
    // All 39 shortcuts are read with none skipped, including file names in Chinese.
    EXPECT_EQ(read.rows.size(), 39);
    EXPECT_TRUE(read.skippedFiles.isEmpty());
    EXPECT_TRUE(read.rows.contains(row("Google.url", "http://www.google.com.tw/")));
    bool chinese = false;
    for (const ImportRow& r : read.rows)
        chinese = chinese || r.name == QStringLiteral("Google 翻譯.url");
    EXPECT_TRUE(chinese);

    const BookmarkRead bing = BookmarkReader::LoadDataToGrid(folder + "/favorites/MsDiala");
    // A folder holding one shortcut gives one row, with its address unchanged.
    EXPECT_EQ(bing.rows,
              (QVector<ImportRow>{row("Bing.url", "http://go.microsoft.com/fwlink/p/?LinkId=255142")}));
}

} // namespace
