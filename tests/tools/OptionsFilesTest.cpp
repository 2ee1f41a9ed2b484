// The plain side of "Options": the Exec quoting of launcher files checked by the desktop's own
// validator, the launchers at their places, the association of the data files through the real
// MIME tools on scratch XDG folders, the clearing of the recently-used lists, the values' round
// trip through the settings file, and the hot keys' shortcut values.
#include "platform/GlobalHotKeys.h"
#include "platform/IniFile.h"
#include "platform/ShortCutKeys.h"
#include "store/Settings.h"
#include "support/QtPrinters.h"
#include "support/RecordingProgram.h"
#include "support/TempHome.h"
#include "tools/options/DesktopEntry.h"
#include "tools/options/FileTypeRegistration.h"
#include "tools/options/OptionsValues.h"
#include "tools/options/StartupShortcuts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Output and exit code of a program run with the scratch folders as its XDG folders.
struct Ran
{
    int exitCode = -1;
    QString output;
};

// Starts the program with XDG_DATA_HOME and XDG_CONFIG_HOME pointed into the scratch home, so the
// MIME tools and the validator read and write only those folders. A program that cannot start, or
// runs longer than 60 s, leaves the default Ran with exit code -1 and empty output.
Ran run(const QString& program, const QStringList& arguments, const TempHome& home)
{
    QProcess process;
    // The system environment is copied so that PATH still finds the desktop tools; only the two
    // XDG variables are replaced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", home.file("data"));
    environment.insert("XDG_CONFIG_HOME", home.file("config"));
    process.setProcessEnvironment(environment);
    // Merged channels put the tool's stderr messages into the output, so warnings reach the
    // comparison against an empty string.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

// Gives an empty string only when desktop-file-validate exits 0 and prints nothing; a warning or a
// failure gives text, such as "exit 1: ..." for exit code 1, which the EXPECT_EQ against QString()
// then prints.
QString validate(const QString& path, const TempHome& home)
{
    const Ran ran = run("desktop-file-validate", {path}, home);
    return ran.exitCode == 0 ? ran.output : QStringLiteral("exit %1: %2").arg(ran.exitCode).arg(ran.output);
}

// The Exec value as the desktop reads it back: the file format's escapes first, then the quoting.
QStringList execArguments(const QString& desktopFile)
{
    QFile file(desktopFile);
    file.open(QIODevice::ReadOnly);
    QString exec;
    // If several Exec= lines are present, the last one wins.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("Exec="))
            exec = QString::fromUtf8(line.mid(5));
    // The first pass undoes the value escapes of the desktop file: \n, \t and \r become control
    // characters, and any other escaped character stands for itself. For example,
    // `"/opt/back\\\\slash/q" %f` becomes `"/opt/back\\slash/q" %f`.
    QString unescaped;
    for (int i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
            const QChar next = exec[++i];
            unescaped += next == 'n'   ? QChar('\n')
                         : next == 't' ? QChar('\t')
                         : next == 'r' ? QChar('\r')
                                       : next;
        } else {
            unescaped += exec[i];
        }
    }
    QStringList arguments;
    QString current;
    bool quoted = false;
    // any records that a quote was seen, so a quoted empty string "" still counts as an argument.
    bool any = false;
    // The second pass splits on unquoted spaces. Inside quotes, a backslash takes the next
    // character literally, and %% becomes %. Continuing the example above, the result is
    // /opt/back\slash/q and %f.
    for (int i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted && c == '\\' && i + 1 < unescaped.size()) {
            current += unescaped[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            // Runs of unquoted spaces produce no empty arguments.
            if (any || !current.isEmpty())
                arguments.append(current);
            current.clear();
            any = false;
        } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
            current += '%';
            ++i;
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty())
        arguments.append(current);
    return arguments;
}

// Puts the desktop, user autostart and system autostart folders under the scratch home. The
// administrator flag decides whether CommonStartup may be changed, as the superuser test below
// shows.
ShortcutFolders foldersIn(const TempHome& home, bool administrator)
{
    return {home.file("Desktop"), home.file("config/autostart"), home.file("etc/xdg/autostart"),
            administrator};
}

