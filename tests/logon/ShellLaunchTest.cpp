/*
 * Tests how an entry (caBlock) and the main settings become a ShellRequest holding a file,
 * arguments, a working folder and a show state, and how that request is started. The table tests
 * pass ShellLaunch a starter callback that records the request in place of starting anything. They
 * also cover the folder helpers EntryExploreFolder and EntryFolder, the reasons
 * StartThroughDesktop reports, and LaunchCommandFor's choice between running a program directly
 * and handing the request to xdg-open. Two tests start a real RecordingProgram inside a TempHome
 * and read back the working folder and arguments that the program saw.
 */
#include "logon/ShellLaunch.h"

#include "support/QtPrinters.h"
#include "support/RecordingProgram.h"
#include "support/TempHome.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Sets only the fields the launch reads: website holds the program, document or folder to open,
// and Window holds the show word.
caBlock shellEntry(const QString& website, const QString& folder, const QString& args,
                   const QString& window = QString())
{
    caBlock entry;
    entry.website = website;
    entry.folder = folder;
    entry.args = args;
    entry.Window = window;
    return entry;
}

// With UseExternalExplorer set, every case shown here starts ExplorerExe in place of the entry's
// own file, and %1 in ExplorerParams stands for the entry's folder.
MainSettings externalFileManager(const QString& exe, const QString& params)
{
    MainSettings settings;
    settings.UseExternalExplorer = true;
    settings.ExplorerExe = exe;
    settings.ExplorerParams = params;
    return settings;
}

} // namespace

TEST(ShellLaunch, BuildsProgramArgumentsAndFolderFromTheEntry)
{
    struct Case
    {
        const char* what;
        caBlock entry;
        MainSettings settings;
        ShellRequest expected;
    };
    const MainSettings plain;
    // Arguments are split at blanks, and only double quotes group words; $, ;, backticks and
    // single quotes stay literal because no shell runs. Only the upper-case "MAXIMIZED" gives
    // Maximized, so "maximized" gives Normal. An entry naming EXPLORER.EXE in any letter case
    // opens its folder, which also becomes the working folder. "/home/ann/Pictures" has no closing
    // separator and gives "/home/ann/". A blank folder falls back to the website's folder
    // "/opt/app/". Entry arguments that are not blank replace ExplorerParams, and their %1 is left
    // as it is.
    const Case cases[] = {
        {"program with arguments, quotes group words and nothing is expanded",
         shellEntry("/opt/tool/run", "/opt/tool", R"(-a "two words" $HOME;rm `x` 'q r')"),
         plain,
         {"/opt/tool/run", {"-a", "two words", "$HOME;rm", "`x`", "'q", "r'"}, "", ShowState::Normal}},
        {"document without arguments",
         shellEntry("/home/ann/Notes.odt", "", "  ", "MAXIMIZED"),
         plain,
         {"/home/ann/Notes.odt", {}, "", ShowState::Maximized}},
        {"the system file manager opens the entry's folder, in that folder",
         shellEntry("C:\\Windows\\EXPLORER.EXE", "D:\\Work", "", "MINIMIZED"),
         plain,
         {"D:\\Work", {}, "D:\\Work", ShowState::Minimized}},
        {"its name in any letter case",
         shellEntry("c:\\windows\\explorer.exe", "/home/ann/My Work", "", "maximized"),
         plain,
         {"/home/ann/My Work", {}, "/home/ann/My Work", ShowState::Normal}},
        {"external file manager with the folder in a parameter",
         shellEntry("C:\\Windows\\EXPLORER.EXE", "D:\\Work\\", ""),
         externalFileManager("/usr/bin/fm", "/R:%1"),
         {"/usr/bin/fm", {"/R:D:\\Work\\"}, "D:\\Work\\", ShowState::Normal}},
        {"a folder with blanks stays one argument, quoted or not",
         shellEntry("/home/ann/My Work/report.ods", "/home/ann/My Work/", ""),
         externalFileManager("fm", R"(--select "%1" --tab %1 --both=%1%1)"),
         {"fm",
          {"--select", "/home/ann/My Work/", "--tab", "/home/ann/My Work/",
           "--both=/home/ann/My Work//home/ann/My Work/"},
          "",
          ShowState::Normal}},
        {"a folder written without a closing separator gives its parent",
         shellEntry("/usr/bin/gimp", "/home/ann/Pictures", "   "),
         externalFileManager("fm", "%1"),
         {"fm", {"/home/ann/"}, "", ShowState::Normal}},
        {"a blank folder takes the website's folder",
         shellEntry("/opt/app/run.sh", " ", ""),
         externalFileManager("fm", "%1"),
         {"fm", {"/opt/app/"}, "", ShowState::Normal}},
        {"the entry's own arguments go to the file manager unchanged",
         shellEntry("/opt/app/run.sh", "/opt/app/", "--x %1 \"a b\""),
         externalFileManager("fm", "--never %1"),
         {"fm", {"--x", "%1", "a b"}, "", ShowState::Normal}},
    };
    for (const Case& c : cases) {
        ShellRequest started;
        int starts = 0;
        // The callback records the request and counts the calls, so each case proves that
        // OpenEntry asks for exactly one start. The ShellFailure argument is ignored.
        const ShellLaunch launch([&](const ShellRequest& request, const ShellFailure&) {
            started = request;
            ++starts;
        });
        // No failure reporter is passed, since the recording starter never fails.
        launch.OpenEntry(c.entry, c.settings, {});
        EXPECT_EQ(starts, 1) << c.what;
        EXPECT_EQ(started.file, c.expected.file) << c.what;
        EXPECT_EQ(started.arguments, c.expected.arguments) << c.what;
        EXPECT_EQ(started.workingFolder, c.expected.workingFolder) << c.what;
        EXPECT_EQ(started.show, c.expected.show) << c.what;
    }
}

