// Starting and ending a real headless Chromium.
#include "platform/browser/ChromiumBrowser.h"

#include "platform/SpecialFolders.h"
#include "platform/browser/BrowserPage.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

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

// localAddressesOnly limits which hosts resolve; the host-name test checks the exact rule.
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
    // Signal 0 only checks that the process exists. The pid > 0 guard matters because kill with 0
    // or a negative pid targets whole process groups.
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

    // Three ways to fail: a path that does not exist, a script written without execute permission,
    // and a directory.
    for (const QString& program : {home.file("missing/chromium"), notExecutable, home.path()}) {
        SCOPED_TRACE(program.toStdString());
        ChromiumBrowser browser;
        QSignalSpy quit(&browser, &ChromiumBrowser::quit);
        BrowserLaunchOptions options = headless(home.file("profile"));
        options.program = program;
        EXPECT_FALSE(browser.Launch(options));
        // At once: the program is refused before anything starts, so no start-up time runs.
        EXPECT_EQ(browser.ErrorString(),
                  QString("The browser program \"%1\" was not found or cannot be run.").arg(program));
        EXPECT_EQ(browser.ProcessId(), 0);
        // A refused launch must not create the profile folder.
        EXPECT_FALSE(QFileInfo::exists(home.file("profile")));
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
    // Both variables are cleared, so neither X11 nor Wayland is available to a visible browser.
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    ChromiumBrowser browser;
    BrowserLaunchOptions options = headless(home.file("profile"));
    options.headless = false;
    const bool launched = browser.Launch(options);
    // The old values are put back right after Launch, before any check, so later tests see the
    // original environment.
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    if (!wayland.isEmpty())
        qputenv("WAYLAND_DISPLAY", wayland);
    EXPECT_FALSE(launched);
    // At once: refused before the profile is made or anything starts.
    EXPECT_EQ(browser.ErrorString(), "There is no display to show the browser on.");
    EXPECT_EQ(browser.ProcessId(), 0);
    EXPECT_FALSE(QFileInfo::exists(home.file("profile")));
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
    // Only the owner can read, write or enter the profile folder.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_TRUE(browser.Product().startsWith("Chrome/")) << browser.Product().toStdString();

    const QList<BrowserWindowInfo> windows = browser.Windows();
    // A freshly started browser has exactly one window, on about:blank.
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
    // Quit acts synchronously: by the time it returns, quit has been emitted, each open page is
    // closed and the process is gone.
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

TEST(ChromiumBrowserTest, OnLocalAddressesOnlyJustTheNamedHostsAreFound)
{
    testsupport::TempHome home;
    testsupport::LocalHttpServer server;
    server.setResponse("/", 200, "here");
    ChromiumBrowser browser;
    BrowserLaunchOptions options = headless(home.file("profile"));
    options.localHostNames = {"second-site.test", "third-site.test"};
    ASSERT_TRUE(browser.Launch(options)) << browser.ErrorString().toStdString();
    std::unique_ptr<BrowserPage> page = browser.OpenWindow();
    ASSERT_TRUE(page);

    struct Case
    {
        QString host;
        NavigationOutcome outcome;
    };
    for (const Case& c :
         {Case{"127.0.0.1", NavigationOutcome::Loaded}, Case{"second-site.test", NavigationOutcome::Loaded},
          Case{"third-site.test", NavigationOutcome::Loaded}, Case{"localhost", NavigationOutcome::Failed},
          Case{"other.second-site.test", NavigationOutcome::Failed},
          Case{"example.com", NavigationOutcome::Failed}}) {
        SCOPED_TRACE(c.host.toStdString());
        const QString address = QString("http://%1:%2/").arg(c.host).arg(server.port());
        EXPECT_EQ(page->Navigate(address, 30000), c.outcome) << page->ErrorString().toStdString();
        if (c.outcome == NavigationOutcome::Failed) {
            EXPECT_TRUE(page->ErrorString().contains("ERR_NAME_NOT_RESOLVED"))
                << page->ErrorString().toStdString();
        }
    }
    // Three requests for "/" show that the three failed hosts never reached the server.
    int answered = 0;
    for (const testsupport::LocalHttpServer::Request& request : server.requests())
        answered += request.target == "/";
    EXPECT_EQ(answered, 3);
}

TEST(ChromiumBrowserTest, ABrowserThatDiesEndsEveryWaitAndReportsQuit)
{
    testsupport::TempHome home;
    testsupport::LocalHttpServer server;
    testsupport::LocalHttpServer::Response stall;
    // A held response is never answered, so navigating to /stall waits until something else ends
    // it.
    stall.held = true;
    server.setResponse("/stall", stall);

    ChromiumBrowser browser;
    ASSERT_TRUE(browser.Launch(headless(home.file("profile")))) << browser.ErrorString().toStdString();
    std::unique_ptr<BrowserPage> page = browser.OpenWindow();
    ASSERT_TRUE(page);
    QSignalSpy quit(&browser, &ChromiumBrowser::quit);
    QSignalSpy closed(page.get(), &BrowserPage::closed);

    // The browser dies while the page waits for its answer, which never comes. With a time limit
    // far beyond the test's, only the browser's end can end the wait: "Failed", not "TimedOut".
    const qint64 pid = browser.ProcessId();
    QTimer watch;
    // Polls every 10 ms, and kills the browser only once the server holds the request, so the
    // death falls inside the wait.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (server.heldCount() > 0) {
            watch.stop();
            ::kill(pid_t(pid), SIGKILL);
        }
    });
    watch.start(10);
    EXPECT_EQ(page->Navigate(server.url("/stall").toString(), 600000), NavigationOutcome::Failed);
    // Exactly one held request confirms the kill came after the page had asked and while it still
    // waited.
    EXPECT_EQ(server.heldCount(), 1) << "the browser ended while the page was waiting";
    EXPECT_EQ(quit.count(), 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(page->IsClosed());
    EXPECT_FALSE(browser.IsRunning());
    // After the browser's death the page reports Uninitialized and has no fields to read.
    EXPECT_EQ(page->ReadyState(), BrowserReadyState::Uninitialized);
    EXPECT_FALSE(page->ReadFields().has_value());
}

TEST(ChromiumBrowserTest, ASecondBrowserOnTheSameProfileGivesAnError)
{
    testsupport::TempHome home;
    ChromiumBrowser first;
    ASSERT_TRUE(first.Launch(headless(home.file("profile")))) << first.ErrorString().toStdString();
    ChromiumBrowser second;
    // Both launches use the same profile folder while the first browser still runs.
    EXPECT_FALSE(second.Launch(headless(home.file("profile"))));
    // Chromium usually reports the profile in use; a loaded machine may only see it end or stay
    // silent. Either way the launch fails with a reason.
    EXPECT_FALSE(second.ErrorString().isEmpty());
    // The refused second launch leaves the first browser running.
    EXPECT_TRUE(first.IsRunning());
}

} // namespace
