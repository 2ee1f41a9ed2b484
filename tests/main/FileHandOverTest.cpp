// A later start hands a file over while the user works in the window: an entry editor, a dialog,
// a restore or a ping or dead-link check under way, the "Add using Browser" page. Nothing ends for
// it: the work goes on with everything the user typed, a notice beside the window the user works
// in says that the file waits, and the file opens, asking for its password, once the user has
// ended the work. A check then saves what it found into the file it came from, and nothing of the
// first file is ever written into the handed-over one. The later start is the real program.
#include "DemoDataFile.h"
#include "MainWindowControls.h"
#include "main/HandOverNotice.h"
#include "main/TQuillabyMain.h"
#include "main/TcsMainStyle.h"
#include "main/TcsNewMasterPass.h"
#include "main/TtcsMinimize.h"
#include "main/editor/TcsEditDetail.h"
#include "platform/SingleInstance.h"
#include "platform/UserRegistry.h"
#include "store/Settings.h"
#include "support/FakeDialogService.h"
#include "support/HeldPing.h"
#include "support/LocalHttpServer.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "tools/ToolDialogDriver.h"
#include "tools/deadlinks/TcsToolsDead.h"
#include "tools/ping/TcsToolsPing.h"
#include "tools/restore/TcsToolsRestore.h"
#include "tools/transfer/ZipFixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

// A check of the entries as the test drives it in its dialog.
struct CheckTool
{
    const char* button;
    const char* dialog;
    // The entries of the open file: the first one's check answers, the second one's stays under way.
    QList<CheckedEntry> sites;
    // The date the check gives an entry it tested.
    QDateTime caBlock::*date;
    // Starts the check as the user does, with the dialog's own run set up for the test.
    std::function<void(QWidget*)> start;
    // One entry has had its answer, and the other's check is certainly still under way.
    std::function<bool(QWidget*)> halfway;
};

class FileHandOverTest : public ::testing::Test
{
protected:
    FileHandOverTest()
    {
        QDir().mkpath(home.file("handed"));
        // No minimise notice comes up when the window goes away.
        UserRegistry().WriteString(TtcsMinimize::RegistryKey(), "Hide", "False");
        server.setResponse("/ok", 200, "fine");
        LocalHttpServer::Response held;
        held.held = true;
        server.setResponse("/hang", held);
    }

    QString firstFile() const { return GetProductDocumentsDir() + "qvk-data.qvkx"; }
    QString handedFile() const { return home.file("handed/bravo.qvkx"); }
    QString laterFile() const { return home.file("handed/charlie.qvkx"); }

    void openFirstFileAtStart()
    {
        MainSettings settings;
        settings.PortableIniPath = GetPortableIniPath();
        settings.ReadWriteINI(true);
        settings.DataFile = firstFile();
        settings.ReadWriteINI(false);
    }

