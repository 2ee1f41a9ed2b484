// The real program started with a data file, as the file type's association starts it: the file
// is the one it asks the password for, in place of the last file; and while an instance runs, a
// second start hands the file to it and ends, the file waiting for the work the user has open;
// a second start that the running instance does not answer in time says so, and the file is not
// opened. The binary runs on an X server of the test's own with a scratch home, and the user's keys
// come through XTest.
#include "DemoDataFile.h"
#include "main/TtcsMinimize.h"
#include "platform/TicmpEchoQueue.h"
#include "platform/UserRegistry.h"
#include "store/EntryLists.h"
#include "store/Settings.h"
#include "support/RealProgram.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <X11/keysym.h>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

class StartWithFileTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TestApplication(); }

    StartWithFileTest()
    {
        // The last file, named by the settings, and another one, each behind its own password.
        makeDataFile(lastFile(), "apass1", {{"Alpha Bank", "Finance"}});
        QDir().mkpath(home.file("elsewhere"));
        makeDataFile(otherFile(), "bpass2", {{"Bravo Mail", "Mail"}});
        MainSettings settings;
        settings.PortableIniPath = GetPortableIniPath();
        settings.ReadWriteINI(true);
        settings.DataFile = lastFile();
        settings.ReadWriteINI(false);
        // No minimise notice comes up when the window is minimised.
        UserRegistry().WriteString(TtcsMinimize::RegistryKey(), "Hide", "False");
    }

    QString lastFile() const { return GetProductDocumentsDir() + "qvk-data.qvkx"; }
    QString otherFile() const { return home.file("elsewhere/bravo file.qvkx"); }

    // The data file the settings name, as the program left them.
    static QString settingsDataFile()
    {
        MainSettings settings;
        settings.PortableIniPath = GetPortableIniPath();
        settings.ReadWriteINI(true);
        return settings.DataFile;
    }

    std::unique_ptr<RealProgram> start(const QStringList& arguments, QProcessEnvironment extra = {})
    {
        extra.insert(QStringLiteral("QUILLABY_BROWSER_HEADLESS"), QStringLiteral("1"));
        auto program = std::make_unique<RealProgram>(QStringLiteral(QUILLABY_PROGRAM), home.path(),
                                                     desktop.Display(), extra);
        program->SetArguments(arguments);
        return program;
    }

    // The program on the test's desktop, started with the arguments, once its window shows.
    void startShown(std::unique_ptr<RealProgram>& program, unsigned long& window,
                    const QStringList& arguments, const QProcessEnvironment& extra = {})
    {
        ASSERT_TRUE(desktop.Ready()) << desktop.Problem().toStdString();
        ASSERT_TRUE(keyboard.Ready());
        program = start(arguments, extra);
        ASSERT_TRUE(program->Start());
        window = program->WaitForWindow();
        ASSERT_NE(window, 0UL) << "the program showed no window; its errors:\n" << errors();
    }

    // A later start with the arguments, as the file manager starts it, run to its end: its exit
    // code; -1 when it still runs.
    int runLaterStart(const QStringList& arguments, const QProcessEnvironment& extra = {})
    {
        std::unique_ptr<RealProgram> later = start(arguments, extra);
        if (!later->Start() || !later->WaitForEnd(30000))
            return -1;
        return later->ExitCode();
    }

    // Types the password into the focused program and presses Enter; then Exit (Alt+X), which
    // keeps the settings with the open file.
    void unlockAndExit(RealProgram& program, const QString& password)
    {
        keyboard.TypeText(password);
        keyboard.Type({XK_Return});
        keyboard.Type({XK_Alt_L, XK_x});
        ASSERT_TRUE(program.WaitForEnd(30000)) << "the program still runs after Exit; its errors:\n"
                                               << errors();
    }

    std::string errors() const { return fileText(home.file("program-errors.txt")).toStdString(); }

    // The names of the file's entries, as the list shows them.
    static QStringList entryNames(const QString& path)
    {
        EntryStore store;
        store.SetDataFile(path);
        store.ReadXMLAdmin();
        EntryLists lists(store);
        lists.ReadXMLList(true);
        QStringList names;
        for (const EntryRow& row : lists.Rows())
            names << row.name;
        return names;
    }

    static void expectNoProcessLeft(const QString& home)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return ProcessesMentioning(home).isEmpty(); }, 20000))
            << "processes of the program outlived it";
    }

    // The running program pings the last file's entries from its Ping dialog; a later start hands
    // the other file over while the ping of every entry but the first is still under way. Returns
    // once the dialog has gone.
    struct HandOver
    {
        QList<int> ids;          // shared by the two files' entries
        QByteArray handedBefore; // the handed-over file as it was made
    };
    void handOverWhileAPingRuns(RealProgram& first, HandOver& handOver);
    // Hands the other file over while a ping runs, types into the password page that follows,
    // and exits; opens: whether what is typed is the handed-over file's password.
    void typeIntoTheHandedOverFilesPage(const QString& typed, bool opens);
    // Lets the held look-ups end, so that the program's workers can.
    void releaseLookUps()
    {
        QFile release(resolverFolder() + "/release");
        ASSERT_TRUE(release.open(QIODevice::WriteOnly));
    }
    QString resolverFolder() const { return home.file("resolver"); }
    QProcessEnvironment heldResolver() const
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUILLABY_HELD_RESOLVER));
        environment.insert(QStringLiteral("QUILLABY_TEST_RESOLVER"), resolverFolder());
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
        return environment;
    }

    TempHome home;
    OwnDesktop desktop;
    FakeKeyboard keyboard{desktop.Display()};
};

} // namespace

