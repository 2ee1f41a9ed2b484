// Start Explorer, Start Command-Prompt and Activate Screensaver, by their keys, on a desktop whose
// PATH holds only the programs the test puts there: a program that is there starts without a word,
// one that is missing or fails is told, by name and with the reason.
#include "main/DesktopPrograms.h"

#include "DemoDataFile.h"
#include "MainWindowControls.h"
#include "MainWindowGrid.h"
#include "main/TQuillabyMain.h"
#include "main/TcsMainStyle.h"
#include "store/Settings.h"
#include "support/FakeDialogService.h"
#include "support/QtPrinters.h"
#include "support/RecordingProgram.h"
#include "support/ScopedEnvironment.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "support/WorkingFolder.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace testsupport;

namespace {

// A command's key.
struct Key
{
    const char* command;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

const Key Explore{"Start Explorer", Qt::Key_M, Qt::AltModifier};
const Key CommandPrompt{"Start Command-Prompt", Qt::Key_N, Qt::AltModifier};
const Key Screensaver{"Activate Screensaver", Qt::Key_R, Qt::ControlModifier};

class DesktopProgramsTest : public ::testing::Test
{
protected:
    DesktopProgramsTest() { TestApplication(); }

    // The window on a file of one entry whose folder is there, its row selected in the focused list.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        caBlock entry = newEntry("Docs", website());
        entry.folder = folder;
        ASSERT_NO_FATAL_FAILURE(openOnSelectedEntry(entry, window));
    }
    virtual QString website() const { return "https://docs.example.com/"; }

    // Types the command's key where the user is, and waits until what became of its start is
    // known; whether it started, nothing when that never became known.
    std::optional<bool> run(const Key& key)
    {
        QSignalSpy ended(&window->Programs(), &DesktopPrograms::Ended);
        QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
        if (ended.isEmpty() && !ended.wait(20000))
            return std::nullopt;
        return ended.takeFirst().at(0).toBool();
    }

    // The notices shown, as the user reads them.
    QStringList notices() const
    {
        QStringList shown;
        for (const FakeDialogService::Message& message : dialogs.messages)
            shown << QTextDocumentFragment::fromHtml(message.line1).toPlainText() + message.line2;
        return shown;
    }

    TempHome home;
    WorkingFolder workingFolder{home.file("cwd")};
    const QString folder = home.file("Docs") + "/";
    const QString bin = home.file("bin");
    // The desktop's PATH: nothing but what the test puts into its folder.
    ScopedEnvironment path{"PATH", bin};
    FakeDialogService dialogs;
    TcsMainStyle style;
    std::unique_ptr<TQuillabyMain> window;
};

} // namespace