    // The window on the first file, unlocked with its password, and the instance a later start
    // finds.
    void startUnlocked(const QString& password)
    {
        openFirstFileAtStart();
        window = std::make_unique<TQuillabyMain>();
        single.CreateInstanceMutex("QVK");
        ASSERT_TRUE(single.IsFirstInstance());
        window->Files().ListenForSecondInstance(single);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->Session().Locked() && window->Session().FileOpen(); }, 30000));
        TypePasswordAndPressReturn(*window, password);
        ASSERT_FALSE(window->Session().Locked());
    }

    void showRibbonPage(RibbonPage page)
    {
        QTabBar* tabs = window->Ribbon()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(int(page)).center());
    }

    // A later start of the real program with the file, as the file manager starts it; runs the
    // event loop until it has ended and the window has taken the file. Its exit code.
    int handOver(const QString& path)
    {
        QProcess later;
        later.setProgram(QStringLiteral(QUILLABY_PROGRAM));
        later.setArguments({path});
        later.setProcessChannelMode(QProcess::ForwardedChannels);
        later.start();
        if (!QTest::qWaitFor([&] { return later.state() == QProcess::NotRunning; }, 30000))
            return -1;
        // Which of the two came, each test asserts.
        static_cast<void>(QTest::qWaitFor(
            [&] { return noticeText().contains(path) || window->Session().DataFile() == path; }, 30000));
        return later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -1;
    }

    HandOverNotice* notice() const { return window->Files().WaitingNotice(); }
    QString noticeText() const { return notice() ? notice()->Text() : QString(); }

    // The window asks for the password of the file: it was opened.
    bool asksForThePasswordOf(const QString& path) const
    {
        return QTest::qWaitFor([&] { return window->Session().DataFile() == path; }, 30000) &&
               Control<QStackedWidget>(*window, "nb")->currentIndex() == 1 && window->Session().Locked();
    }

    CheckTool ping()
    {
        return {"btnPing",
                "TcsToolsPing",
                {{"Answers", "https://answers.example.com/"}, {"Held", "https://held.example.com/"}},
                &caBlock::dtPing,
                [this](QWidget* dialog) {
                    auto* tool = qobject_cast<TcsToolsPing*>(dialog);
                    const PingCheck::PingFunction holding = heldPing.function();
                    tool->Run().SetMethod(
                        PingCheck::PingFunction([holding](const QString& host, int timeOutMs) {
                            if (host == "answers.example.com")
                                return PingOutcome{host, true, 3, QString()};
                            return holding(host, timeOutMs);
                        }));
                    QTest::mouseClick(tool->btnPing, Qt::LeftButton);
                },
                [this](QWidget* dialog) {
                    return qobject_cast<TcsToolsPing*>(dialog)->Run().Done() >= 1 && heldPing.started();
                }};
    }

    CheckTool deadLinks()
    {
        return {"btnCheck",
                "TcsToolsDead",
                {{"Answers", server.url("/ok").toString()}, {"Held", server.url("/hang").toString()}},
                &caBlock::dtHttp,
                [](QWidget* dialog) {
                    QTest::mouseClick(qobject_cast<TcsToolsDead*>(dialog)->btnShowDead, Qt::LeftButton);
                },
                [this](QWidget* dialog) {
                    return qobject_cast<TcsToolsDead*>(dialog)->Run().Done() >= 1 && server.heldCount() >= 1;
                }};
    }

    void handOverWhileTheCheckRuns(const CheckTool& tool);

    // The server listens on the application's event loop, so the application comes first.
    const bool applicationFirst = (TestApplication(), true);
    TempHome home;
    FakeDialogService dialogs;
    TcsMainStyle style;
    HeldPing heldPing;
    LocalHttpServer server;
    std::unique_ptr<TQuillabyMain> window;
    SingleInstance single;
};

void FileHandOverTest::handOverWhileTheCheckRuns(const CheckTool& tool)
{
    const QList<int> ids = makeCheckedFile(firstFile(), "apass1", tool.sites);
    // The handed-over file has entries with the same ids.
    ASSERT_EQ(makeCheckedFile(
                  handedFile(), "bpass2",
                  {{"Bravo One", "https://one.example.org/"}, {"Bravo Two", "https://two.example.org/"}}),
              ids);
    const QByteArray handedBefore = fileContent(handedFile());
    ASSERT_NO_FATAL_FAILURE(startUnlocked("apass1"));

    // Once the dialog shows, its check is started; once one entry has its answer and the other's
    // check is still under way, the file is handed over by a later start, and the dialog's own
    // event loop takes it. The check goes on, the dialog stays, and the notice beside it says
    // that the file waits; then the user closes the dialog.
    QString shown = "(no dialog)";
    int exitCode = -1;
    bool stayed = false;
    bool stillUnderWay = false;
    QString told;
    const auto step = WhenModal([&](QWidget* dialog) {
        shown = dialog->metaObject()->className();
        tool.start(dialog);
        if (!QTest::qWaitFor([&] { return tool.halfway(dialog); }, 30000)) {
            ADD_FAILURE() << "the check did not get halfway";
            dialog->close();
            return;
        }
        exitCode = handOver(handedFile());
        stayed = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
        stillUnderWay = tool.halfway(dialog);
        told = noticeText();
        EXPECT_EQ(notice() ? notice()->Anchor() : nullptr, dialog) << "the notice is beside the dialog";
        EXPECT_TRUE(notice() && notice()->isVisible());
        EXPECT_EQ(window->Session().DataFile(), firstFile());
        PressEsc(dialog);
    });
    showRibbonPage(RibbonPage::Page);
    QTest::mouseClick(window->Ribbon()->Button(tool.button), Qt::LeftButton);
    ASSERT_EQ(shown, tool.dialog);
    EXPECT_EQ(exitCode, 0) << "the later start handed the file over";
    EXPECT_TRUE(stayed) << "the dialog ended for the hand-over";
    EXPECT_TRUE(stillUnderWay) << "the check ended for the hand-over";
    EXPECT_EQ(told, "The file " + handedFile() + " will open once the open dialog is closed.");

    ASSERT_TRUE(asksForThePasswordOf(handedFile()));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(notice(), nullptr);

    // The check's answer went into the file it came from; nothing went into the handed-over file.
    EXPECT_NE(entryInFile(firstFile(), ids[0]).*tool.date, LongAgo());
    EXPECT_EQ(entryInFile(firstFile(), ids[1]).*tool.date, LongAgo());
    EXPECT_TRUE(fileContent(handedFile()) == handedBefore) << "the handed-over file was written into";

    // A refused password brings the first file back, and the handed-over file stays as it was.
    TypePasswordAndPressReturn(*window, "wrong");
    EXPECT_EQ(window->Session().DataFile(), firstFile());
    EXPECT_TRUE(fileContent(handedFile()) == handedBefore) << "the handed-over file was written into";
}

} // namespace

