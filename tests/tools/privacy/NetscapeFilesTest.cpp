// Netscape Navigator's profile folder and cookie file: where they are taken from, what is listed,
// what clearing leaves, and that nothing outside the user's home is read or changed.
#include "tools/privacy/NetscapeFiles.h"

#include "platform/UserRegistry.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using testsupport::TempHome;

namespace {

// Fixtures come from the source tree and are always present, while RealWorld lies beside the
// project and may be absent, in which case the real-world test skips rather than fails.
const QString Fixtures = QStringLiteral(QUILLABY_SOURCE_DIR "/tests/tools/privacy/fixtures");
const QString RealWorld = QStringLiteral(QUILLABY_SOURCE_DIR "/../shared/fixtures/real-world/profile");

// A file that cannot be opened reads as empty bytes, so the tests cannot tell a missing file from
// an empty one with this helper.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are made first, so profiles.ini can be written before the profile root exists;
// the result is true only when every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class NetscapeFilesTest : public ::testing::Test
{
protected:
    // Built anew on each call from the registry file and the temporary home, so each check sees
    // the registry and files as the test has just left them.
    NetscapeInstall install() const
    {
        return ReadNetscapeInstall(UserRegistry(home.file("registry.ini")), home.path());
    }
    QString root() const { return NetscapeProfileRoot(home.path()); }

    TempHome home;
};

TEST_F(NetscapeFilesTest, PresentWhenTheRegistryNamesItOrItsProfileListExists)
{
    // With neither a registry entry nor a profile list in the home, the install counts as absent.
    EXPECT_FALSE(install().present);

    ASSERT_TRUE(writeFile(root() + "/profiles.ini", "[Profile0]\nPath=abc.default\nIsRelative=1\n"));
    EXPECT_TRUE(install().present);
    // Found only through profiles.ini, there is no version, so the browser text is the bare name.
    EXPECT_EQ(install().BrowserText(), "Netscape navigator");

    QFile::remove(root() + "/profiles.ini");
    UserRegistry registry(home.file("registry.ini"));
    ASSERT_TRUE(registry.WriteString("Software\\Mozilla\\Netscape Navigator\\9.0.0.6\\Main", "PathToExe",
                                     "/opt/navigator/navigator"));
    EXPECT_FALSE(install().present); // the program is named under the version, which is missing
    ASSERT_TRUE(registry.WriteString("Software\\Mozilla\\Netscape Navigator", "CurrentVersion", "9.0.0.6"));
    // Once CurrentVersion names the key that holds PathToExe, the install is present and that
    // version is appended to the name with no space between.
    EXPECT_TRUE(install().present);
    EXPECT_EQ(install().BrowserText(), "Netscape navigator9.0.0.6");
}

TEST_F(NetscapeFilesTest, TheProfilePathIsRelativeToTheRootOnlyWhenTheListSaysSo)
{
    // A folder below the home but outside the profile root, so an absolute path that stays in the
    // home is accepted.
    const QString inside = home.file("elsewhere/profile");
    ASSERT_TRUE(QDir().mkpath(inside));
    // Relative paths join the root; a missing IsRelative counts as absolute; /etc, a climb out
    // with "..", a relative path marked absolute, and a list whose only section is [Profile1] each
    // give an empty folder.
    struct Case
    {
        QByteArray ini;
        QString folder; // empty: refused
    } cases[] = {
        {"[Profile0]\nName=default\nIsRelative=1\nPath=Profiles/abc.default\n",
         root() + "/Profiles/abc.default"},
        {"[Profile0]\nIsRelative=0\nPath=" + inside.toUtf8() + "\n", inside},
        {"[Profile0]\nPath=" + inside.toUtf8() + "\n", inside},
        // Outside the user's home, by an absolute path or by climbing out.
        {"[Profile0]\nIsRelative=0\nPath=/etc\n", ""},
        {"[Profile0]\nIsRelative=1\nPath=../../../../../../etc\n", ""},
        {"[Profile0]\nIsRelative=0\nPath=relative/only\n", ""},
        {"[Profile1]\nIsRelative=1\nPath=other\n", ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(root() + "/profiles.ini", c.ini));
        QString error;
        EXPECT_EQ(NetscapeProfileDir(install(), &error), c.folder) << c.ini.toStdString();
        // The error is filled exactly when the folder is refused, so an empty error always goes
        // with a found folder.
        EXPECT_EQ(error.isEmpty(), !c.folder.isEmpty()) << error.toStdString();
    }
}

TEST_F(NetscapeFilesTest, AProfileOrCookieFileLinkedOutsideTheHomeIsNeitherReadNorCleared)
{
    TempHome outsideHome; // another folder, not below this home
    const QString outside = outsideHome.file("cookies.txt");
    const QByteArray cookies = "# kept\nwww.example.org\tFALSE\t/\tFALSE\t0\tn\tv\n";
    ASSERT_TRUE(writeFile(outside, cookies));

    // A profile folder that is a link to a folder outside.
    ASSERT_TRUE(writeFile(root() + "/profiles.ini", "[Profile0]\nIsRelative=1\nPath=linked\n"));
    // The link itself sits inside the home, but its target does not, and that target is what is
    // refused.
    ASSERT_TRUE(QFile::link(outsideHome.path(), root() + "/linked"));
    QString error;
    EXPECT_TRUE(NetscapeProfileFile(install(), "cookies.txt", &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());

    // A cookie file that is a link to a file outside.
    ASSERT_TRUE(writeFile(root() + "/profiles.ini", "[Profile0]\nIsRelative=1\nPath=real\n"));
    ASSERT_TRUE(QDir().mkpath(root() + "/real"));
    // Here the folder is real and only the cookie file is a link out of the home.
    ASSERT_TRUE(QFile::link(outside, root() + "/real/cookies.txt"));
    error.clear();
    EXPECT_TRUE(NetscapeProfileFile(install(), "cookies.txt", &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    // The outside file keeps its bytes after the refusal.
    EXPECT_EQ(readAll(outside), cookies);

    // The same file inside the home is worked on.
    QFile::remove(root() + "/real/cookies.txt");
    // With the link gone, the path is returned even though no file exists there yet.
    EXPECT_EQ(NetscapeProfileFile(install(), "cookies.txt"), root() + "/real/cookies.txt");
}

TEST_F(NetscapeFilesTest, CookieLinesAreListedWithTheirFirstFieldAndHttpOnlyMarkRemoved)
{
    // Each cookie line gives its first field twice and the browser text; a line whose first field
    // is empty still gives a row.
    const PrivacyRows rows = ReadNetscapeCookies(Fixtures + "/cookies.txt", "Netscape navigator9");
    EXPECT_EQ(rows, (PrivacyRows{{"www.example.org", "www.example.org", "Netscape navigator9"},
                                 {".shop.example", ".shop.example", "Netscape navigator9"},
                                 {".news.example", ".news.example", "Netscape navigator9"},
                                 {"", "", "Netscape navigator9"},
                                 {"short.example", "short.example", "Netscape navigator9"}}));
    // A missing cookie file gives no rows rather than failing.
    EXPECT_TRUE(ReadNetscapeCookies(home.file("missing.txt"), "x").isEmpty());
}

TEST_F(NetscapeFilesTest, ClearingKeepsCommentsAndEmptyLinesByteForByte)
{
    const QString path = home.file("cookies.txt");
    ASSERT_TRUE(QFile::copy(Fixtures + "/cookies.txt", path));
    // Owner read and write only, so the check below shows the rewrite keeps the file's mode.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString error;
    ASSERT_TRUE(ClearNetscapeCookieFile(path, &error)) << error.toStdString();
    // Only comment lines, the empty line and the blank-only line remain, with their CRLF endings
    // and the single non-ASCII byte untouched.
    EXPECT_EQ(readAll(path), QByteArray("# Netscape HTTP Cookie File\r\n"
                                        "# Caf\xe9 comment kept as written\r\n"
                                        "\r\n"
                                        "   \r\n"
                                        "# a comment between cookies\r\n"));
    // QFile::permissions also reports the current user's flags, which here match the owner's,
    // hence the extra two.
    EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_TRUE(ReadNetscapeCookies(path, "x").isEmpty());

    // Only comments: the file is left as it is.
    const QFileInfo before(path);
    const QByteArray bytesBefore = readAll(path);
    ASSERT_TRUE(ClearNetscapeCookieFile(path, &error));
    // An unchanged modification time shows a file with nothing to remove is not written again.
    EXPECT_EQ(QFileInfo(path).lastModified(), before.lastModified());
    EXPECT_EQ(readAll(path), bytesBefore);
    // Clearing a missing file succeeds and does not create it.
    EXPECT_TRUE(ClearNetscapeCookieFile(home.file("missing.txt"), &error));
    EXPECT_FALSE(QFile::exists(home.file("missing.txt")));
}

TEST_F(NetscapeFilesTest, CookieFilesWrittenByBrowsersAndTools)
{
    if (!QDir(RealWorld).exists())
        GTEST_SKIP() << "the shared real-world fixtures are not here: " << RealWorld.toStdString();
    struct Case
    {
        const char* file;
        QStringList domains;
    } cases[] = {
        {"ytdl_httponly_cookies.txt", {"www.foobar.foobar", "www.foobar.foobar"}},
        {"chromium-archived_firefox2_cookies.txt",
         {"www.google.com", ".domain", ".en.site.com", ".~~local~~", ""}},
    };
    for (const Case& c : cases) {
        QStringList domains;
        // Column 0 of each row holds the domain.
        for (const QStringList& row : ReadNetscapeCookies(RealWorld + "/" + c.file, "N"))
            domains << row.at(0);
        EXPECT_EQ(domains, c.domains) << c.file;

        const QString copy = home.file(c.file);
        ASSERT_TRUE(QFile::copy(RealWorld + "/" + c.file, copy));
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(ClearNetscapeCookieFile(copy));
        EXPECT_TRUE(ReadNetscapeCookies(copy, "N").isEmpty()) << c.file;
        // After clearing, the file still opens with its comment header.
        EXPECT_TRUE(readAll(copy).startsWith("# ")) << c.file;
    }
}

} // namespace