TEST_F(StartWithFileTest, AFileGivenAtStartIsTheOneOpenedInPlaceOfTheLastFile)
{
    // A relative path, as a shell in the file's folder passes it.
    std::unique_ptr<RealProgram> program;
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(startShown(program, window, {"elsewhere/bravo file.qvkx"}));
    ASSERT_TRUE(program->Activate(window));

    // The other file's password opens the list: the last file's would be refused.
    ASSERT_NO_FATAL_FAILURE(unlockAndExit(*program, "bpass2"));
    EXPECT_EQ(settingsDataFile().toStdString(), otherFile().toStdString());
    expectNoProcessLeft(home.path());
}

TEST_F(StartWithFileTest, ASecondStartWithAFileHandsItToTheRunningInstanceAndEnds)
{
    std::unique_ptr<RealProgram> first;
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(startShown(first, window, {}));
    ASSERT_TRUE(first->Activate(window));
    // The user works in the last file, then puts the window away.
    keyboard.TypeText("apass1");
    keyboard.Type({XK_Return});
    ASSERT_TRUE(first->Minimize(window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->VisibleWindows().isEmpty(); }, 30000));

    // The file is opened from the file manager: a second start with the file.
    EXPECT_EQ(runLaterStart({otherFile()}), 0);

    // The running instance comes back, asking for the handed file's password.
    const unsigned long back = first->WaitForWindow();
    ASSERT_NE(back, 0UL) << "the running instance did not come back; its errors:\n" << errors();
    ASSERT_TRUE(first->Activate(back));
    ASSERT_NO_FATAL_FAILURE(unlockAndExit(*first, "bpass2"));
    EXPECT_EQ(settingsDataFile().toStdString(), otherFile().toStdString());
    expectNoProcessLeft(home.path());
}

