// The "Export" dialog driven through its controls over a real data file of the session: the
// comma-separated and text files with the question before a file is replaced, and the shortcut
// page that lists only the entries the folder has no shortcut for, marks rows and writes them.
#include "ToolDialogDriver.h"
#include "app/Session.h"
#include "platform/IniFile.h"
#include "store/Settings.h"
#include "store/caBlock.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/TvaButton.h"
#include "tools/MruList.h"
#include "tools/export/TcsToolsExport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Each test gets a new temporary home and a data file with three entries, one of them private. The
// favorites folder is made empty. dialogs collects every message the code shows and supplies
// queued answers to its questions.
class ExportDialogTest : public ::testing::Test
{
protected:
    ExportDialogTest()
    {
        TestApplication();
        session.CreateFile(home.file("data.qvkx"), QString());
        // The comma in this name means the comma-separated line must quote it, as in "\"Alpha, the
        // first\"". The fixed date 2010-03-05 appears in the line as 03/05/2010.
        addEntry(QStringLiteral("Alpha, the first"), QStringLiteral("https://alpha.example.com/"), false);
        // Beta is private. It is kept out of both list files, yet it appears on the shortcut page.
        addEntry(QStringLiteral("Beta"), QStringLiteral("https://beta.example.com/"), true);
        // Gamma is the entry that the shortcut page later leaves out, once a shortcut to its
        // address lies below the folder.
        addEntry(QStringLiteral("Gamma/Delta"), QStringLiteral("https://gamma.example.com/"), false);
        QDir().mkpath(favorites());
    }

    void addEntry(const QString& name, const QString& website, bool isPrivate)
    {
        caBlock entry;
        InitBlock(entry, QDate(2010, 3, 5));
        entry.name = name;
        entry.website = website;
        entry.bPrivate = isPrivate;
        // ASSERT inside a void helper ends only this helper on failure. The test goes on, so a
        // failed append shows as a failure here and in later checks.
        ASSERT_GT(session.AppendEntry(entry), 0);
    }

    QString ini() const { return home.file("options.ini"); }
    // The path ends in a slash, the same form edtIE shows after a folder is picked, so stored and
    // compared folder texts match.
    QString favorites() const { return home.file("Favorites/"); }

    // The dialog as ShowExport prepares it, shown.
    std::unique_ptr<TcsToolsExport> open()
    {
        auto form = std::make_unique<TcsToolsExport>(session);
        form->LoadINI(ini());
        // The folder text is set first because PrepareURL is handed that text. PrepareGrid runs
        // after it, so the grid is built once the folder's shortcuts have been gathered.
        form->edtIE->setEditText(favorites());
        form->PrepareURL(form->edtIE->currentText());
        form->PrepareGrid();
        form->show();
        // The dialog is made the active window so that driven clicks and key presses reach it as
        // they would a window in front.
        QApplication::setActiveWindow(form.get());
        return form;
    }

    // Picks the recorded questions (true) or plain notices (false), keeping the order they were
    // shown in.
    QList<FakeDialogService::Message> asked(bool questions) const
    {
        QList<FakeDialogService::Message> found;
        for (const FakeDialogService::Message& message : dialogs.messages) {
            if (message.question == questions)
                found << message;
        }
        return found;
    }

    TempHome home;
    FakeDialogService dialogs;
    Session session;
};

} // namespace

