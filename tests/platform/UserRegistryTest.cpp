/*
 * Checks that UserRegistry keeps integer and string values under backslash-separated key paths in
 * one file, created on the first write under the temporary home's config folder. Key paths and
 * value names match whatever their case, and a leading or trailing backslash on the key is
 * ignored. Reads give the caller's default for values that are absent or cannot be read as the
 * asked type. KeyExists, ValueExists and DeleteValue report what is stored, and writes return
 * false when the file's folder cannot be made.
 */
#include "platform/UserRegistry.h"

#include "support/TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Every test stores its values under this key; some tests spell it in other cases or with outer
// backslashes.
const QString PlacementKey = QStringLiteral("Software\\Plinthor8\\FormDataQVK\\CQuillabyMain");

class UserRegistryTest : public ::testing::Test
{
protected:
    // The default registry's file lies under this folder, so each test starts with no registry
    // file.
    testsupport::TempHome home;
};

TEST_F(UserRegistryTest, TheFirstWriteCreatesTheFileInTheConfigurationFolder)
{
    UserRegistry registry;
    const QString expected = home.path() + "/config/Quillaby/registry.ini";
    EXPECT_EQ(registry.filePath(), expected);
    // Constructing the registry makes no folder; only the first write does.
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/config"));

    ASSERT_TRUE(registry.WriteInteger(PlacementKey, "CLeft", 120));
    ASSERT_TRUE(registry.WriteString(PlacementKey, "CState", "wsMaximized"));

    QFile file(expected);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Pins the first two bytes of the written file, so the format on disk is checked and not only
    // the values read back.
    EXPECT_TRUE(file.readAll().startsWith("\xFF\xFE"));
    // A second instance reads the file afresh, so the values must have reached the file and not
    // just the first object.
    const UserRegistry later;
    EXPECT_EQ(later.ReadInteger(PlacementKey, "CLeft", -1), 120);
    EXPECT_EQ(later.ReadString(PlacementKey, "CState", {}), "wsMaximized");
}

TEST_F(UserRegistryTest, KeyPathsAndNamesMatchIgnoringCaseAndOuterBackslashes)
{
    UserRegistry registry(home.file("registry.ini"));
    ASSERT_TRUE(registry.WriteInteger(PlacementKey, "CWidth", 800));
    // Lowercase, uppercase with a leading backslash, and a trailing backslash must all name the
    // same key as the original spelling.
    const QString spellings[] = {
        PlacementKey,
        PlacementKey.toLower(),
        "\\" + PlacementKey.toUpper(),
        PlacementKey + "\\",
    };
    for (const QString& key : spellings) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(registry.ReadInteger(key, "cwidth", -1), 800);
        EXPECT_TRUE(registry.ValueExists(key, "CWIDTH"));
    }
    // Writing under another case replaces the stored value rather than adding a second key: 800
    // becomes 640 when read under the original spelling.
    ASSERT_TRUE(registry.WriteInteger(PlacementKey.toUpper(), "CWidth", 640));
    EXPECT_EQ(registry.ReadInteger(PlacementKey, "CWidth", -1), 640);
}

TEST_F(UserRegistryTest, ReadsFallBackToTheirDefaults)
{
    UserRegistry registry(home.file("registry.ini"));
    EXPECT_EQ(registry.ReadString(PlacementKey, "CState", "none"), "none");
    EXPECT_EQ(registry.ReadInteger(PlacementKey, "CTop", 7), 7);
    EXPECT_FALSE(registry.ValueExists(PlacementKey, "CTop"));

    ASSERT_TRUE(registry.WriteString(PlacementKey, "CState", "wsNormal"));
    // A string that is not a number reads as the default, just as a missing value does.
    EXPECT_EQ(registry.ReadInteger(PlacementKey, "CState", 7), 7);
    EXPECT_EQ(registry.ReadInteger(PlacementKey, "CTop", 7), 7);
}

TEST_F(UserRegistryTest, AKeyExistsWithItsSubKeysAndAfterItsValuesAreDeleted)
{
    UserRegistry registry(home.file("registry.ini"));
    EXPECT_FALSE(registry.KeyExists(PlacementKey));
    ASSERT_TRUE(registry.WriteInteger(PlacementKey, "CTop", 5));

    const struct
    {
        const char* key;
        bool exists;
    } cases[] = {
        {"Software\\Plinthor8\\FormDataQVK\\CQuillabyMain", true},
        {"software\\plinthor8", true},
        {"Software", true},
        {"Software\\Plinthor", false},
        {"Software\\Plinthor8\\FormDataQVK\\CQuillabyMain\\Sub", false},
        {"Software\\Other", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(registry.KeyExists(c.key), c.exists);
    }

    ASSERT_TRUE(registry.DeleteValue(PlacementKey, "ctop"));
    EXPECT_FALSE(registry.ValueExists(PlacementKey, "CTop"));
    // The key stays after its last value is deleted.
    EXPECT_TRUE(registry.KeyExists(PlacementKey));
}

TEST_F(UserRegistryTest, DeleteValueTellsWhetherThereWasAValue)
{
    UserRegistry registry(home.file("registry.ini"));
    ASSERT_TRUE(registry.WriteString(PlacementKey, "CState", "wsNormal"));
    ASSERT_TRUE(registry.WriteString(PlacementKey, "CLeft", "1"));
    // DeleteValue returns true only when a value was removed: an absent name, an absent key or a
    // second delete all give false, and other values stay.
    EXPECT_FALSE(registry.DeleteValue(PlacementKey, "CHeight"));
    EXPECT_FALSE(registry.DeleteValue("Software\\Other", "CState"));
    EXPECT_TRUE(registry.DeleteValue(PlacementKey, "CState"));
    EXPECT_FALSE(registry.DeleteValue(PlacementKey, "CState"));
    EXPECT_EQ(registry.ReadString(PlacementKey, "CLeft", {}), "1");
}

TEST_F(UserRegistryTest, WritesFailWhereTheFolderCannotBeMade)
{
    // A plain file named "config" blocks the folder the default registry needs.
    QFile blocker(home.file("config"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    UserRegistry registry;
    EXPECT_FALSE(registry.WriteInteger(PlacementKey, "CLeft", 1));
    // An empty key is refused as well.
    EXPECT_FALSE(registry.WriteString("", "CLeft", "1"));
    EXPECT_EQ(registry.ReadInteger(PlacementKey, "CLeft", -1), -1);
}

} // namespace