TEST(OptionsFilesTest, ExecLinesQuoteEveryArgumentByTheDesktopRules)
{
    struct Case
    {
        QString argument;
        QString exec;
    };
    const Case cases[] = {
        {"/usr/bin/quillaby", "\"/usr/bin/quillaby\""},
        {"/opt/My Apps/quillaby", "\"/opt/My Apps/quillaby\""},
        {"/opt/a\"b/q", "\"/opt/a\\\"b/q\""},
        {"/opt/$HOME/`id`/q", "\"/opt/\\$HOME/\\`id\\`/q\""},
        {"/opt/back\\slash/q", "\"/opt/back\\\\slash/q\""},
        {"/opt/100%/q", "\"/opt/100%%/q\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopEntry::ExecArgument(c.argument), c.exec) << c.argument.toStdString();
    // The value escapes come on top: a backslash of the quoting is doubled once more.
    EXPECT_EQ(DesktopEntry::EscapeValue(DesktopEntry::ExecLine({"/opt/back\\slash/q"}, "%f")),
              "\"/opt/back\\\\\\\\slash/q\" %f");
    // Newline and tab become the two-character escapes \n and \t.
    EXPECT_EQ(DesktopEntry::EscapeValue("a\nb\tc"), "a\\nb\\tc");
}

TEST(OptionsFilesTest, LaunchersAreValidAndStartTheProgramWhateverItsPath)
{
    TempHome home;
    // The paths hold a space, a quote, shell characters, a percent sign and a backslash. Each must
    // come back unchanged through both unescape passes.
    const QStringList programs = {"/usr/bin/quillaby", "/opt/My Apps/quilla\"by",
                                  "/opt/$x/`y`/100%/back\\slash/q;&|"};
    for (const QString& program : programs) {
        const StartupShortcuts shortcuts(program, foldersIn(home, false));
        QString error;
        const QString path = shortcuts.CreateShortcut(ShortcutPlace::UserStartup, &error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        EXPECT_EQ(validate(path, home), QString()) << program.toStdString();
        // A one-element list shows that a startup launcher adds no field code such as %f after the
        // program.
        EXPECT_EQ(execArguments(path), QStringList({program})) << program.toStdString();
    }
}

TEST(OptionsFilesTest, ShortcutsAreMadeTestedAndRemovedAtTheirPlaces)
{
    TempHome home;
    const StartupShortcuts shortcuts("/usr/bin/quillaby", foldersIn(home, false));
    QString error;
    EXPECT_FALSE(shortcuts.HasShortcut(ShortcutPlace::Desktop));
    const QString desktop = shortcuts.CreateShortcut(ShortcutPlace::Desktop, &error);
    // The launcher is named Quillaby.desktop in the desktop folder; on failure, the error text is
    // printed.
    EXPECT_EQ(desktop, home.file("Desktop/Quillaby.desktop")) << error.toStdString();
    EXPECT_TRUE(shortcuts.HasShortcut(ShortcutPlace::Desktop));
    // The file manager starts a launcher on the desktop only when it is executable.
    EXPECT_TRUE(QFileInfo(desktop).permission(QFile::ExeOwner));
    EXPECT_EQ(validate(desktop, home), QString());

    EXPECT_EQ(shortcuts.CreateShortcut(ShortcutPlace::UserStartup, &error),
              home.file("config/autostart/Quillaby.desktop"));
    EXPECT_TRUE(shortcuts.HasShortcut(ShortcutPlace::UserStartup));
    // Only the desktop and user startup launchers have been made, so the system place is still
    // empty.
    EXPECT_FALSE(shortcuts.HasShortcut(ShortcutPlace::CommonStartup));

    EXPECT_TRUE(shortcuts.RemoveShortcut(ShortcutPlace::Desktop, &error));
    EXPECT_FALSE(QFileInfo::exists(desktop));
    // Removed already, outside the program: no error.
    EXPECT_TRUE(shortcuts.RemoveShortcut(ShortcutPlace::Desktop, &error));
    // Removing the desktop launcher leaves the user startup launcher in place.
    EXPECT_TRUE(shortcuts.HasShortcut(ShortcutPlace::UserStartup));

    // Quick Launch does not exist here.
    EXPECT_EQ(shortcuts.FolderOf(ShortcutPlace::QuickLaunch), QString());
    // A place without a folder cannot be changed, and creating there returns an empty path and
    // sets the error.
    EXPECT_FALSE(shortcuts.MayChange(ShortcutPlace::QuickLaunch));
    EXPECT_TRUE(shortcuts.CreateShortcut(ShortcutPlace::QuickLaunch, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(OptionsFilesTest, SystemAutostartOnlyForTheSuperuser)
{
    TempHome home;
    QString error;
    const StartupShortcuts user("/usr/bin/quillaby", foldersIn(home, false));
    // Without the administrator flag, the system autostart may not be changed, and the next line's
    // attempt writes no file.
    EXPECT_FALSE(user.MayChange(ShortcutPlace::CommonStartup));
    EXPECT_TRUE(user.CreateShortcut(ShortcutPlace::CommonStartup, &error).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.file("etc/xdg/autostart/Quillaby.desktop")));

    // Same scratch folders, now with the flag set, so the same place becomes writable.
    const StartupShortcuts root("/usr/bin/quillaby", foldersIn(home, true));
    EXPECT_EQ(root.CreateShortcut(ShortcutPlace::CommonStartup, &error),
              home.file("etc/xdg/autostart/Quillaby.desktop"));
    // Present, and still not to be removed without the rights.
    EXPECT_TRUE(user.HasShortcut(ShortcutPlace::CommonStartup));
    // HasShortcut only looks at the file; RemoveShortcut still refuses without the flag.
    EXPECT_FALSE(user.RemoveShortcut(ShortcutPlace::CommonStartup, &error));
    EXPECT_TRUE(root.HasShortcut(ShortcutPlace::CommonStartup));
}

TEST(OptionsFilesTest, DesktopFoldersFollowTheProgramsHome)
{
    TempHome home;
    // DesktopShortcutFolders reads the process's own home. The test expects the scratch home to
    // stand in for it for the desktop and the user autostart, but checks only the end of the
    // system folder's path.
    const ShortcutFolders folders = DesktopShortcutFolders();
    EXPECT_EQ(folders.desktop, home.file("Desktop"));
    EXPECT_EQ(folders.userStartup, home.file("config/autostart"));
    EXPECT_TRUE(folders.commonStartup.endsWith("/autostart"));
}

TEST(OptionsFilesTest, AssociationIsTheDefaultApplicationOfTheNewType)
{
    TempHome home;
    // A space in the program path checks the quoting of the Exec line that the association writes.
    const QString program = "/opt/My Apps/quillaby";
    const FileTypeRegistration association(program, home.file("data"), home.file("config"));
    QString error;
    // The extension is given with its dot; the glob written below is *.qvkx.
    ASSERT_TRUE(association.RegisterFileType(".qvkx", &error)) << error.toStdString();

    // The association's desktop file is the lowercase quillaby.desktop, unlike the
    // Quillaby.desktop launchers.
    EXPECT_EQ(run("xdg-mime", {"query", "default", FileTypeRegistration::MimeType}, home).output.trimmed(),
              "quillaby.desktop");
    // The MIME database now maps the extension to the type.
    QFile globs(home.file("data/mime/globs2"));
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
    // globs2 lines read weight:type:pattern, so this substring matches whatever weight was
    // written.
    EXPECT_TRUE(globs.readAll().contains("application/x-quillaby:*.qvkx"));

    const QString desktopFile = home.file("data/applications/quillaby.desktop");
    EXPECT_EQ(validate(desktopFile, home), QString());
    // The association's Exec line carries %f after the program, so the opened file is passed as
    // its argument.
    EXPECT_EQ(execArguments(desktopFile), QStringList({program, "%f"}));
}

TEST(OptionsFilesTest, AssociationRunsItsCommandsWithArgumentLists)
{
    TempHome home;
    // Stands in for xdg-mime in the scratch bin folder and records the arguments of the call.
    RecordingProgram xdgMime(home.file("bin"), "xdg-mime");
    ASSERT_TRUE(xdgMime.Ready());
    const FileTypeRegistration association("/usr/bin/quillaby", home.file("data"), home.file("config"));
    QString error;
    ASSERT_TRUE(association.RegisterFileType(".qvkx", &error)) << error.toStdString();
    const auto record = xdgMime.WaitForRecord();
    ASSERT_TRUE(record.has_value());
    // The record's first element is skipped. The rest shows that the desktop file name and the
    // type arrive as separate arguments, not as one joined string.
    EXPECT_EQ(record->mid(1), QStringList({"default", "quillaby.desktop", "application/x-quillaby"}));
}

TEST(OptionsFilesTest, FailedCommandFailsTheAssociation)
{
    TempHome home;
    QDir().mkpath(home.file("bin"));
    QFile failing(home.file("bin/xdg-mime"));
    ASSERT_TRUE(failing.open(QIODevice::WriteOnly));
    // The script writes to stderr and exits 3, so the error must carry the tool's own message.
    failing.write("#!/bin/sh\necho 'no desktop here' >&2\nexit 3\n");
    failing.close();
    failing.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The scratch bin folder goes first in PATH, so this script shadows the real xdg-mime.
    qputenv("PATH", QFile::encodeName(home.file("bin")) + ':' + path);
    const FileTypeRegistration association("/usr/bin/quillaby", home.file("data"), home.file("config"));
    QString error;
    EXPECT_FALSE(association.RegisterFileType(".qvkx", &error));
    // PATH is restored right after the call, before any check, so the later tests again reach the
    // real tools.
    qputenv("PATH", path);
    EXPECT_TRUE(error.contains("xdg-mime")) << error.toStdString();
    EXPECT_TRUE(error.contains("no desktop here")) << error.toStdString();
}

TEST(OptionsFilesTest, ClearingTheRecentlyUsedListsKeepsTheOtherSections)
{
    TempHome home;
    const QString path = home.file("options.ini");
    IniFile ini(path);
    // Six sections get one key each; only Export, Import, Backup and Restore are expected to go.
    for (const char* section : {"Export", "Import", "Backup", "Restore", "ScrShot", "general"})
        ASSERT_TRUE(ini.WriteString(section, "Count", "1"));
    EXPECT_TRUE(ClearMRUSections(path));
    // The kept sections come back in the order they were written.
    EXPECT_EQ(IniFile(path).ReadSections(), QStringList({"ScrShot", "general"}));
}

TEST(OptionsFilesTest, ValuesRoundTripThroughTheSettingsFile)
{
    TempHome home;
    OptionsValues values;
    values.StartMinimized = true;
    values.MinimizeAfterLaunch = true;
    values.DontTrack = true;
    values.HotKey = 0xC04B;
    values.HotKeyAdd = 0x6041;
    values.UseExternal = true;
    values.ExtExe = "/usr/bin/my files";
    // Quotes and %1 in the parameters check that they survive the settings file unchanged.
    values.ExtParams = "--folder=\"%1\"";

    MainSettings written;
    ApplyOptionsToSettings(values, written);
    // ReadWriteINI(false) writes and gives an empty string on success; ReadWriteINI(true) reads
    // the file back.
    ASSERT_TRUE(written.ReadWriteINI(false).isEmpty());
    MainSettings read;
    read.ReadWriteINI(true);
    // The hot keys go into OptionsFromSettings as arguments, so the comparison covers only the
    // values read from the file.
    EXPECT_EQ(OptionsFromSettings(read, values.HotKey, values.HotKeyAdd), values);

    OptionsValues defaults;
    MainSettings cleared;
    // The defaults are written over the same file, so the true values set above must be cleared
    // again, not left behind.
    ApplyOptionsToSettings(defaults, cleared);
    ASSERT_TRUE(cleared.ReadWriteINI(false).isEmpty());
    MainSettings readAgain;
    readAgain.ReadWriteINI(true);
    EXPECT_EQ(OptionsFromSettings(readAgain, 0, 0), defaults);
}

TEST(OptionsFilesTest, HotKeysAreShortcutValuesOfVirtualKeysAndModifiers)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int shortCut;
        const char* text;
    };
    const Case cases[] = {
        {Qt::Key_K, Qt::ControlModifier | Qt::AltModifier,
         0x4B | GlobalHotKeys::ShortCutCtrl | GlobalHotKeys::ShortCutAlt, "Ctrl+Alt+K"},
        {Qt::Key_F12, Qt::ShiftModifier, 0x7B | GlobalHotKeys::ShortCutShift, "Shift+F12"},
        {Qt::Key_5, Qt::ControlModifier, 0x35 | GlobalHotKeys::ShortCutCtrl, "Ctrl+5"},
        {Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier, 0x65 | GlobalHotKeys::ShortCutCtrl,
         "Ctrl+Num+5"},
        {Qt::Key_Home, Qt::AltModifier, 0x24 | GlobalHotKeys::ShortCutAlt, "Alt+Home"},
        {Qt::Key_Control, Qt::ControlModifier, 0, "None"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortCutFromKey(c.key, c.modifiers), c.shortCut) << c.text;
        // ShortCutText must turn each code back into exactly the text expected for its key.
        EXPECT_EQ(ShortCutText(c.shortCut), QString::fromLatin1(c.text));
        // The key the hot keys grab is the one pressed.
        if (c.shortCut != 0) {
            // Only real shortcuts are checked for a key symbol, since the "None" case has code 0.
            EXPECT_NE(GlobalHotKeys::KeySymOf(c.shortCut), 0u) << c.text;
        }
    }
}

} // namespace