TEST_F(FileHandOverTest, APingRunningWhenAFileIsHandedOverGoesOnAndSavesIntoItsOwnFileWhenClosed)
{
    handOverWhileTheCheckRuns(ping());
}

TEST_F(FileHandOverTest, ADeadLinkCheckRunningWhenAFileIsHandedOverGoesOnAndSavesIntoItsOwnFileWhenClosed)
{
    handOverWhileTheCheckRuns(deadLinks());
}

TEST_F(FileHandOverTest, TheEntryEditorStaysWithWhatWasTypedAndTheFileOpensOnceItIsClosed)
{
    const QList<int> ids =
        appendEntries(firstFile(), "apass1", {newEntry("Alpha Bank", "https://alpha.example/")});
    makeDataFile(handedFile(), "bpass2", {{"Bravo Mail", "Mail"}});
    const QByteArray handedBefore = fileContent(handedFile());
    ASSERT_NO_FATAL_FAILURE(startUnlocked("apass1"));

    // The user renames the entry in its editor; a file is handed over halfway through the typing.
    int exitCode = -1;
    bool stayed = false;
    QString kept;
    QString told;
    const auto step = WhenModal([&](QWidget* modal) {
        auto* editor = qobject_cast<TcsEditDetail*>(modal);
        ASSERT_NE(editor, nullptr);
        TypeInto(editor->edtName, "Alpha ");
        exitCode = handOver(handedFile());
        stayed = editor->isVisible() && QApplication::activeModalWidget() == editor;
        told = noticeText();
        EXPECT_EQ(notice() ? notice()->Anchor() : nullptr, editor) << "the notice is beside the editor";
        EXPECT_EQ(window->Session().DataFile(), firstFile());
        // The user types on in the box and says OK. (Where the keys go on a desktop, with the
        // notice shown, is the real program's test under its own X server.)
        QTest::keyClicks(editor->edtName, "Savings");
        kept = editor->edtName->text();
        Click(editor->btnOK);
    });
    // A click on the entry's row, and Alt+E there.
    auto* grid = Control<QTableView>(*window, "passgrid");
    grid->setFocus();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, 0)).center());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(exitCode, 0) << "the later start handed the file over";
    EXPECT_TRUE(stayed) << "the editor ended for the hand-over";
    EXPECT_EQ(kept, "Alpha Savings");
    EXPECT_EQ(told, "The file " + handedFile() + " will open once the open dialog is closed.");

    ASSERT_TRUE(asksForThePasswordOf(handedFile()));
    EXPECT_EQ(notice(), nullptr);
    EXPECT_EQ(entryInFile(firstFile(), ids[0]).name, "Alpha Savings") << "the editor's change was lost";
    EXPECT_TRUE(fileContent(handedFile()) == handedBefore) << "the handed-over file was written into";
}

TEST_F(FileHandOverTest, ARestoreUnderWayGoesToItsEndAndTheFileOpensOnceItsDialogHasClosed)
{
    makeDataFile(firstFile(), "apass1", {{"Alpha Bank", "Finance"}});
    makeDataFile(handedFile(), "bpass2", {{"Bravo Mail", "Mail"}});
    const QString target = home.file("restored");
    ASSERT_TRUE(QDir().mkpath(target));
    const QString archive = home.file("backup.zip");
    const QByteArray member = DataFileMember(1 << 20);
    MakeZip(archive, {{"large.qvkx", member}});
    ASSERT_NO_FATAL_FAILURE(startUnlocked("apass1"));

    // The restoring thread waits while its progress is shown: the file is handed over there,
    // with the restore certainly under way.
    int exitCode = -1;
    bool stayed = false;
    bool running = false;
    QString told;
    QStringList toldByRestore;
    ModalAnswerer<TcsToolsRestore> user([&](TcsToolsRestore* form) {
        QObject::connect(form->pbProgress, &QProgressBar::valueChanged, form, [&, form](int value) {
            if (value == 0 || exitCode != -1)
                return;
            exitCode = handOver(handedFile());
            stayed = form->isVisible() && QApplication::activeModalWidget() == form;
            running = form->btnCancel->isVisible();
            told = noticeText();
        });
        TypeInto(form->edtFilename, archive);
        Click(form->lblHd);
        TypeInto(form->edtDir, target);
        Click(form->btnRestore);
        toldByRestore = ShownLines(dialogs);
    });
    showRibbonPage(RibbonPage::Admin);
    QTest::mouseClick(window->Ribbon()->Button("btnDRestore"), Qt::LeftButton);
    ASSERT_EQ(user.seen, 1);
    EXPECT_EQ(exitCode, 0) << "the later start handed the file over";
    EXPECT_TRUE(stayed) << "the restore's dialog ended for the hand-over";
    EXPECT_TRUE(running) << "the restore ended for the hand-over";
    EXPECT_EQ(told, "The file " + handedFile() + " will open once the open dialog is closed.");

    // The restore went to its end and closed its dialog; then the file opened.
    EXPECT_TRUE(toldByRestore.isEmpty()) << toldByRestore.join('\n').toStdString();
    EXPECT_TRUE(ReadBytes(target + "/large.qvkx") == member) << "the restore did not write its file whole";
    ASSERT_TRUE(asksForThePasswordOf(handedFile()));
    EXPECT_EQ(notice(), nullptr);
}

