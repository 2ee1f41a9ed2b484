// The "Import" dialog driven through its controls over a real data file of the session: reading
// each source into its page's grid with the EXIST marks, the marks changed by clicks and by the
// three buttons, the import itself with the entries it writes and the lists that show them, the
// file that is not there, and the values kept between two openings and in [Import].
#include "ToolDialogDriver.h"
#include "app/Session.h"
#include "platform/IniFile.h"
#include "store/caBlock.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/TvaButton.h"
#include "tools/MruList.h"
#include "tools/import/TcsToolsImport.h"
#include "transfer/TransferFixtures.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Each test gets a data file with one entry whose address is upper case. A bookmark with the same
// address in lower case must still be marked EXIST.
class ImportDialogTest : public ::testing::Test
{
protected:
    ImportDialogTest()
    {
        TestApplication();
        session.CreateFile(home.file("data.qvkx"), QString());
        addEntry(QStringLiteral("Start page"), QStringLiteral("HTTPS://START.example.org/"));
    }

    void addEntry(const QString& name, const QString& website)
    {
        caBlock entry;
        InitBlock(entry);
        entry.name = name;
        entry.website = website;
        ASSERT_GT(session.AppendEntry(entry), 0);
    }

    std::unique_ptr<TcsToolsImport> open()
    {
        auto form = std::make_unique<TcsToolsImport>(session);
        form->LoadINI(ini());
        form->show();
        QApplication::setActiveWindow(form.get());
        return form;
    }

    QString ini() const { return home.file("options.ini"); }

    // Every entry of the data file, in file order.
    QVector<caBlock> entries()
    {
        QVector<caBlock> all;
        EntryStore& store = session.Store();
        KeptDocument kept(store);
        const int count = store.ReadXMLCount();
        for (int i = 0; i < count; ++i) {
            caBlock entry;
            store.ReadXMLData(i, entry, true);
            all.append(entry);
        }
        return all;
    }

    // Names of the rows the session's lists show, used to see that an import reaches them without
    // reopening anything.
    QStringList listedNames() const
    {
        QStringList names;
        for (const EntryRow& row : session.Lists().Rows())
            names << row.name;
        return names;
    }

    // Each page has its own select, deselect and invert buttons under the same object names, so
    // the search is limited to the given page.
    static TvaButton* pageButton(QWidget* page, const char* name)
    {
        return page->findChild<TvaButton*>(QString::fromLatin1(name));
    }

    TempHome home;
    FakeDialogService dialogs;
    Session session;
};

} // namespace