TEST(ShellLaunch, ExploreFolderCutsAfterTheLastSeparator)
{
    EXPECT_EQ(EntryExploreFolder("C:\\Data\\Docs", ""), "C:\\Data\\");
    EXPECT_EQ(EntryExploreFolder("C:\\Data\\Docs\\", ""), "C:\\Data\\Docs\\");
    EXPECT_EQ(EntryExploreFolder("", "https://example.com/a"), "https://example.com/");
    // A website without any separator gives an empty folder.
    EXPECT_EQ(EntryExploreFolder("", "www.example.com"), "");
    // A folder that is not empty but has no separator comes back unchanged, and the website is not
    // consulted.
    EXPECT_EQ(EntryExploreFolder("D:", "/x/y"), "D:");
}

// Each case expects exactly one reason. A blank or space-only file says no program is named, and
// any other file is quoted exactly as written.
TEST(ShellLaunch, NothingStartsForMissingFilesAndTheReasonNamesThem)
{
    const struct
    {
        const char* file;
        const char* reason;
    } cases[] = {
        {"", "no program is named for it"},
        {"   ", "no program is named for it"},
        {"/no/such/file.odt", R"("/no/such/file.odt" was not found)"},
        {"C:\\Windows\\notepad.exe", R"("C:\Windows\notepad.exe" was not found)"},
        {"no-such-program-xyz", R"("no-such-program-xyz" was not found)"},
    };
    for (const auto& c : cases) {
        QStringList reasons;
        // The braced request holds the file, arguments, working folder and show state, in that
        // order.
        StartThroughDesktop({QString::fromUtf8(c.file), {}, {}, ShowState::Normal},
                            [&](const QString& reason) { reasons << reason; });
        EXPECT_EQ(reasons, QStringList{QString::fromUtf8(c.reason)}) << c.file;
    }
}

// Goes through the external file manager path with a real process, so the folder and the arguments
// are checked as the program actually received them.
TEST(ShellLaunch, StartsARealProgramWithItsArgumentsInTheFolder)
{
    testsupport::TempHome home;
    const QString bin = home.file("bin");
    const QString work = home.file("My Work") + "/";
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(work));

    testsupport::RecordingProgram program(bin, "quillaby-record-args");
    ASSERT_TRUE(program.Ready());

    const ShellLaunch launch;
    QStringList failures;
    // The quoted "%1" must arrive as one argument even though the folder contains a blank, and
    // "$HOME;echo" must arrive literally, which shows that no shell expanded it.
    launch.OpenEntry(shellEntry("C:\\Windows\\EXPLORER.EXE", work, ""),
                     externalFileManager("quillaby-record-args", R"(--open "%1" $HOME;echo)"),
                     [&](const QString& reason) { failures << reason; });
    EXPECT_EQ(failures, QStringList());

    const std::optional<QStringList> record = program.WaitForRecord();
    ASSERT_TRUE(record) << "the program did not run";
    const QStringList& lines = *record;
    // The program records its working folder first and then one line for each argument, so four
    // lines means three arguments.
    ASSERT_EQ(lines.size(), 4) << lines.join('|').toStdString();
    // Canonical paths let the trailing slash or links in the temporary path differ without failing
    // the comparison.
    EXPECT_EQ(QDir(lines[0]).canonicalPath(), QDir(work).canonicalPath());
    EXPECT_EQ(lines.mid(1), (QStringList{"--open", work, "$HOME;echo"}));
}

