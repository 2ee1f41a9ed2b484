// The real program started with a data file, as the file type's association starts it: the file
// is the one it asks the password for, in place of the last file; and while an instance runs, a
// second start hands the file to it and ends. The binary runs on an X server of the test's own with
// a scratch home, and the user's keys come through XTest.
#include "DemoDataFile.h"
#include "main/TtcsMinimize.h"
#include "platform/UserRegistry.h"
#include "store/Settings.h"
#include "support/RealProgram.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <X11/keysym.h>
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

    std::unique_ptr<RealProgram> start(const QStringList& arguments)
    {
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("QUILLABY_BROWSER_HEADLESS"), QStringLiteral("1"));
        auto program = std::make_unique<RealProgram>(QStringLiteral(QUILLABY_PROGRAM), home.path(),
                                                     desktop.Display(), extra);
        program->SetArguments(arguments);
        return program;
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

    TempHome home;
    OwnDesktop desktop;
    FakeKeyboard keyboard{desktop.Display()};
};

} // namespace

TEST_F(StartWithFileTest, AFileGivenAtStartIsTheOneOpenedInPlaceOfTheLastFile)
{
    ASSERT_TRUE(desktop.Ready()) << desktop.Problem().toStdString();
    ASSERT_TRUE(keyboard.Ready());
    // A relative path, as a shell in the file's folder passes it.
    std::unique_ptr<RealProgram> program = start({"elsewhere/bravo file.qvkx"});
    ASSERT_TRUE(program->Start());
    const unsigned long window = program->WaitForWindow();
    ASSERT_NE(window, 0UL) << "the program showed no window; its errors:\n" << errors();
    ASSERT_TRUE(program->Activate(window));

    // The other file's password opens the list: the last file's would be refused.
    ASSERT_NO_FATAL_FAILURE(unlockAndExit(*program, "bpass2"));
    EXPECT_EQ(settingsDataFile().toStdString(), otherFile().toStdString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ProcessesMentioning(home.path()).isEmpty(); }, 20000))
        << "processes of the program outlived it";
}

TEST_F(StartWithFileTest, ASecondStartWithAFileHandsItToTheRunningInstanceAndEnds)
{
    ASSERT_TRUE(desktop.Ready()) << desktop.Problem().toStdString();
    ASSERT_TRUE(keyboard.Ready());
    std::unique_ptr<RealProgram> first = start({});
    ASSERT_TRUE(first->Start());
    const unsigned long window = first->WaitForWindow();
    ASSERT_NE(window, 0UL) << "the program showed no window; its errors:\n" << errors();
    ASSERT_TRUE(first->Activate(window));
    // The user works in the last file, then puts the window away.
    keyboard.TypeText("apass1");
    keyboard.Type({XK_Return});
    ASSERT_TRUE(first->Minimize(window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->VisibleWindows().isEmpty(); }, 30000));

    // The file is opened from the file manager: a second start with the file.
    std::unique_ptr<RealProgram> second = start({otherFile()});
    ASSERT_TRUE(second->Start());
    ASSERT_TRUE(second->WaitForEnd(30000)) << "the second start still runs";
    EXPECT_EQ(second->ExitCode(), 0);

    // The running instance comes back, asking for the handed file's password.
    const unsigned long back = first->WaitForWindow();
    ASSERT_NE(back, 0UL) << "the running instance did not come back; its errors:\n" << errors();
    ASSERT_TRUE(first->Activate(back));
    ASSERT_NO_FATAL_FAILURE(unlockAndExit(*first, "bpass2"));
    EXPECT_EQ(settingsDataFile().toStdString(), otherFile().toStdString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ProcessesMentioning(home.path()).isEmpty(); }, 20000))
        << "processes of the program outlived it";
}
