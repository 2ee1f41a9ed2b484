// The Restore command of the main window as the user meets it: the Restore dialog run from the
// ribbon, answered through its own controls, and what the window does with the data file
// afterwards, also when File > Open takes the open file again after another program replaced it;
// and a saved report beside a data file that is opened or restored.
#include "DemoDataFile.h"
#include "MainWindowControls.h"
#include "main/TQuillabyMain.h"
#include "main/TcsMainStyle.h"
#include "platform/IniFile.h"
#include "store/EntryLists.h"
#include "store/RestoreCopy.h"
#include "store/Settings.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "support/WorkingFolder.h"
#include "tools/ToolDialogDriver.h"
#include "tools/reports/ReportFile.h"
#include "tools/restore/TcsToolsRestore.h"
#include "tools/transfer/ZipFixtures.h"

#include <QDir>
#include <QProgressBar>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

struct Collection
{
    QString password;
    QString adminM2;
    QString entry;
};

// A data file with one entry, a master password and an admin value of its own.
void makeCollection(const QString& path, const Collection& collection)
{
    makeDataFile(path, collection.password, {{collection.entry, ""}});
    EntryStore store;
    store.SetDataFile(path);
    store.ReadXMLAdmin();
    store.AdminM2 = collection.adminM2;
    EntryLists lists(store);
    lists.ReadXMLList(false);
}

Collection collectionIn(const QString& path)
{
    EntryStore store;
    store.SetDataFile(path);
    store.ReadXMLAdmin();
    EntryLists lists(store);
    lists.ReadXMLList(true);
    const QVector<EntryRow> rows = lists.Rows();
    return {store.MasterPassword, store.AdminM2, rows.isEmpty() ? QString() : rows.first().name};
}

QStringList shownEntries(const TQuillabyMain& window)
{
    QStringList names;
    for (const EntryRow& row : Control<EntryTableModel>(window, "passgridModel")->Rows())
        names << row.name;
    return names;
}

// The window, opening its file again after other contents were put in its place, shows none of
// the new contents' entries before their own password is typed: the old file's password, typed
// once or more, opens nothing and leaves the page asking for the file's own password. Closing then
// writes the file's own admin values back, nothing of the old file's.
void opensOnlyWithItsOwnPassword(TQuillabyMain& window, int wrongAttempts, const QString& oldPassword,
                                 const Collection& own, const QString& path)
{
    ASSERT_EQ(Control<QStackedWidget>(window, "nb")->currentIndex(), 1);
    EXPECT_TRUE(shownEntries(window).isEmpty());
    for (int attempt = 0; attempt < wrongAttempts; ++attempt) {
        TypePasswordAndPressReturn(window, oldPassword);
        ASSERT_EQ(Control<QStackedWidget>(window, "nb")->currentIndex(), 1);
        EXPECT_TRUE(shownEntries(window).isEmpty());
        EXPECT_EQ(Control<QLabel>(window, "lblInfo")->text(), "Password is invalid. Please try again");
    }
    TypePasswordAndPressReturn(window, own.password);
    EXPECT_EQ(Control<QStackedWidget>(window, "nb")->currentIndex(), 0);
    EXPECT_EQ(shownEntries(window), QStringList{own.entry});

    window.SetCloseMode(0);
    window.close();
    const Collection after = collectionIn(path);
    EXPECT_EQ(after.password, own.password);
    EXPECT_EQ(after.adminM2, own.adminM2);
    EXPECT_EQ(after.entry, own.entry);
}

class MainRestoreTest : public ::testing::Test
{
protected:
    MainRestoreTest()
    {
        TestApplication();
        QDir().mkpath(folder());
    }
    QString folder() const { return home.file("data"); }
    QString dataFile() const { return folder() + "/data.qvkx"; }

    // The window, started on the file and unlocked with its password.
    std::unique_ptr<TQuillabyMain> startOn(const QString& path, const QString& password)
    {
        IniFile(GetOptionsIniPath()).WriteString("data", "lastfile", path);
        auto window = std::make_unique<TQuillabyMain>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The start-up step runs once the window shows.
        DeliverPostedEvents();
        TypePasswordAndPressReturn(*window, password);
        QTabBar* tabs = window->Ribbon()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(int(RibbonPage::Admin)).center());
        return window;
    }

    // Types the archive and the folder into the Restore dialog and clicks "Restore".
    void restore(TcsToolsRestore& form, const QString& archive)
    {
        TypeInto(form.edtFilename, archive);
        Click(form.lblHd);
        TypeInto(form.edtDir, folder());
        Click(form.btnRestore);
    }

    TempHome home;
    WorkingFolder workingFolder{home.file("cwd")};
    FakeDialogService dialogs;
    TcsMainStyle style;
};

