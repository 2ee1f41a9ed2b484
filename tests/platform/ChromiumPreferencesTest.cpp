// Chromium's password manager stays off in Quillaby's own profile: the preferences are written
// before the browser starts, and a real headless Chromium keeps them.
#include "platform/browser/ChromiumPreferences.h"

#include "platform/browser/ChromiumBrowser.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

QJsonObject readPreferences(const QString& profile)
{
    QFile file(profile + "/Default/Preferences");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writePreferences(const QString& profile, const QByteArray& text)
{
    QDir().mkpath(profile + "/Default");
    QFile file(profile + "/Default/Preferences");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
}

void expectPasswordSavingOff(const QJsonObject& preferences)
{
    EXPECT_EQ(preferences.value("credentials_enable_service"), QJsonValue(false));
    EXPECT_EQ(preferences.value("profile").toObject().value("password_manager_enabled"), QJsonValue(false));
}

} // namespace

TEST(ChromiumPreferencesTest, TurningPasswordSavingOffKeepsTheOtherPreferences)
{
    TempHome home;
    const QString profile = home.file("profile");
    writePreferences(profile, R"({"credentials_enable_service":true,"homepage":"http://a.test/",)"
                              R"("profile":{"name":"Mine","password_manager_enabled":true}})");
    ASSERT_TRUE(TurnOffPasswordSaving(profile));
    const QJsonObject preferences = readPreferences(profile);
    expectPasswordSavingOff(preferences);
    EXPECT_EQ(preferences.value("homepage").toString(), "http://a.test/");
    EXPECT_EQ(preferences.value("profile").toObject().value("name").toString(), "Mine");

    // A damaged file gives way to one that says what Quillaby needs.
    writePreferences(profile, "{not json");
    ASSERT_TRUE(TurnOffPasswordSaving(profile));
    expectPasswordSavingOff(readPreferences(profile));
}

TEST(ChromiumPreferencesTest, TheBrowserStartsWithItsPasswordManagerOffAndKeepsItOff)
{
    TestApplication();
    TempHome home;
    BrowserLaunchOptions options;
    options.headless = true;
    options.localAddressesOnly = true;
    options.profileFolder = home.file("profile");

    ChromiumBrowser browser;
    ASSERT_TRUE(browser.Launch(options)) << browser.ErrorString().toStdString();
    {
        SCOPED_TRACE("while the browser runs");
        expectPasswordSavingOff(readPreferences(options.profileFolder));
    }
    browser.Quit();
    // Chromium writes its preferences back as it ends: what it kept is what the next start reads.
    const QJsonObject kept = readPreferences(options.profileFolder);
    EXPECT_GT(kept.size(), 2) << "Chromium did not write its preferences back";
    expectPasswordSavingOff(kept);
}
