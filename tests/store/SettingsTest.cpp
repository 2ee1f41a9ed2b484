#include "store/Settings.h"

#include "DataFileFixtures.h"
#include "platform/IniFile.h"
#include "store/EntryStore.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"
#include "support/WorkingFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class SettingsTest : public ::testing::Test
{
protected:
    TempHome home;
    WorkingFolder workingFolder{home.file("cwd")};
};

} // namespace

TEST_F(SettingsTest, FirstStartCreatesEmptyUnicodeSettingsFilesAndReadsDefaults)
{
    MainSettings settings;
    settings.PortableIniPath = GetPortableIniPath();
    EXPECT_EQ(settings.PortableIniPath, home.file("cwd") + "/qvk.ini");
    EXPECT_FALSE(QFile::exists(settings.PortableIniPath)) << "the portable-mode switch is only looked for";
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

TEST_F(SettingsTest, AStartAndAnEndLeaveNoPortableSwitchInTheFolderTheyRanIn)
{
    MainSettings settings;
    settings.PortableIniPath = GetPortableIniPath();
    settings.ReadWriteINI(true);
    settings.LastName = QStringLiteral("changed");
    EXPECT_TRUE(settings.ReadWriteINI(false).isEmpty());
    EXPECT_EQ(QDir(home.file("cwd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(settings.Portable);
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

TEST_F(SettingsTest, NoValueOfTheSettingsStopsTheStartAndABadKeyPhraseIsRefusedByName)
{
    struct Case
    {
        const char* section;
        const char* key;
        QString value;
        bool refused; // a notice names the setting
    };
    const Case cases[] = {
        {"data", "keyphrase", QString(33, QLatin1Char('k')), true},
        {"data", "keyphrase", QString(4000, QLatin1Char('k')), true},
        {"data", "keyphrase", QStringLiteral("Schlüssel mit ✓"), true},
        {"data", "keyphrase", QString(), false},
        {"data", "keyphrase", QString(32, QLatin1Char('k')), false},
        {"data", "keyphrase", QStringLiteral("Grüße"), false},
        {"Checks", "DontTrack", QStringLiteral("99999999999999999999999"), false},
        {"Checks", "DontTrack", QStringLiteral("-"), false},
        {"Checks", "StartMinimized", QStringLiteral("1.0e400"), false},
        {"EXE1", "EXE1", QStringLiteral("$FFFFFFFFFF"), false},
        {"EXE1", "EXE1", QStringLiteral("0x"), false},
        {"data", "lastfile", QString(5000, QLatin1Char('/')), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + c.value.left(40).toStdString());
        QFile::remove(GetOptionsIniPath());
        ASSERT_TRUE(IniFile(GetOptionsIniPath()).WriteString(c.section, c.key, c.value));
        MainSettings settings;
        QStringList notices;
        ASSERT_NO_THROW(notices = settings.ReadWriteINI(true));
        if (c.refused) {
            ASSERT_EQ(notices.size(), 1);
            EXPECT_TRUE(notices[0].contains("[data] keyphrase")) << notices[0].toStdString();
            EXPECT_TRUE(notices[0].contains(GetOptionsIniPath())) << notices[0].toStdString();
            EXPECT_EQ(settings.KeyPhrase, "WalkUponTheGreenHillsAtDawn");
        } else {
            EXPECT_EQ(notices, QStringList());
        }
        // Whatever was read can encipher a data file.
        EntryStore store;
        store.SetDataFile(home.file("check.qvkx"));
        store.SetKeyPhrase(settings.KeyPhrase);
        EXPECT_NO_THROW(store.ReadXMLCount());
    }
}

TEST_F(SettingsTest, SettingsThatCannotBeSavedLeaveTheOldFileAndSaySo)
{
    MainSettings settings;
    settings.LastName = QStringLiteral("first");
    EXPECT_EQ(settings.ReadWriteINI(false), QStringList());
    const QByteArray before = ReadFile(GetOptionsIniPath());

    settings.LastName = QString(500, QLatin1Char('n'));
    QStringList notices;
    {
        FileSizeLimit limit(before.size());
        ASSERT_TRUE(limit.Active());
        notices = settings.ReadWriteINI(false);
    }
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(GetOptionsIniPath())) << notices[0].toStdString();
    EXPECT_EQ(ReadFile(GetOptionsIniPath()), before);
}