void StartWithFileTest::handOverWhileAPingRuns(RealProgram& first, HandOver& handOver)
{
    // The last file: one entry whose host answers at once, and sixteen whose look-ups the test
    // holds. The ping tool checks sixteen at a time, so the last entry's look-up starts only once
    // the first entry's answer has been taken. The handed-over file's entries have the same ids.
    QList<CheckedEntry> sites{
        {QStringLiteral("Answers"), QStringLiteral("http://www.answers.quillaby.test/")}};
    for (int i = 1; i <= 15; ++i)
        sites << CheckedEntry{QStringLiteral("Held %1").arg(i),
                              QStringLiteral("http://www.held.quillaby.test/")};
    sites << CheckedEntry{QStringLiteral("Last"), QStringLiteral("http://www.last.held.quillaby.test/")};
    QList<int>& ids = handOver.ids;
    ids = makeCheckedFile(lastFile(), "apass1", sites);
    QList<CheckedEntry> others;
    for (int i = 1; i <= 17; ++i)
        others << CheckedEntry{QStringLiteral("Bravo %1").arg(i),
                               QStringLiteral("http://www.answers.quillaby.test/")};
    ASSERT_EQ(makeCheckedFile(otherFile(), "bpass2", others), ids);
    handOver.handedBefore = fileContent(otherFile());
    ASSERT_TRUE(QDir().mkpath(resolverFolder()));

    ASSERT_TRUE(first.Start());
    const unsigned long window = first.WaitForWindow();
    ASSERT_NE(window, 0UL) << "the program showed no window; its errors:\n" << errors();
    ASSERT_TRUE(first.Activate(window));
    keyboard.TypeText("apass1");
    keyboard.Type({XK_Return});
    // From the search box to the ribbon, on to its "Page" tab, and its Ping (Ctrl+I); in the
    // dialog, from the list to "Ping Sites".
    keyboard.Type({XK_Shift_L, XK_Tab});
    keyboard.Type({XK_Control_L, XK_Tab});
    keyboard.Type({XK_Control_L, XK_Tab});
    keyboard.Type({XK_Control_L, XK_i});
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.VisibleWindows().size() == 2; }, 30000))
        << "the Ping dialog did not open; the program's errors:\n"
        << errors();
    keyboard.Type({XK_Tab});
    keyboard.Type({XK_Tab});
    keyboard.Type({XK_space});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFile::exists(resolverFolder() + "/www.last.held.quillaby.test"); }, 30000))
        << "the ping run did not get past its first entry";

    // The handed-over file is opened from the file manager while the run goes on. The dialog
    // stays, and the notice that the file waits shows beside it.
    EXPECT_EQ(runLaterStart({otherFile()}, heldResolver()), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.VisibleWindows().size() == 3; }, 30000))
        << "no notice came beside the Ping dialog; the program's errors:\n"
        << errors();
    for (int i = 1; i < ids.size(); ++i)
        EXPECT_EQ(entryInFile(lastFile(), ids[i]).dtPing, LongAgo()) << "the run ended for the hand-over";

    // The user closes the dialog (Escape, which still reaches it): the run ends and saves what it
    // found into its own file; then the handed-over file, whose password is now asked, opens, and
    // nothing has been written into it.
    keyboard.Type({XK_Escape});
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.VisibleWindows().size() == 1; }, 30000))
        << "the Ping dialog or the notice stayed; the program's errors:\n"
        << errors();
    EXPECT_NE(entryInFile(lastFile(), ids[0]).dtPing, LongAgo())
        << "the first file did not get its run's date";
    for (int i = 1; i < ids.size(); ++i)
        EXPECT_EQ(entryInFile(lastFile(), ids[i]).dtPing, LongAgo())
            << "entry " << ids[i] << " had no answer";
    EXPECT_TRUE(fileContent(otherFile()) == handOver.handedBefore) << "the handed-over file was written into";
    ASSERT_TRUE(first.Activate(window));
}

void StartWithFileTest::typeIntoTheHandedOverFilesPage(const QString& typed, bool opens)
{
    ASSERT_TRUE(desktop.Ready()) << desktop.Problem().toStdString();
    ASSERT_TRUE(keyboard.Ready());
    QString noSocket;
    if (!TicmpEchoQueue::OfThisThread(noSocket))
        GTEST_SKIP() << noSocket.toStdString();
    std::unique_ptr<RealProgram> first = start({}, heldResolver());
    HandOver handOver;
    ASSERT_NO_FATAL_FAILURE(handOverWhileAPingRuns(*first, handOver));

    keyboard.TypeText(typed);
    keyboard.Type({XK_Return});
    ASSERT_NO_FATAL_FAILURE(releaseLookUps());
    keyboard.Type({XK_Alt_L, XK_x});
    ASSERT_TRUE(first->WaitForEnd(30000)) << "the program still runs after Exit; its errors:\n" << errors();

    for (const int id : handOver.ids)
        EXPECT_EQ(entryInFile(otherFile(), id).dtPing, LongAgo())
            << "entry " << id << " of the handed-over file";
    if (!opens) {
        EXPECT_TRUE(fileContent(otherFile()) == handOver.handedBefore)
            << "the handed-over file was written into";
    }
    EXPECT_EQ(settingsDataFile().toStdString(), (opens ? otherFile() : lastFile()).toStdString());
    expectNoProcessLeft(home.path());
}