TEST(ShellLaunch, ALeadingTildeStandsForTheHomeFolder)
{
    testsupport::TempHome home;
    // cleanPath removes any trailing or doubled separator, so each expected path below has exactly
    // one separator where root is joined.
    const QString root = QDir::cleanPath(home.path());
    const MainSettings plain;
    struct Case
    {
        const char* what;
        caBlock entry;
        MainSettings settings;
        ShellRequest expected;
    };
    // Only a leading "~/" in the entry's file or folder is expanded. "~ann/x", a tilde inside
    // "/opt/~/x", and the argument "~/arg" all pass through unchanged. With the external file
    // manager and an empty folder, the folder comes from the expanded website: "~/Documents" is
    // cut after its last separator and gives root + "/".
    const Case cases[] = {
        {"the demonstration folder entry",
         shellEntry("~/Documents", "", ""),
         plain,
         {root + "/Documents", {}, "", ShowState::Normal}},
        {"the system file manager in a folder below home",
         shellEntry("explorer.exe", "~/My Work/", ""),
         plain,
         {root + "/My Work/", {}, root + "/My Work/", ShowState::Normal}},
        {"the file manager's folder",
         shellEntry("~/Documents", "", ""),
         externalFileManager("fm", "%1"),
         {"fm", {root + "/"}, "", ShowState::Normal}},
        {"a tilde inside a path or before a name is no home",
         shellEntry("/opt/~/x", "", "~/arg"),
         plain,
         {"/opt/~/x", {"~/arg"}, "", ShowState::Normal}},
        {"another user's home is not guessed",
         shellEntry("~ann/x", "", ""),
         plain,
         {"~ann/x", {}, "", ShowState::Normal}},
    };
    for (const Case& c : cases) {
        // RequestFor only builds the request, so no starter is needed here.
        const ShellRequest request = ShellLaunch::RequestFor(c.entry, c.settings);
        EXPECT_EQ(request.file, c.expected.file) << c.what;
        EXPECT_EQ(request.arguments, c.expected.arguments) << c.what;
        EXPECT_EQ(request.workingFolder, c.expected.workingFolder) << c.what;
    }
}

TEST(ShellLaunch, TheFolderOfAnEntry)
{
    testsupport::TempHome home;
    const QString root = QDir::cleanPath(home.path());
    const struct
    {
        const char* folder;
        const char* website;
        QString expected;
    } cases[] = {
        {"", "https://mail.example.com/login", GetMyDocumentsPath()},
        {"", "www.example.com", GetMyDocumentsPath()},
        {"~/Mail/", "https://mail.example.com/login", root + "/Mail/"},
        {"", "~/Documents", root + "/"},
        {"", "~/Documents/", root + "/Documents/"},
        {"/data/Docs", "", "/data/"},
    };
    for (const auto& c : cases) {
        caBlock entry = shellEntry(c.website, c.folder, "");
        EXPECT_EQ(EntryFolder(entry), c.expected) << c.folder << " " << c.website;
    }
}

TEST(ShellLaunch, StartsAProgramGivenBelowTheHomeFolder)
{
    testsupport::TempHome home;
    testsupport::RecordingProgram program(home.file("bin"), "quillaby-record-home");
    ASSERT_TRUE(program.Ready());
    ASSERT_TRUE(QDir().mkpath(home.file("work")));

    const ShellLaunch launch;
    QStringList failures;
    // The program is named only by a path below home, so the tilde must be expanded before the
    // start can find it.
    launch.OpenEntry(shellEntry("~/bin/quillaby-record-home", "", "--from-home"), MainSettings(),
                     [&](const QString& reason) { failures << reason; });
    EXPECT_EQ(failures, QStringList());
    const std::optional<QStringList> record = program.WaitForRecord();
    ASSERT_TRUE(record) << "the program did not run";
    // The first recorded line is the working folder, so the arguments are compared from the second
    // line on.
    EXPECT_EQ(record->mid(1), QStringList{"--from-home"});
}

// What opens a request: a program on its own, anything else through the desktop's opener, whose
// exit code says whether something could open it.
TEST(ShellLaunch, AProgramStartsOnItsOwnAndTheDesktopsOpenerTakesTheRest)
{
    testsupport::TempHome home;
    const QString work = home.file("My Work");
    ASSERT_TRUE(QDir().mkpath(work));
    const QString sh = QStringLiteral("/bin/sh");
    struct Case
    {
        const char* what;
        ShellRequest request;
        LaunchCommand expected;
    };
    // sh is run directly with handsOver false. A folder, with its trailing slash dropped, and a
    // mailto address go to xdg-open with handsOver true. A missing file is not handed over but
    // kept as the program, so its start then fails. An empty file gives an empty program, and the
    // working folder is not used as the target.
    const Case cases[] = {
        {"a program with its arguments",
         {sh, {"-c", "x"}, work, ShowState::Normal},
         {sh, {"-c", "x"}, work, false}},
        {"a folder", {work + "/", {}, work, ShowState::Normal}, {"xdg-open", {work}, work, true}},
        {"an address with a scheme of its own",
         {"mailto:ann@example.com", {}, {}, ShowState::Normal},
         {"xdg-open", {"mailto:ann@example.com"}, {}, true}},
        {"a file that is not there, which the start then does not find",
         {home.file("gone.odt"), {}, {}, ShowState::Normal},
         {home.file("gone.odt"), {}, {}, false}},
        {"nothing named, not the working folder", {"", {}, work, ShowState::Normal}, {"", {}, work, false}},
    };
    for (const Case& c : cases) {
        const LaunchCommand command = LaunchCommandFor(c.request);
        EXPECT_EQ(command.program, c.expected.program) << c.what;
        EXPECT_EQ(command.arguments, c.expected.arguments) << c.what;
        EXPECT_EQ(command.workingFolder, c.expected.workingFolder) << c.what;
        EXPECT_EQ(command.handsOver, c.expected.handsOver) << c.what;
    }
}