TEST_F(ImportDialogTest, AFirefoxFileIsReadMarkedAndImportedIntoTheDataFile)
{
    auto form = open();
    const QString bookmarks = TransferFixture("firefox_nested.html");
    TypeInto(form->cbFireFoxFile, bookmarks);
    Click(form->btnFirefoxRead);

    const BookmarkRead expected = BookmarkReader::ReadFirefoxFile(bookmarks);
    // The expected count comes from the reader itself, so the grid is compared with what the
    // reader finds in the fixture.
    ASSERT_EQ(expected.rows.size(), 7);
    EXPECT_EQ(GridColumn(form->grFireFox, 0).size(), 7);
    // Cyrillic text, an ellipsis and "&" must reach the cells unchanged.
    EXPECT_EQ(form->grFireFox->item(1, 0)->text(), QStringLiteral("Лента.ру … главное"));
    EXPECT_EQ(form->grFireFox->item(1, 3)->text(), QStringLiteral("Новости & Co"));
    // Columns 2 and 3 hold data but are hidden. Only the name and the mark are visible.
    EXPECT_TRUE(form->grFireFox->isColumnHidden(2));
    EXPECT_TRUE(form->grFireFox->isColumnHidden(3));
    // The start page is an entry already, in another letter case.
    EXPECT_EQ(GridColumn(form->grFireFox, 1),
              (QStringList{"EXIST", "IMPORT", "IMPORT", "IMPORT", "IMPORT", "IMPORT", "IMPORT"}));
    // The label shows the reader's lineCount, which is not the row count of the grid.
    EXPECT_EQ(form->lblTop->text(), QStringLiteral("(%1 items)").arg(expected.lineCount));
    // Reading a file puts it into the recently-used list of its box.
    EXPECT_EQ(MruList::Items(form->cbFireFoxFile), QStringList{bookmarks});

    // The Chinese bookmark is left out; the existing start page is chosen after all.
    ClickCell(form->grFireFox, 2, 1);
    ClickCell(form->grFireFox, 0, 1);
    EXPECT_EQ(GridColumn(form->grFireFox, 1),
              (QStringList{"IMPORT", "IMPORT", "", "IMPORT", "IMPORT", "IMPORT", "IMPORT"}));

    // This button imports the marked rows of the current page. The next test clicks it on each
    // page.
    Click(form->btnSafariImport);
    // Six items: seven rows less the one unmarked.
    EXPECT_EQ(ShownLines(dialogs), QStringList{"Import (6 items) form FireFox Complete!"});
    // After the import, every mark is cleared.
    EXPECT_EQ(GridColumn(form->grFireFox, 1), QStringList(7, QString()));
    // The session's lists show the new entries at once.
    EXPECT_TRUE(listedNames().contains(QStringLiteral("Zażółć gęślą jaźń")));
    EXPECT_FALSE(listedNames().contains(QStringLiteral("中文书签")));

    const QVector<caBlock> all = entries();
    // Seven entries: the start page plus the six imported. The unmarked Chinese bookmark is not
    // among them.
    ASSERT_EQ(all.size(), 7);
    const auto lenta = std::find_if(all.begin(), all.end(), [](const caBlock& e) {
        return e.website == QStringLiteral("https://lenta.example.ru/?a=1&b=2");
    });
    ASSERT_NE(lenta, all.end());
    EXPECT_EQ(lenta->name, QStringLiteral("Лента.ру … главное"));
    EXPECT_EQ(lenta->keywords, QStringLiteral("Новости & Co"));
    // This bookmark must come in with every one of these flags set.
    EXPECT_TRUE(lenta->bPing && lenta->bBad && lenta->bTrack && lenta->bHot && lenta->bVHot &&
                lenta->bPrivate && lenta->bHide);

    // Nothing is marked now.
    dialogs.messages.clear();
    Click(form->btnSafariImport);
    EXPECT_EQ(ShownLines(dialogs), QStringList{"Nothing to Import!"});
    // A second import with nothing marked writes no entry.
    EXPECT_EQ(entries().size(), 7);
}