TEST_F(ExportDialogTest, TheFilesHoldTheLinesOfThePublicEntriesAndReplacingOneIsAskedFirst)
{
    const QString csv = home.file("list.csv");
    const QString text = home.file("list.txt");
    auto form = open();
    QStringList suffixes;
    // Replaces the save dialog. It records each suffix asked for and answers the csv path for
    // "csv", and the text path for anything else.
    form->ChooseSaveFile = [&](const QString&, const QString& suffix) {
        suffixes << suffix;
        return suffix == QLatin1String("csv") ? csv : text;
    };
    Click(form->btnExportCSV);
    // The text export's button sits on the second tab, so the tab is switched before clicking it.
    ClickTab(form->main, 1);
    Click(form->btnExportText);

    EXPECT_EQ(suffixes, (QStringList{"csv", "txt"}));
    ASSERT_EQ(asked(false).size(), 2);
    // Only the first notice's text is checked. The second, from the text export, is only counted.
    EXPECT_EQ(asked(false).at(0).line1, QStringLiteral("List succesfully exported"));
    EXPECT_TRUE(asked(true).isEmpty());
    const QByteArray lines = ReadBytes(csv);
    // Two public entries give two lines, each ended by CRLF. Beta, the private one, is absent.
    EXPECT_EQ(lines.count("\r\n"), 2);
    EXPECT_TRUE(lines.startsWith("0,\"Alpha, the first\",https://alpha.example.com/,"));
    EXPECT_FALSE(lines.contains("Beta"));
    EXPECT_TRUE(lines.contains(",03/05/2010,"));
    // The text file must equal the csv bytes with each CRLF written as "\r\r\r\n".
    EXPECT_EQ(ReadBytes(text), QByteArray(lines).replace("\r\n", "\r\r\r\n"));
    // The exported list must not be readable by the group or by others.
    EXPECT_EQ(QFileInfo(csv).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    // An existing file: No keeps it, Yes replaces it.
    WriteBytes(csv, "kept");
    // Cleared so the counts below cover this export alone.
    dialogs.messages.clear();
    ClickTab(form->main, 0);
    Click(form->btnExportCSV);
    // One question names the existing path. With no answer queued, the file stays as it was, and
    // no notice follows.
    ASSERT_EQ(asked(true).size(), 1);
    EXPECT_TRUE(asked(true).at(0).line1.contains(csv));
    EXPECT_TRUE(asked(false).isEmpty());
    EXPECT_EQ(ReadBytes(csv), QByteArray("kept"));
    // Queuing 1 makes the next question replace the file. The replaced file then equals the first
    // export byte for byte.
    dialogs.answers = {1};
    Click(form->btnExportCSV);
    EXPECT_EQ(ReadBytes(csv), lines);
    EXPECT_EQ(asked(false).size(), 1);

    // Cancelling the save dialog writes nothing and says nothing.
    dialogs.messages.clear();
    // An empty path is what a cancelled save dialog returns.
    form->ChooseSaveFile = [](const QString&, const QString&) { return QString(); };
    Click(form->btnExportCSV);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ExportDialogTest, TheShortcutPageListsWhatTheFolderLacksAndWritesTheMarkedRows)
{
    // The shortcut lies one folder down and has an upper-case extension. Gamma still drops out of
    // the grid, so both the subfolder and the extension are matched.
    ASSERT_TRUE(QDir().mkpath(favorites() + "Sub"));
    WriteBytes(favorites() + "Sub/Old.URL", "[InternetShortcut]\r\nURL=https://gamma.example.com/\r\n");
    auto form = open();
    // The third tab is the shortcut page. Column 0 holds names and column 1 the marks.
    ClickTab(form->main, 2);
    // Gamma has a shortcut below the folder; the private entry is listed.
    EXPECT_EQ(GridColumn(form->grExport, 0), (QStringList{"Alpha, the first", "Beta"}));
    EXPECT_EQ(GridColumn(form->grExport, 1), (QStringList{"", ""}));

    // A click on a mark cell toggles that row to EXPORT. Invert then swaps every row, moving the
    // mark from Beta to Alpha.
    ClickCell(form->grExport, 1, 1);
    EXPECT_EQ(GridColumn(form->grExport, 1), (QStringList{"", "EXPORT"}));
    Click(form->btnInvert);
    EXPECT_EQ(GridColumn(form->grExport, 1), (QStringList{"EXPORT", ""}));
    // Select all followed by Deselect all leaves nothing marked. Only the click below decides what
    // is written: Beta alone.
    Click(form->btnSelectAll);
    Click(form->btnDeselectAll);
    ClickCell(form->grExport, 1, 1);
    Click(form->btnExport);

    ASSERT_EQ(asked(false).size(), 1);
    EXPECT_EQ(asked(false).at(0).line1, QStringLiteral("Export to IE Complete!"));
    // The shortcut is named after the entry plus ".url". It holds an InternetShortcut section with
    // CRLF line ends.
    EXPECT_EQ(ReadBytes(favorites() + "Beta.url"),
              QByteArray("[InternetShortcut]\r\nURL=https://beta.example.com/\r\n"));
    EXPECT_FALSE(QFileInfo::exists(favorites() + "Alpha, the first.url"));
    // After writing, the marks are cleared, and the folder used joins the recently-used list of
    // the folder box.
    EXPECT_EQ(GridColumn(form->grExport, 1), (QStringList{"", ""}));
    EXPECT_EQ(MruList::Items(form->edtIE), QStringList{favorites()});

    // Another folder, picked with the button: its shortcuts join those found, the grid is new.
    const QString other = home.file("Other");
    ASSERT_TRUE(QDir().mkpath(other));
    WriteBytes(other + "/a.url", "[InternetShortcut]\r\nURL=https://alpha.example.com/\r\n");
    // Replaces the folder picker. The picked path comes back in the box with a slash added.
    form->ChooseFolder = [&] { return other; };
    Click(form->edtIEAltButton);
    EXPECT_EQ(form->edtIE->currentText(), other + "/");
    // Alpha is now gone because the other folder holds a shortcut to its address. Beta is listed
    // still.
    EXPECT_EQ(GridColumn(form->grExport, 0), QStringList{"Beta"});
    form->close();
    // The stored list's first item, IEFILE0, is the folder that was exported to.
    EXPECT_TRUE(form->SaveINI(ini()));
    EXPECT_EQ(IniFile(ini()).ReadString("Export", "IEFILE0", ""), favorites());
}

TEST_F(ExportDialogTest, AnEmptyDataFileGivesAGridWithoutRowsThatTheButtonsLeaveAlone)
{
    // A separate session with an empty data file, so the grid has no rows.
    Session empty;
    empty.CreateFile(home.file("empty.qvkx"), QString());
    TcsToolsExport form(empty);
    form.PrepareURL(favorites());
    form.PrepareGrid();
    form.show();
    ClickTab(form.main, 2);
    EXPECT_EQ(form.grExport->rowCount(), 0);
    // Select all and Export on a grid without rows must add no row and must write no file into the
    // folder.
    Click(form.btnSelectAll);
    form.ChooseSaveFile = [](const QString&, const QString&) { return QString(); };
    Click(form.btnExport);
    EXPECT_EQ(form.grExport->rowCount(), 0);
    EXPECT_TRUE(QDir(favorites()).entryList(QDir::Files).isEmpty());
}

TEST_F(ExportDialogTest, AFolderNameThatLooksLikeMarkupIsShownAsItIs)
{
    // The folder name holds <, > and &. The question must show the path literally once its text is
    // rendered as the user sees it.
    const QString folder = home.file("<b>x</b> & y");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString csv = folder + "/list.csv";
    WriteBytes(csv, "kept");
    auto form = open();
    form->ChooseSaveFile = [&](const QString&, const QString&) { return csv; };
    Click(form->btnExportCSV);
    ASSERT_EQ(asked(true).size(), 1);
    EXPECT_TRUE(AsShown(asked(true).at(0).line1).contains(csv))
        << AsShown(asked(true).at(0).line1).toStdString();
}

TEST_F(ExportDialogTest, TheDefaultFolderIsMadeWhereItIsMissingAndAFolderTheUserNamedIsNot)
{
    // The default folder must not exist beforehand, so the default case shows it being created.
    const QString own = GetFavoritesPath();
    ASSERT_FALSE(QFileInfo::exists(own)) << own.toStdString();
    const QString typed = home.file("Not there/");
    struct Case
    {
        // Empty: the dialog's default folder, as it opens without a stored one.
        QString folder;
        QString message;
        QString written;
        // The mark column after Export. Beta's mark stays when nothing was written, and is cleared
        // after a write.
        QStringList marksAfter;
    };
    const Case cases[] = {
        {typed, QStringLiteral("The folder \"%1\" does not exist; no shortcut was written.").arg(typed),
         QString(), QStringList{"", "EXPORT", ""}},
        {QString(), QStringLiteral("Export to IE Complete!"), own + "Beta.url", QStringList{"", "", ""}},
    };
    for (const Case& c : cases) {
        dialogs.messages.clear();
        QStringList marks;
        QString shownFolder;
        // Acts on the dialog while ShowExport has it open. seen counts how many times that
        // happened.
        ModalAnswerer<TcsToolsExport> user([&](TcsToolsExport* form) {
            shownFolder = form->edtIE->currentText();
            if (!c.folder.isEmpty())
                TypeInto(form->edtIE, c.folder);
            ClickTab(form->main, 2);
            // The grid here has Alpha, Beta and Gamma, since no folder holds shortcuts yet. Row 1
            // is Beta.
            ClickCell(form->grExport, 1, 1);
            Click(form->btnExport);
            marks = GridColumn(form->grExport, 1);
            // Cancel ends the dialog so that ShowExport returns to the test.
            Click(form->btnCancel);
        });
        // Settings of its own each time: the dialog keeps the folder it closed with.
        ShowExport(session, home.file(c.folder.isEmpty() ? "default.ini" : "typed.ini"));
        ASSERT_EQ(user.seen, 1);
        // Both cases open on the default folder, because each uses a settings file with no stored
        // folder.
        EXPECT_EQ(shownFolder, own);
        ASSERT_EQ(ShownLines(dialogs).size(), 1);
        EXPECT_EQ(AsShown(ShownLines(dialogs).at(0)), c.message);
        EXPECT_EQ(marks, c.marksAfter);
        // A folder the user typed is never created. Only the default folder is made, and the
        // shortcut is written into it.
        EXPECT_FALSE(QFileInfo::exists(typed));
        if (!c.written.isEmpty())
            EXPECT_EQ(ReadBytes(c.written),
                      QByteArray("[InternetShortcut]\r\nURL=https://beta.example.com/\r\n"));
    }
}