// The window's fixture, for each number of times the old file's password is typed before the
// file's own.
class MainRestoreWrongAttemptsTest : public MainRestoreTest, public ::testing::WithParamInterface<int>
{
};

} // namespace

TEST_F(MainRestoreTest, ASavedReportBesideTheDataFileOutlivesOpeningAndRestoringTheFile)
{
    makeCollection(dataFile(), {"Open1", "", "Kept"});
    makeCollection(home.file("start.qvkx"), {"Start1", "", "Start"});
    PreparedReport saved;
    saved.title = "Passwords";
    saved.pages.append(PreparedPage());
    const QString report = folder() + "/data.qvkr";
    ASSERT_EQ(ReportFile::Write(report, saved, false).outcome, FileWriteOutcome::Written);
    const QByteArray reportBytes = ReadBytes(report);
    // Beside them, what a restore of the file killed midway left.
    const QString left = folder() + "/" + RestoreCopy::NameFor("data.qvkx", 0x5eed);
    WriteBytes(left, ReadBytes(dataFile()).left(4000));

    // File > Open.
    auto window = startOn(home.file("start.qvkx"), "Start1");
    window->Files().SetChooseFileToOpen([&] { return dataFile(); });
    QTest::mouseClick(window->Ribbon()->Button("btnFOpen"), Qt::LeftButton);
    TypePasswordAndPressReturn(*window, "Open1");
    ASSERT_EQ(shownEntries(*window), QStringList{"Kept"});
    EXPECT_EQ(ReadBytes(report), reportBytes);
    EXPECT_FALSE(QFileInfo::exists(left));

    // Restore, replacing the open file.
    makeCollection(home.file("backup.qvkx"), {"Backup1", "", "From backup"});
    const QString archive = home.file("backup.zip");
    MakeZip(archive, {{"data.qvkx", ReadBytes(home.file("backup.qvkx"))}});
    QuestionAnswerer questions({QMessageBox::Yes});
    ModalAnswerer<TcsToolsRestore> user([&](TcsToolsRestore* form) { restore(*form, archive); });
    QTest::mouseClick(window->Ribbon()->Button("btnDRestore"), Qt::LeftButton);
    ASSERT_EQ(user.seen, 1);
    ASSERT_EQ(questions.asked.size(), 1);
    EXPECT_EQ(ReadBytes(dataFile()), ReadBytes(home.file("backup.qvkx")));
    EXPECT_EQ(ReadBytes(report), reportBytes);
    const ReportReadResult read = ReportFile::Read(report);
    ASSERT_TRUE(read.report.has_value()) << read.message.toStdString();
    EXPECT_EQ(read.report->title, "Passwords");
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"data.qvkr", "data.qvkx"}));
}

TEST_P(MainRestoreWrongAttemptsTest, AnOpenFileReplacedByAnEarlierRunOfTheDialogAsksForItsOwnPassword)
{
    // The window on the data file, and one Restore dialog run from its ribbon with two restores:
    // the first replaces the open file with another of its own password and admin values, and is
    // cancelled in its next file; the second restores another file only.
    makeCollection(dataFile(), {"Old1", "old m2", "Old entry"});
    makeCollection(home.file("new.qvkx"), {"New1", "new m2", "New entry"});
    const QByteArray restored = ReadBytes(home.file("new.qvkx"));
    const QString first = home.file("first.zip");
    MakeZip(first, {{"data.qvkx", restored}, {"large.qvkx", DataFileMember(1 << 20)}});
    const QString second = home.file("second.zip");
    MakeZip(second, {{"other.qvkx", restored}});

    auto window = startOn(dataFile(), "Old1");
    EXPECT_EQ(shownEntries(*window), QStringList{"Old entry"});

    QuestionAnswerer questions({QMessageBox::Yes});
    int cancels = 0;
    QStringList told;
    ModalAnswerer<TcsToolsRestore> user([&](TcsToolsRestore* form) {
        // The restoring thread waits while the progress is shown: the click counts before
        // the next piece of the large file.
        QObject::connect(form->pbProgress, &QProgressBar::valueChanged, form, [&, form] {
            if (cancels == 0 && ReadBytes(dataFile()) == restored) {
                ++cancels;
                Click(form->btnCancel);
            }
        });
        restore(*form, first);
        told = ShownLines(dialogs);
        restore(*form, second);
    });
    QTest::mouseClick(window->Ribbon()->Button("btnDRestore"), Qt::LeftButton);

    ASSERT_EQ(user.seen, 1);
    EXPECT_EQ(cancels, 1);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(AsShown(told.first()).contains("cancelled")) << told.first().toStdString();
    ASSERT_EQ(questions.asked.size(), 1);
    EXPECT_TRUE(questions.asked.first().contains("the data file that is open"));
    EXPECT_EQ(ReadBytes(dataFile()), restored);
    EXPECT_FALSE(QFileInfo::exists(folder() + "/large.qvkx"));
    EXPECT_EQ(ReadBytes(folder() + "/other.qvkx"), restored);

    opensOnlyWithItsOwnPassword(*window, GetParam(), "Old1", {"New1", "new m2", "New entry"}, dataFile());
}

