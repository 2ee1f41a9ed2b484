#include "store/Settings.h"

#include "DataFileFixtures.h"
#include "platform/IniFile.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class SettingsTest : public ::testing::Test
{
protected:
    SettingsTest() : m_previousFolder(QDir::currentPath())
    {
        QDir().mkpath(home.file("cwd"));
        QDir::setCurrent(home.file("cwd"));
    }
    ~SettingsTest() override { QDir::setCurrent(m_previousFolder); }

    TempHome home;

private:
    QString m_previousFolder;
};

} // namespace

TEST_F(SettingsTest, FirstStartCreatesEmptyUnicodeSettingsFilesAndReadsDefaults)
{
    MainSettings settings;
    settings.PortableIniPath = GetPortableIniPath();
    EXPECT_EQ(settings.PortableIniPath, home.file("cwd") + "/qvk.ini");
    EXPECT_EQ(ReadFile(settings.PortableIniPath), QByteArray("\xFF\xFE", 2));
    settings.ReadWriteINI(true);
    EXPECT_FALSE(settings.Portable);
    EXPECT_EQ(settings.DataFile, "");
    EXPECT_FALSE(settings.StartMinimized);
    EXPECT_EQ(settings.KeyPhrase, "WalkUponTheGreenHillsAtDawn");
    EXPECT_EQ(GetOptionsIniPath(), home.path() + "/config/Quillaby/options.ini");
    EXPECT_EQ(ReadFile(GetOptionsIniPath()), QByteArray("\xFF\xFE", 2));
    EXPECT_TRUE(GetProductDocumentsDir().endsWith("/Quillaby/"));
    EXPECT_TRUE(QDir(GetProductDocumentsDir()).exists());
}

TEST_F(SettingsTest, ValuesRoundTripThroughOptionsIni)
{
    MainSettings written;
    written.DataFile = QStringLiteral("/data/my file.qvkx");
    written.StartMinimized = true;
    written.DontTrack = true;
    written.LastName = QStringLiteral("Bänk");
    written.LastURL = QStringLiteral("https://bank.example/?a=b");
    written.UseExternalExplorer = true;
    written.ExplorerExe = QStringLiteral("/usr/bin/thunar");
    written.ExplorerParams = QStringLiteral("\"%1\"");
    written.ReadWriteINI(false);

    const IniFile ini(GetOptionsIniPath());
    EXPECT_EQ(ini.ReadString("Checks", "DontTrack", ""), "-1");
    EXPECT_EQ(ini.ReadString("Checks", "StartMinimized", ""), "1");
    EXPECT_EQ(ini.ReadString("Checks", "StartMinimizedAfterBookmark", ""), "0");

    MainSettings read;
    read.ReadWriteINI(true);
    EXPECT_EQ(read.DataFile, written.DataFile);
    EXPECT_TRUE(read.StartMinimized);
    EXPECT_FALSE(read.MinimizeAfterLogon);
    EXPECT_TRUE(read.DontTrack);
    EXPECT_EQ(read.LastName, written.LastName);
    EXPECT_EQ(read.LastURL, written.LastURL);
    EXPECT_TRUE(read.UseExternalExplorer);
    EXPECT_EQ(read.ExplorerExe, written.ExplorerExe);
    EXPECT_EQ(read.ExplorerParams, written.ExplorerParams);
}

TEST_F(SettingsTest, ConversionsOfTheCheckKeys)
{
    IniFile ini(GetOptionsIniPath());
    ini.WriteString("Checks", "StartMinimized", "true");
    ini.WriteString("Checks", "DontTrack", "true");
    ini.WriteString("EXE1", "EXE1", "maybe");
    MainSettings settings;
    settings.ReadWriteINI(true);
    EXPECT_FALSE(settings.StartMinimized) << "only exactly 1 starts minimised";
    EXPECT_TRUE(settings.DontTrack);
    EXPECT_FALSE(settings.UseExternalExplorer) << "an unreadable flag counts as off";
}

TEST_F(SettingsTest, PortableModeReadsQvkIniButWritesOptionsIni)
{
    MainSettings settings;
    settings.PortableIniPath = GetPortableIniPath();
    IniFile portable(settings.PortableIniPath);
    portable.WriteString("qvk", "usb", "True");
    portable.WriteString("Last", "Name", "from portable");
    IniFile(GetOptionsIniPath()).WriteString("Last", "Name", "from options");

    settings.ReadWriteINI(true);
    EXPECT_TRUE(settings.Portable);
    EXPECT_EQ(settings.LastName, "from portable");
    EXPECT_EQ(settings.DataFile, home.file("cwd") + "/Data/data.qvkx");

    const QByteArray portableBefore = ReadFile(settings.PortableIniPath);
    settings.LastName = QStringLiteral("changed");
    settings.ReadWriteINI(false);
    EXPECT_EQ(ReadFile(settings.PortableIniPath), portableBefore);
    EXPECT_EQ(IniFile(GetOptionsIniPath()).ReadString("Last", "Name", ""), "changed");

    // A read-only qvk.ini is ignored even when it asks for portable mode.
    ASSERT_TRUE(QFile::setPermissions(settings.PortableIniPath, QFileDevice::ReadOwner));
    settings.ReadWriteINI(true);
    EXPECT_FALSE(settings.Portable);
    EXPECT_EQ(settings.LastName, "changed");
}

TEST_F(SettingsTest, SpecialFoldersByNumber)
{
    EXPECT_EQ(GetAppDataPath(), home.path() + "/config/");
    EXPECT_TRUE(GetMyDocumentsPath().startsWith(home.path()));
    EXPECT_TRUE(GetMyDocumentsPath().endsWith("/"));
    EXPECT_FALSE(GetFavoritesPath().isEmpty());
    EXPECT_EQ(GetSpecialFolder(0x7777), "");
}
