/*
 * Checks where SpecialFolderPath places each folder and how AddTrailingSlash ends a path. With the
 * temporary home from TempHome, every folder is expected at a fixed relative path below that home.
 * That home is read again at each call and made absolute. Without QUILLABY_HOME, the expected
 * paths follow HOME, XDG_CONFIG_HOME and XDG_DATA_HOME instead. ScopedEnvironment sets a variable
 * only for its block and puts it back afterwards, so the block a call sits in decides which home
 * it sees.
 */
#include "platform/SpecialFolders.h"

#include "support/ScopedEnvironment.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using testsupport::ScopedEnvironment;

namespace {

// One row of the expected layout: the folder, a name that SCOPED_TRACE shows when a check fails,
// and the folder's path relative to the home, joined to it with a single slash.
struct FolderCase
{
    SpecialFolder folder;
    const char* name;
    const char* belowHome;
};

// Several folders share a parent. AppData is config itself, with AppConfig and Startup below it.
// LocalAppData and Recent are both data itself. The Quillaby-specific folders sit under
// data/Quillaby.
const FolderCase HomeLayout[] = {
    {SpecialFolder::AppData, "AppData", "config"},
    {SpecialFolder::AppConfig, "AppConfig", "config/Quillaby"},
    {SpecialFolder::LocalAppData, "LocalAppData", "data"},
    {SpecialFolder::Documents, "Documents", "Documents"},
    {SpecialFolder::Desktop, "Desktop", "Desktop"},
    {SpecialFolder::Favorites, "Favorites", "data/Quillaby/Favorites"},
    {SpecialFolder::Startup, "Startup", "config/autostart"},
    {SpecialFolder::Recent, "Recent", "data"},
    {SpecialFolder::Cookies, "Cookies", "data/Quillaby/Cookies"},
    {SpecialFolder::History, "History", "data/Quillaby/History"},
    {SpecialFolder::InternetCache, "InternetCache", "data/Quillaby/InternetCache"},
    {SpecialFolder::Programs, "Programs", "data/applications"},
    {SpecialFolder::Temp, "Temp", "tmp"},
};

TEST(SpecialFoldersTest, EveryFolderLiesBelowQuillabyHomeAndNoneIsCreated)
{
    // TempHome lives for the whole test, so every lookup in the loop resolves against the same
    // home.
    testsupport::TempHome home;
    for (const FolderCase& c : HomeLayout) {
        SCOPED_TRACE(c.name);
        const QString path = SpecialFolderPath(c.folder);
        EXPECT_EQ(path, home.path() + "/" + c.belowHome);
    }
    // Hidden entries count as well, so even a dot-file made while looking a path up fails this
    // check: a lookup must only compute paths, never create them.
    EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST(SpecialFoldersTest, QuillabyHomeIsReadAtEveryCallAndMadeAbsolute)
{
    testsupport::TempHome home;
    const QString first = SpecialFolderPath(SpecialFolder::Documents);
    {
        // The value ends in a slash, yet the expected path has only one slash before Documents, so
        // a trailing slash in the home must not double.
        ScopedEnvironment moved("QUILLABY_HOME", home.path() + "/moved/");
        EXPECT_EQ(SpecialFolderPath(SpecialFolder::Documents), home.path() + "/moved/Documents");
    }
    {
        // A relative home is taken against the current directory and cleaned. For example, with
        // /work as the current directory this gives /work/relative/home/config/Quillaby.
        ScopedEnvironment relative("QUILLABY_HOME", "relative/home");
        EXPECT_EQ(SpecialFolderPath(SpecialFolder::AppConfig),
                  QDir::cleanPath(QDir::currentPath() + "/relative/home/config/Quillaby"));
    }
    // Once both blocks have ended, the variable holds the TempHome value again, so the first
    // result comes back.
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::Documents), first);
    EXPECT_EQ(first, home.path() + "/Documents");
}

// Without QUILLABY_HOME the desktop's folders are used; HOME and the XDG variables point into a
// temporary folder, so that the real home is never looked at.
TEST(SpecialFoldersTest, WithoutQuillabyHomeTheDesktopsFoldersAreUsed)
{
    QTemporaryDir fakeHome;
    ASSERT_TRUE(fakeHome.isValid());
    const QString root = fakeHome.path();
    ASSERT_TRUE(QDir(root).mkpath("cfg"));
    ASSERT_TRUE(QDir(root).mkpath("share"));
    ScopedEnvironment noQuillabyHome("QUILLABY_HOME", QString());
    ScopedEnvironment homeVariable("HOME", root);
    ScopedEnvironment config("XDG_CONFIG_HOME", root + "/cfg");
    ScopedEnvironment data("XDG_DATA_HOME", root + "/share");

    // Temp is the one entry not under root: it follows QDir::tempPath, cleaned, rather than HOME
    // or the XDG variables.
    const std::map<SpecialFolder, QString> expected = {
        {SpecialFolder::AppData, root + "/cfg"},
        {SpecialFolder::AppConfig, root + "/cfg/Quillaby"},
        {SpecialFolder::Startup, root + "/cfg/autostart"},
        {SpecialFolder::LocalAppData, root + "/share"},
        {SpecialFolder::Recent, root + "/share"},
        {SpecialFolder::Programs, root + "/share/applications"},
        {SpecialFolder::Favorites, root + "/share/Quillaby/Favorites"},
        {SpecialFolder::Cookies, root + "/share/Quillaby/Cookies"},
        {SpecialFolder::History, root + "/share/Quillaby/History"},
        {SpecialFolder::InternetCache, root + "/share/Quillaby/InternetCache"},
        {SpecialFolder::Documents, root + "/Documents"},
        {SpecialFolder::Desktop, root + "/Desktop"},
        {SpecialFolder::Temp, QDir::cleanPath(QDir::tempPath())},
    };
    for (const auto& [folder, path] : expected) {
        // This table has no name column, so the enum's number identifies the failing folder.
        SCOPED_TRACE(static_cast<int>(folder));
        EXPECT_EQ(SpecialFolderPath(folder), path);
    }
}

TEST(SpecialFoldersTest, AddTrailingSlashAddsOneSlashToANonEmptyPath)
{
    // The cases fix the edges: an empty path stays empty, a lone slash stays one slash, and an
    // existing final slash is not doubled.
    const struct
    {
        const char* path;
        const char* expected;
    } cases[] = {
        {"", ""}, {"/", "/"}, {"/home/u", "/home/u/"}, {"/home/u/", "/home/u/"}, {"relative", "relative/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(AddTrailingSlash(c.path), QString(c.expected));
    }
}

} // namespace