TEST_F(DesktopProgramsTest, AProgramThatIsThereStartsWithoutAWord)
{
    struct Case
    {
        Key key;
        const char* program;
        QStringList arguments;
        QString folder;
    };
    const Case cases[] = {
        {Explore, "xdg-open", {QDir::cleanPath(folder)}, folder},
        {CommandPrompt, "x-terminal-emulator", {}, folder},
        {Screensaver, "xdg-screensaver", {"activate"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.command);
        RecordingProgram program(bin, QString::fromLatin1(c.program));
        ASSERT_TRUE(program.Ready());
        EXPECT_EQ(run(c.key), true);
        const std::optional<QStringList> record = program.WaitForRecord();
        ASSERT_TRUE(record) << c.program << " did not start";
        EXPECT_EQ(record->mid(1), c.arguments);
        if (!c.folder.isEmpty()) {
            EXPECT_EQ(QDir(record->at(0)).canonicalPath(), QDir(c.folder).canonicalPath());
        }
        EXPECT_EQ(notices(), QStringList());
    }
}

// xdg-open and xdg-screensaver exit with 3 when the desktop has no program for what they are asked
// and with 4 when the action failed.
TEST_F(DesktopProgramsTest, AProgramThatIsMissingOrFailsIsToldByNameWithTheReason)
{
    struct Case
    {
        Key key;
        // The program on PATH with its exit code; none: nothing on PATH.
        const char* program;
        std::optional<int> exitCode;
        QString notice;
    };
    const Case cases[] = {
        {Explore, nullptr, {}, R"(The file manager could not be started: "xdg-open" was not found.)"},
        {Explore, "xdg-open", 3,
         R"(The file manager could not be started: "xdg-open" found no program to hand over to (exit code 3).)"},
        {CommandPrompt,
         nullptr,
         {},
         R"(The command prompt could not be started: "x-terminal-emulator" was not found.)"},
        {Screensaver,
         nullptr,
         {},
         R"(The screensaver could not be started: "xdg-screensaver" was not found.)"},
        {Screensaver, "xdg-screensaver", 4,
         R"(The screensaver could not be started: "xdg-screensaver" failed (exit code 4).)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key.command) +
                     (c.program ? " with a failing program" : " without a program"));
        dialogs.messages.clear();
        std::optional<RecordingProgram> program;
        if (c.program) {
            program.emplace(bin, QString::fromLatin1(c.program),
                            RecordingProgram::Behaviour{*c.exitCode, {}});
            ASSERT_TRUE(program->Ready());
        }
        EXPECT_EQ(run(c.key), false);
        EXPECT_EQ(notices(), QStringList{c.notice});
    }
}

// The file manager of the options, when it is not there, is named as the options name it.
TEST_F(DesktopProgramsTest, TheOptionsFileManagerThatIsMissingIsToldByItsName)
{
    window->Settings().UseExternalExplorer = true;
    window->Settings().ExplorerExe = "quillaby-file-manager";
    window->Settings().ExplorerParams = "%1";
    EXPECT_EQ(run(Explore), false);
    EXPECT_EQ(
        notices(),
        QStringList{R"(The file manager could not be started: "quillaby-file-manager" was not found.)"});

    RecordingProgram fileManager(bin, "quillaby-file-manager");
    ASSERT_TRUE(fileManager.Ready());
    dialogs.messages.clear();
    EXPECT_EQ(run(Explore), true);
    const std::optional<QStringList> record = fileManager.WaitForRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->mid(1), QStringList{folder});
    EXPECT_EQ(notices(), QStringList());
}

// The log-on of an entry that is no web address hands it to the desktop as Explore does: what
// could not be opened is told, naming the entry, the program and why.
class DesktopEntryLogonTest : public DesktopProgramsTest
{
protected:
    // Types Logon's key; what the user was told once the start is known, waiting when the start
    // goes through the desktop's opener.
    QStringList logOn(bool throughOpener)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier);
        if (throughOpener) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !dialogs.messages.isEmpty(); }, 20000))
                << "nothing was told";
        }
        return notices();
    }
};

class ProgramEntryLogonTest : public DesktopEntryLogonTest
{
    QString website() const override { return "quillaby-tool"; }
};

class FolderEntryLogonTest : public DesktopEntryLogonTest
{
    QString website() const override { return folder; }
};

TEST_F(ProgramEntryLogonTest, AProgramThatIsMissingIsToldAndOneThatIsThereStartsWithoutAWord)
{
    EXPECT_EQ(logOn(false), QStringList{R"("Docs" could not be opened: "quillaby-tool" was not found.)"});

    dialogs.messages.clear();
    RecordingProgram tool(bin, "quillaby-tool");
    ASSERT_TRUE(tool.Ready());
    EXPECT_EQ(logOn(false), QStringList());
    EXPECT_TRUE(tool.WaitForRecord()) << "the program did not start";
}

TEST_F(FolderEntryLogonTest, AFolderTheDesktopCannotOpenIsToldWithTheOpenersReason)
{
    EXPECT_EQ(logOn(false), QStringList{R"("Docs" could not be opened: "xdg-open" was not found.)"});

    dialogs.messages.clear();
    RecordingProgram opener(bin, "xdg-open", RecordingProgram::Behaviour{3, {}});
    ASSERT_TRUE(opener.Ready());
    EXPECT_EQ(logOn(true), QStringList{R"("Docs" could not be opened: "xdg-open" found no program to hand )"
                                       R"(over to (exit code 3).)"});
    const std::optional<QStringList> record = opener.WaitForRecord();
    ASSERT_TRUE(record) << "the opener did not run";
    EXPECT_EQ(record->mid(1), QStringList{QDir::cleanPath(folder)});
}