TEST_P(MainRestoreWrongAttemptsTest,
       ADataFileThatIsALinkInTheTargetIsAskedAboutAsTheOpenFileAndThenAsksItsOwnPassword)
{
    // The window opened the data file by a link in the folder restored into; the file it leads to
    // lies elsewhere.
    QDir().mkpath(home.file("elsewhere"));
    const QString real = home.file("elsewhere/real.qvkx");
    makeCollection(real, {"Old1", "old m2", "Old entry"});
    ASSERT_TRUE(QFile::link(real, dataFile()));
    makeCollection(home.file("new.qvkx"), {"New1", "new m2", "New entry"});
    const QByteArray restored = ReadBytes(home.file("new.qvkx"));
    const QString archive = home.file("backup.zip");
    MakeZip(archive, {{"data.qvkx", restored}});

    auto window = startOn(dataFile(), "Old1");
    ASSERT_EQ(shownEntries(*window), QStringList{"Old entry"});

    QuestionAnswerer questions({QMessageBox::Yes});
    ModalAnswerer<TcsToolsRestore> user([&](TcsToolsRestore* form) { restore(*form, archive); });
    QTest::mouseClick(window->Ribbon()->Button("btnDRestore"), Qt::LeftButton);
    ASSERT_EQ(user.seen, 1);
    ASSERT_EQ(questions.asked.size(), 1);
    EXPECT_TRUE(questions.asked.first().contains("the data file that is open"))
        << questions.asked.first().toStdString();
    // The link is what the restore replaced; the file it led to is as it was.
    EXPECT_FALSE(QFileInfo(dataFile()).isSymLink());
    EXPECT_EQ(ReadBytes(dataFile()), restored);
    EXPECT_EQ(collectionIn(real).password, "Old1");

    opensOnlyWithItsOwnPassword(*window, GetParam(), "Old1", {"New1", "new m2", "New entry"}, dataFile());
    EXPECT_EQ(collectionIn(real).password, "Old1");
    EXPECT_EQ(collectionIn(real).adminM2, "old m2");
}

TEST_P(MainRestoreWrongAttemptsTest, FileOpenOfTheOpenDataFileAfterItWasReplacedAsksForItsOwnPassword)
{
    // Another program (a restore in another instance) put other contents in the place of the open
    // file; the user opens that file again with File > Open.
    makeCollection(dataFile(), {"Old1", "old m2", "Old entry"});
    makeCollection(home.file("new.qvkx"), {"New1", "new m2", "New entry"});
    auto window = startOn(dataFile(), "Old1");
    ASSERT_EQ(shownEntries(*window), QStringList{"Old entry"});
    ASSERT_TRUE(QFile::remove(dataFile()));
    ASSERT_TRUE(QFile::copy(home.file("new.qvkx"), dataFile()));

    window->Files().SetChooseFileToOpen([&] { return dataFile(); });
    QTest::mouseClick(window->Ribbon()->Button("btnFOpen"), Qt::LeftButton);

    opensOnlyWithItsOwnPassword(*window, GetParam(), "Old1", {"New1", "new m2", "New entry"}, dataFile());
}

INSTANTIATE_TEST_SUITE_P(OnceOrTwice, MainRestoreWrongAttemptsTest, ::testing::Values(1, 2));
