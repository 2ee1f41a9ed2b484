// Starting and ending a real headless Chromium.
#include "platform/browser/ChromiumBrowser.h"

#include "platform/SpecialFolders.h"
#include "platform/browser/BrowserPage.h"
#include "support/LocalHttpServer.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new testsupport::ApplicationEnvironment);

BrowserLaunchOptions headless(const QString& profileFolder)
{
    BrowserLaunchOptions options;
    options.headless = true;
    options.localAddressesOnly = true;
    options.profileFolder = profileFolder;
    return options;
}

bool processExists(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

TEST(ChromiumBrowserTest, AProgramThatCannotRunGivesAnErrorAtOnce)
{
    testsupport::TempHome home;
    const QString notExecutable = home.file("chromium");
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();

    for (const QString& program : {home.file("missing/chromium"), notExecutable, home.path()}) {
        SCOPED_TRACE(program.toStdString());
        ChromiumBrowser browser;
        QSignalSpy quit(&browser, &ChromiumBrowser::quit);
        BrowserLaunchOptions options = headless(home.file("profile"));
        options.program = program;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(browser.Launch(options));
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_TRUE(browser.ErrorString().contains(program)) << browser.ErrorString().toStdString();
        EXPECT_FALSE(browser.IsRunning());
        EXPECT_FALSE(browser.OpenWindow());
        EXPECT_TRUE(browser.Windows().isEmpty());
        EXPECT_EQ(quit.count(), 0);
    }
}

TEST(ChromiumBrowserTest, AVisibleBrowserWithoutADisplayGivesAnError)
{
    testsupport::TempHome home;
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    ChromiumBrowser browser;
    BrowserLaunchOptions options = headless(home.file("profile"));
    options.headless = false;
    QElapsedTimer clock;
    clock.start();
    const bool launched = browser.Launch(options);
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    if (!wayland.isEmpty())
        qputenv("WAYLAND_DISPLAY", wayland);
    EXPECT_FALSE(launched);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(browser.ErrorString().contains("display")) << browser.ErrorString().toStdString();
}

TEST(ChromiumBrowserTest, LaunchMakesAPrivateProfileAndQuitEndsTheBrowser)
{
    testsupport::TempHome home;
    ChromiumBrowser browser;
    QSignalSpy quit(&browser, &ChromiumBrowser::quit);
    // No profile folder given: the program's own, below its data folder.
    ASSERT_TRUE(browser.Launch(headless({}))) << browser.ErrorString().toStdString();
    const QString profile = SpecialFolderPath(SpecialFolder::LocalAppData) + "/Quillaby/browser-profile";
    EXPECT_EQ(browser.ProfileFolder(), profile);
    EXPECT_EQ(ChromiumBrowser::DefaultProfileFolder(), profile);
    EXPECT_TRUE(QFileInfo(profile).isDir());
    struct stat status = {};
    ASSERT_EQ(::stat(QFile::encodeName(profile).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_TRUE(browser.Product().startsWith("Chrome/")) << browser.Product().toStdString();

    const QList<BrowserWindowInfo> windows = browser.Windows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0].url, "about:blank");
    // The window of the start serves the first OpenWindow; the next one is new.
    std::unique_ptr<BrowserPage> first = browser.OpenWindow();
    ASSERT_TRUE(first) << browser.ErrorString().toStdString();
    EXPECT_EQ(first->Id(), windows[0].id);
    std::unique_ptr<BrowserPage> second = browser.OpenWindow();
    ASSERT_TRUE(second) << browser.ErrorString().toStdString();
    EXPECT_NE(second->Id(), first->Id());
    EXPECT_EQ(browser.Windows().size(), 2);

    const qint64 pid = browser.ProcessId();
    QSignalSpy firstClosed(first.get(), &BrowserPage::closed);
    browser.Quit();
    EXPECT_FALSE(browser.IsRunning());
    EXPECT_EQ(quit.count(), 1);
    EXPECT_EQ(firstClosed.count(), 1);
    EXPECT_TRUE(second->IsClosed());
    EXPECT_FALSE(processExists(pid));
    EXPECT_TRUE(browser.Windows().isEmpty());

    // The user closing the browser is no reason not to open it again.
    ASSERT_TRUE(browser.Launch(headless({}))) << browser.ErrorString().toStdString();
    EXPECT_TRUE(browser.OpenWindow());
}

TEST(ChromiumBrowserTest, ABrowserThatDiesEndsEveryWaitAndReportsQuit)
{
    testsupport::TempHome home;
    testsupport::LocalHttpServer server;
    testsupport::LocalHttpServer::Response stall;
    stall.delayMs = 30000;
    server.setResponse("/stall", stall);

    ChromiumBrowser browser;
    ASSERT_TRUE(browser.Launch(headless(home.file("profile")))) << browser.ErrorString().toStdString();
    std::unique_ptr<BrowserPage> page = browser.OpenWindow();
    ASSERT_TRUE(page);
    QSignalSpy quit(&browser, &ChromiumBrowser::quit);
    QSignalSpy closed(page.get(), &BrowserPage::closed);

    const qint64 pid = browser.ProcessId();
    QTimer::singleShot(300, [pid] { ::kill(pid_t(pid), SIGKILL); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(page->Navigate(server.url("/stall").toString(), 30000), NavigationOutcome::Failed);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(quit.count(), 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(page->IsClosed());
    EXPECT_FALSE(browser.IsRunning());
    EXPECT_EQ(page->ReadyState(), BrowserReadyState::Uninitialized);
    EXPECT_FALSE(page->ReadFields().has_value());
}

TEST(ChromiumBrowserTest, ASecondBrowserOnTheSameProfileGivesAnError)
{
    testsupport::TempHome home;
    ChromiumBrowser first;
    ASSERT_TRUE(first.Launch(headless(home.file("profile")))) << first.ErrorString().toStdString();
    ChromiumBrowser second;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(second.Launch(headless(home.file("profile"))));
    EXPECT_LT(clock.elapsed(), 25000);
    // Chromium usually reports the profile in use; a loaded machine may only see it end or stay
    // silent. Either way the launch fails with a reason.
    EXPECT_FALSE(second.ErrorString().isEmpty());
    EXPECT_TRUE(first.IsRunning());
}

} // namespace