TEST_F(ImportDialogTest, EachPageReadsItsSourceAndImportsWhatItsOwnButtonsMarked)
{
    // Three shortcut files in all, one of them two folders down and one with an upper-case
    // extension. The page is expected to read two rows from them.
    const QString favorites = home.file("Favorites");
    ASSERT_TRUE(QDir().mkpath(favorites + "/Links/Deeper"));
    WriteBytes(favorites + "/Bank.url", "[InternetShortcut]\r\nURL=https://bank.example.com/\r\n");
    WriteBytes(favorites + "/Links/Deeper/Two levels.url",
               "[InternetShortcut]\r\nURL=https://deep.example.com/\r\n");
    WriteBytes(favorites + "/Upper.URL", "[InternetShortcut]\r\nURL=https://upper.example.com/\r\n");

    // Each row gives the tab index, the object names of the page's file box and read button, the
    // source, the expected rows, the final message and how the first row's name starts.
    const struct
    {
        int page;
        const char* box;
        const char* read;
        QString source;
        int rows;
        const char* message;
        const char* firstName;
    } cases[] = {
        {1, "edtIE", "btnRead", favorites + "/", 2, "Import (2 items) form IE Complete!", "Bank"},
        {2, "cbOperaFile", "btnOperaRead", TransferFixture("opera.adr"), 3,
         "Import (3 items) from Opera complete!", "Opera"},
        {3, "cbSafariFile", "btnSafariRead", TransferFixture("safari.html"), 3,
         "Import (3 items) form Safari Complete!", "Apple"},
    };
    for (const auto& c : cases) {
        // Names the case in any failure inside this loop iteration.
        SCOPED_TRACE(c.box);
        dialogs.messages.clear();
        // Counted before the import, so the later size check covers only this case's rows.
        const int before = int(entries().size());
        auto form = open();
        ClickTab(form->main, c.page);
        QWidget* page = form->main->currentWidget();
        ASSERT_EQ(form->main->currentIndex(), c.page);
        TypeInto(page->findChild<QComboBox*>(QString::fromLatin1(c.box)), c.source);
        Click(pageButton(page, c.read));
        // The first table found under the page is taken to be that page's grid.
        auto* grid = page->findChild<QTableWidget*>();
        ASSERT_EQ(grid->rowCount(), c.rows);
        EXPECT_EQ(grid->item(0, 0)->text().startsWith(QString::fromLatin1(c.firstName)), true);

        // Deselect all clears every mark. A click then marks row 0, and Invert leaves row 0 empty
        // with every other row marked.
        Click(pageButton(page, "btnDeselectAll"));
        EXPECT_EQ(GridColumn(grid, 1), QStringList(c.rows, QString()));
        ClickCell(grid, 0, 1);
        Click(pageButton(page, "btnInvert"));
        QStringList inverted(c.rows, QStringLiteral("IMPORT"));
        inverted[0].clear();
        EXPECT_EQ(GridColumn(grid, 1), inverted);
        Click(pageButton(page, "btnSelectAll"));
        EXPECT_EQ(GridColumn(grid, 1), QStringList(c.rows, QStringLiteral("IMPORT")));

        Click(form->btnSafariImport);
        EXPECT_EQ(ShownLines(dialogs), QStringList{QString::fromUtf8(c.message)});
        const QVector<caBlock> all = entries();
        // Select all marked every row, so each one becomes an entry, appended after the existing
        // ones.
        EXPECT_EQ(all.size(), before + c.rows);
        // The shortcut's file name loses ".url"; the other sources keep their names whole.
        EXPECT_EQ(all.at(before).name, QString::fromLatin1(c.firstName));
        EXPECT_TRUE(all.at(before).keywords.isEmpty());
    }
}

TEST_F(ImportDialogTest, AMissingFileChangesNeitherGridNorList)
{
    // The file is read once so the grid holds three rows before the missing file is tried.
    auto form = open();
    TypeInto(form->cbOperaFile, TransferFixture("opera.adr"));
    // The file box is filled before the tab switch. The read button then uses what the box holds.
    ClickTab(form->main, 2);
    Click(form->btnOperaRead);
    ASSERT_EQ(form->grOpera->rowCount(), 3);

    // A path that does not exist must bring one message. The old rows stay, and the path does not
    // join the recently-used list.
    TypeInto(form->cbOperaFile, home.file("gone.adr"));
    Click(form->btnOperaRead);
    EXPECT_EQ(ShownLines(dialogs), QStringList{"File not found!"});
    EXPECT_EQ(form->grOpera->rowCount(), 3);
    EXPECT_EQ(MruList::Items(form->cbOperaFile), QStringList{TransferFixture("opera.adr")});
}

