#include "store/VersionInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionInfoTest, FormatsAllForms)
{
    const acVerInfo info(1, 0, 2, 0);
    ASSERT_TRUE(info.Valid());
    QString text;
    info.FileVersion(false, text);
    EXPECT_EQ(text, QStringLiteral("1.0.2.0"));
    info.FileVersion(true, text);
    EXPECT_EQ(text, QStringLiteral("1-0"));
    info.FileVersion3(false, text);
    EXPECT_EQ(text, QStringLiteral("1.0.2"));
    info.FileVersion3(true, text);
    EXPECT_EQ(text, QStringLiteral("1-0"));
}

TEST(VersionInfoTest, KeepsEachPartInPlace)
{
    const acVerInfo info(12, 34, 56, 65535);
    QString text;
    info.FileVersion(false, text);
    EXPECT_EQ(text, QStringLiteral("12.34.56.65535"));
    info.FileVersion3(false, text);
    EXPECT_EQ(text, QStringLiteral("12.34.56"));
    info.FileVersion(true, text);
    EXPECT_EQ(text, QStringLiteral("12-34"));
}

TEST(VersionInfoTest, UnknownWhenNotValid)
{
    for (const acVerInfo& info :
         {acVerInfo(-1, 0, 0, 0), acVerInfo(1, 65536, 0, 0), acVerInfo(1, 0, 0, -5)}) {
        EXPECT_FALSE(info.Valid());
        for (bool shortForm : {false, true}) {
            QString text = QStringLiteral("1.0");
            info.FileVersion(shortForm, text);
            EXPECT_EQ(text, QStringLiteral("Unknown"));
            text = QStringLiteral("1.0");
            info.FileVersion3(shortForm, text);
            EXPECT_EQ(text, QStringLiteral("Unknown"));
        }
    }
}

TEST(VersionInfoTest, DefaultIsTheBuildsVersion)
{
    const acVerInfo info;
    ASSERT_TRUE(info.Valid());
    QString text;
    info.FileVersion(false, text);
    EXPECT_EQ(text, QStringLiteral("%1.%2.%3.%4")
                        .arg(QUILLABY_VERSION_MAJOR)
                        .arg(QUILLABY_VERSION_MINOR)
                        .arg(QUILLABY_VERSION_RELEASE)
                        .arg(QUILLABY_VERSION_BUILD));
}

} // namespace
