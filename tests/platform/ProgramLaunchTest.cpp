// Starting programs for the user: what reaches a recording program on PATH, and the words that say
// which program could not be started and why, on a PATH that holds only the programs the test
// puts there.
#include "platform/ProgramLaunch.h"

#include "support/RecordingProgram.h"
#include "support/ScopedEnvironment.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <optional>

using namespace testsupport;

namespace {

struct Outcome
{
    bool started;
    QString reason;
};

class ProgramLaunchTest : public ::testing::Test
{
protected:
    ProgramLaunchTest() { TestApplication(); }

    // Starts the command and waits until its outcome is known; nothing when it never is.
    static std::optional<Outcome> launch(const LaunchCommand& command)
    {
        ProgramLaunch launcher;
        QSignalSpy finished(&launcher, &ProgramLaunch::Finished);
        launcher.Start(command);
        if (finished.isEmpty() && !finished.wait(20000))
            return std::nullopt;
        const QList<QVariant> outcome = finished.takeFirst();
        return Outcome{outcome.at(0).toBool(), outcome.at(1).toString()};
    }

    TempHome home;
    const QString bin = home.file("bin");
    // Nothing on PATH but what the test puts into its folder.
    ScopedEnvironment path{"PATH", bin};
};

} // namespace

TEST_F(ProgramLaunchTest, AProgramThatIsThereStartsWithItsArgumentsInItsFolder)
{
    const QString folder = home.file("My Docs");
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case
    {
        const char* program;
        bool handsOver;
    };
    for (const Case c : {Case{"quillaby-terminal", false}, Case{"quillaby-opener", true}}) {
        SCOPED_TRACE(c.program);
        RecordingProgram program(bin, QString::fromLatin1(c.program));
        ASSERT_TRUE(program.Ready());
        const std::optional<Outcome> outcome =
            launch({QString::fromLatin1(c.program), {"--open", "a b", "$HOME;x"}, folder, c.handsOver});
        ASSERT_TRUE(outcome);
        EXPECT_TRUE(outcome->started);
        EXPECT_EQ(outcome->reason, "");
        const std::optional<QStringList> record = program.WaitForRecord();
        ASSERT_TRUE(record) << "the program did not run";
        ASSERT_EQ(record->size(), 4) << record->join('|').toStdString();
        EXPECT_EQ(QDir(record->at(0)).canonicalPath(), QDir(folder).canonicalPath());
        EXPECT_EQ(record->mid(1), (QStringList{"--open", "a b", "$HOME;x"}));
    }
}

// A launcher of the desktop's says by its exit code that it handed nothing over: 3 when a program
// it needs is not there (xdg-open with no program for a folder), 4 when the action failed.
TEST_F(ProgramLaunchTest, WhatCouldNotBeStartedIsToldByNameWithItsReason)
{
    const QString notExecutable = home.file("notes.txt");
    QFile notes(notExecutable);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    struct Case
    {
        const char* what;
        LaunchCommand command;
        // The launcher on PATH, with its exit code (a negative one: the signal that kills it).
        std::optional<int> exitCode;
        QString reason;
    };
    const Case cases[] = {
        {"a program that is not on PATH",
         {"x-terminal-emulator", {}, {}, false},
         {},
         R"("x-terminal-emulator" was not found)"},
        {"a launcher that is not on PATH",
         {"xdg-open", {"/tmp"}, {}, true},
         {},
         R"("xdg-open" was not found)"},
        {"a path to no file",
         {home.file("gone/fm"), {}, {}, false},
         {},
         QString(R"("%1" was not found)").arg(home.file("gone/fm"))},
        {"a file that is no program",
         {notExecutable, {}, {}, false},
         {},
         QString(R"("%1" could not be run: execv: Permission denied)").arg(notExecutable)},
        {"no program named", {" ", {}, {}, false}, {}, "no program is named for it"},
        {"a folder that is not there",
         {"quillaby-launcher", {}, home.file("gone"), false},
         0,
         QString(R"(the folder "%1" was not found)").arg(home.file("gone"))},
        {"a launcher that finds no program to hand over to",
         {"quillaby-launcher", {"/tmp"}, {}, true},
         3,
         R"("quillaby-launcher" found no program to hand over to (exit code 3))"},
        {"a launcher whose action failed",
         {"quillaby-launcher", {"activate"}, {}, true},
         4,
         R"("quillaby-launcher" failed (exit code 4))"},
        {"a launcher given no file",
         {"quillaby-launcher", {"/gone"}, {}, true},
         2,
         R"("quillaby-launcher" found no such file or folder (exit code 2))"},
        {"a launcher killed", {"quillaby-launcher", {}, {}, true}, -9, R"("quillaby-launcher" crashed)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<RecordingProgram> launcher;
        if (c.exitCode) {
            launcher.emplace(bin, QStringLiteral("quillaby-launcher"),
                             RecordingProgram::Behaviour{*c.exitCode, {}});
            ASSERT_TRUE(launcher->Ready());
        }
        const std::optional<Outcome> outcome = launch(c.command);
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome->started);
        EXPECT_EQ(outcome->reason, c.reason);
    }
}