TEST_F(ImportDialogTest, StoredValuesSurviveTheFirstOpeningAndKeptValuesRuleAfterwards)
{
    {
        // The inner scope ends this IniFile before the dialog opens on the same file.
        IniFile file(ini());
        file.WriteString("Import", "MOZILLAFILE", "/home/ann/bookmarks.html");
        file.WriteString("Import", "IEFILE", "/home/ann/Favorites/");
        file.WriteInteger("Import", "iniMozillaCount", 2);
        file.WriteString("Import", "MOZILLAFILE0", "/home/ann/old.html");
        file.WriteString("Import", "MOZILLAFILE1", "/home/ann/bookmarks.html");
        file.WriteInteger("Import", "iniOperaCount", 1);
        file.WriteString("Import", "OPERAFILE0", "/home/ann/opera6.adr");
    }
    // Starts with nothing handed back, so the first opening shows what the settings file holds.
    ImportKeptValues kept;
    QString shownFile;
    QStringList shownList;
    QStringList shownOpera;
    {
        // Runs while ShowImport holds the dialog open. Esc closes it without any import.
        ModalAnswerer<TcsToolsImport> closer([&](TcsToolsImport* form) {
            shownFile = form->cbFireFoxFile->currentText();
            shownList = MruList::Items(form->cbFireFoxFile);
            shownOpera = MruList::Items(form->cbOperaFile);
            // A path typed just before Esc still reaches both kept and the [Import] section, so
            // closing this way keeps what was typed.
            TypeInto(form->cbSafariFile, QStringLiteral("/home/ann/safari.html"));
            PressEsc(form);
        });
        ShowImport(session, kept, ini());
        ASSERT_EQ(closer.seen, 1);
    }
    EXPECT_EQ(shownFile, QStringLiteral("/home/ann/bookmarks.html"));
    // The list keeps the stored order, MOZILLAFILE0 first.
    EXPECT_EQ(shownList, (QStringList{"/home/ann/old.html", "/home/ann/bookmarks.html"}));
    EXPECT_EQ(shownOpera, QStringList{"/home/ann/opera6.adr"});
    EXPECT_TRUE(kept.handedBack);
    EXPECT_EQ(kept.FirefoxFile, QStringLiteral("/home/ann/bookmarks.html"));
    EXPECT_EQ(kept.SafariFile, QStringLiteral("/home/ann/safari.html"));
    EXPECT_EQ(kept.OperaList, QStringList{"/home/ann/opera6.adr"});
    const IniFile written(ini());
    EXPECT_EQ(written.ReadInteger("Import", "iniMozillaCount", 0), 2);
    EXPECT_EQ(written.ReadString("Import", "MOZILLAFILE1", ""), QStringLiteral("/home/ann/bookmarks.html"));
    EXPECT_EQ(written.ReadString("Import", "SAFARIFILE", ""), QStringLiteral("/home/ann/safari.html"));
    // IEFILE is written back as it was read.
    EXPECT_EQ(written.ReadString("Import", "IEFILE", ""), QStringLiteral("/home/ann/Favorites/"));

    // From now on the values the program kept are shown.
    kept.FirefoxFile = QStringLiteral("/tmp/kept.html");
    kept.FirefoxList = QStringList{"/tmp/kept.html"};
    // Only the Firefox values are changed in kept. The dialog must now show them instead of the
    // file's values.
    ModalAnswerer<TcsToolsImport> closer([&](TcsToolsImport* form) {
        shownFile = form->cbFireFoxFile->currentText();
        shownList = MruList::Items(form->cbFireFoxFile);
        PressEsc(form);
    });
    ShowImport(session, kept, ini());
    EXPECT_EQ(shownFile, QStringLiteral("/tmp/kept.html"));
    EXPECT_EQ(shownList, QStringList{"/tmp/kept.html"});
}

TEST_F(ImportDialogTest, AFolderNameThatLooksLikeMarkupIsShownAsItIs)
{
    // The folder name holds markup characters. The file holds no bookmarks, so reading it gives
    // exactly one message, which must show the path literally.
    const QString folder = home.file("<b>x</b> & y");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + "/bookmarks.html";
    WriteBytes(file, "<html><body>no bookmarks here</body></html>\n");
    auto form = open();
    TypeInto(form->cbFireFoxFile, file);
    Click(form->btnFirefoxRead);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(AsShown(dialogs.messages[0].line1).contains(file))
        << AsShown(dialogs.messages[0].line1).toStdString();
}