TEST_F(StartWithFileTest, AFileHandedOverWhileTheEditorIsOpenWaitsForItAndNothingTypedIsLost)
{
    // The last file's only entry has no keyword: Tab leaves a keyword list of one row.
    ASSERT_TRUE(QFile::remove(lastFile()));
    makeDataFile(lastFile(), "apass1", {{"Alpha Bank", ""}});
    std::unique_ptr<RealProgram> first;
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(startShown(first, window, {}));
    ASSERT_TRUE(first->Activate(window));
    keyboard.TypeText("apass1");
    keyboard.Type({XK_Return});
    // From the search box past the keywords into the list, where Space selects the only entry;
    // Edit (Alt+E), and in the editor the link name (Alt+L), typed over.
    keyboard.Type({XK_Tab});
    keyboard.Type({XK_Tab});
    keyboard.Type({XK_space});
    keyboard.Type({XK_Alt_L, XK_e});
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->VisibleWindows().size() == 2; }, 30000))
        << "the editor did not open; the program's errors:\n"
        << errors();
    // On a busy machine the editor shows a moment before the window manager gives it the focus:
    // the user looks at it first, as a click on it would.
    const QList<unsigned long> shown = first->VisibleWindows();
    const auto editor =
        std::find_if(shown.begin(), shown.end(), [&](unsigned long w) { return w != window; });
    ASSERT_NE(editor, shown.end());
    ASSERT_TRUE(first->Activate(*editor));
    keyboard.Type({XK_Alt_L, XK_l});
    keyboard.Type({XK_Control_L, XK_a});
    keyboard.TypeText("Alpha ");

    // The other file is opened from the file manager while the user types.
    EXPECT_EQ(runLaterStart({otherFile()}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->VisibleWindows().size() == 3; }, 30000))
        << "no notice came beside the editor; the program's errors:\n"
        << errors();

    // The user types on and presses Enter (OK): the keys still reach the editor, whose change is
    // kept; then the handed-over file opens, asking for its own password.
    keyboard.TypeText("Savings");
    keyboard.Type({XK_Return});
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->VisibleWindows().size() == 1; }, 30000))
        << "the editor or the notice stayed; the program's errors:\n"
        << errors();
    EXPECT_EQ(entryNames(lastFile()), QStringList{"Alpha Savings"});
    ASSERT_TRUE(first->Activate(window));
    ASSERT_NO_FATAL_FAILURE(unlockAndExit(*first, "bpass2"));
    EXPECT_EQ(settingsDataFile().toStdString(), otherFile().toStdString());
    expectNoProcessLeft(home.path());
}

TEST_F(StartWithFileTest, ASecondStartThatTheRunningProgramDoesNotAnswerSaysSoAndTheFileIsNotOpened)
{
    std::unique_ptr<RealProgram> first;
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(startShown(first, window, {}));

    // The running program is held (stopped by a signal) while the other file is opened from the
    // file manager: the second start gives up, says why and ends with an error.
    ASSERT_EQ(::kill(pid_t(first->Pid()), SIGSTOP), 0);
    const int exitCode = runLaterStart({otherFile()});
    const std::string said = errors();
    ASSERT_EQ(::kill(pid_t(first->Pid()), SIGCONT), 0);
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(said.find("Quillaby is already running but does not answer: the file " +
                        otherFile().toStdString() + " was not opened."),
              std::string::npos)
        << said;

    // Going on, the program reads the request that waited for it and leaves it: a start after it
    // is answered, and the list opens with the last file's password, not the other file's.
    EXPECT_EQ(runLaterStart({}), 0) << errors();
    ASSERT_TRUE(first->Activate(window));
    keyboard.TypeText("bpass2");
    keyboard.Type({XK_Return});
    ASSERT_NO_FATAL_FAILURE(unlockAndExit(*first, "apass1"));
    EXPECT_EQ(settingsDataFile().toStdString(), lastFile().toStdString());
    expectNoProcessLeft(home.path());
}

TEST_F(StartWithFileTest, AFileHandedOverWhileAPingRunsGetsNothingOfItAndNothingWhenItsPasswordIsRefused)
{
    typeIntoTheHandedOverFilesPage("wrong", false);
}

TEST_F(StartWithFileTest, AFileHandedOverWhileAPingRunsOpensWithItsPasswordAndWithoutTheRunsDates)
{
    typeIntoTheHandedOverFilesPage("bpass2", true);
}