TEST_F(FileHandOverTest, AddUsingBrowserStaysWithWhatWasTypedAndTheFileOpensOnceItIsLeft)
{
    makeDataFile(firstFile(), "apass1", {{"Alpha Bank", "Finance"}});
    makeDataFile(handedFile(), "bpass2", {{"Bravo Mail", "Mail"}});
    ASSERT_NO_FATAL_FAILURE(startUnlocked("apass1"));
    auto* wizard = Control<AddWizardPage>(*window, "pgAdd");

    QTest::mouseClick(window->Ribbon()->Button("btnPAddB"), Qt::LeftButton);
    ASSERT_TRUE(wizard->isVisible());
    QTest::keyClicks(wizard->edtName, "New Site");
    ASSERT_EQ(handOver(handedFile()), 0);
    EXPECT_TRUE(wizard->isVisible()) << "the wizard ended for the hand-over";
    EXPECT_EQ(wizard->edtName->text(), "New Site");
    EXPECT_EQ(window->Session().DataFile(), firstFile());
    ASSERT_NE(notice(), nullptr);
    EXPECT_EQ(notice()->Anchor(), window.get()) << "the notice is beside the window";
    EXPECT_TRUE(notice()->isVisible());
    EXPECT_EQ(noticeText(), "The file " + handedFile() + " will open once \"Add using Browser\" has ended.");

    Click(wizard->btnNCancel);
    ASSERT_TRUE(asksForThePasswordOf(handedFile()));
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(notice(), nullptr);
}

TEST_F(FileHandOverTest, AFileHandedOverWhileAnotherWaitsTakesItsPlaceAndOpensAlone)
{
    makeDataFile(firstFile(), "apass1", {{"Alpha Bank", "Finance"}});
    makeDataFile(handedFile(), "bpass2", {{"Bravo Mail", "Mail"}});
    makeDataFile(laterFile(), "cpass3", {{"Charlie Shop", "Shop"}});
    ASSERT_NO_FATAL_FAILURE(startUnlocked("apass1"));

    // The file properties are open when two files are handed over, one after the other.
    int exitCodes[2] = {-1, -1};
    QStringList told;
    const auto step = WhenModal([&](QWidget* modal) {
        ASSERT_NE(qobject_cast<TcsNewMasterPass*>(modal), nullptr);
        exitCodes[0] = handOver(handedFile());
        told << noticeText();
        exitCodes[1] = handOver(laterFile());
        told << noticeText();
        EXPECT_EQ(notice() ? notice()->Anchor() : nullptr, modal);
        PressEsc(modal);
    });
    showRibbonPage(RibbonPage::Admin);
    QTest::mouseClick(window->Ribbon()->Button("btnOptionPass"), Qt::LeftButton);
    EXPECT_EQ(exitCodes[0], 0);
    EXPECT_EQ(exitCodes[1], 0);
    EXPECT_EQ(told, QStringList({"The file " + handedFile() + " will open once the open dialog is closed.",
                                 "The file " + laterFile() +
                                     " will open once the open dialog is closed. It takes the place of " +
                                     handedFile() + ", which will not open."}));

    ASSERT_TRUE(asksForThePasswordOf(laterFile()));
    TypePasswordAndPressReturn(*window, "cpass3");
    EXPECT_FALSE(window->Session().Locked());
    EXPECT_EQ(window->Session().DataFile(), laterFile());
}
