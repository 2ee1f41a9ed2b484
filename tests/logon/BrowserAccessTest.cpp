// The program's browser as the user sees it: started without Chromium's sandbox when Quillaby runs
// as root, which the user is told once per run.
#include "logon/BrowserAccess.h"

#include "platform/browser/BrowserPage.h"
#include "support/NoticeLog.h"
#include "support/OwnXServer.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace testsupport;

TEST(BrowserAccessTest, SandboxNoticeIsForAVisibleBrowserOfTheSuperuserAndOnlyOnce)
{
    // Each case gives the three inputs and whether a notice is expected: only a visible browser of
    // the superuser that has not been noticed before gets one.
    const struct
    {
        bool superuser;
        bool headless;
        bool toldBefore;
        bool told;
    } cases[] = {
        {true, false, false, true},   {true, false, true, false},  {true, true, false, false},
        {false, false, false, false}, {false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.superuser << c.headless << c.toldBefore);
        const QString notice = SandboxNotice(c.superuser, c.headless, c.toldBefore);
        EXPECT_EQ(!notice.isEmpty(), c.told);
        if (c.told) {
            EXPECT_TRUE(notice.contains("sandbox"));
        }
    }
}

TEST(BrowserAccessTest, TheProgramsBrowserIsVisibleUnlessTheEnvironmentAsksForHeadless)
{
    const struct
    {
        const char* value; // nullptr: not set
        bool headless;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"yes", false}, {"1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(not set)");
        QProcessEnvironment environment;
        if (c.value)
            environment.insert("QUILLABY_BROWSER_HEADLESS", c.value);
        const BrowserLaunchOptions options = ProgramLaunchOptions(environment);
        EXPECT_EQ(options.headless, c.headless);
        EXPECT_TRUE(options.profileFolder.isEmpty()) << "the program's own profile";
        EXPECT_FALSE(options.localAddressesOnly);
    }
}

TEST(BrowserAccessTest, AVisibleBrowserOfTheSuperuserRunsAndTheUserIsToldWhyOncePerRun)
{
    TestApplication();
    TempHome home;
    NoticeLog dialogs;
    // A private X server lets the visible browser start on machines without a display of their
    // own.
    OwnXServer server;
    ASSERT_FALSE(server.Display().isEmpty());
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", server.Display().toLocal8Bit());

    BrowserAccess& access = BrowserAccess::Instance();
    const QMetaObject::Connection told =
        QObject::connect(&access, &BrowserAccess::NoticeRaised, [&dialogs](const QString& text) {
            dialogs.messages << Notice{QString(), text, QString()};
        });
    BrowserLaunchOptions options;
    // The profile folder in the temporary home keeps the user's own profile out of the test.
    options.localAddressesOnly = true;
    options.profileFolder = home.file("profile");
    access.SetLaunchOptions(options);
    // Two starts in one run show that the notice comes at most once, even across a shutdown and a
    // fresh launch.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        BrowserPage* page = access.OpenIEBrowser();
        EXPECT_NE(page, nullptr) << access.ErrorString().toStdString();
        if (page) {
            EXPECT_EQ(page->Navigate("about:blank", 10000), NavigationOutcome::Loaded);
        }
        // The next log-on starts the browser anew, in the same run.
        access.Shutdown();
    }
    // DISPLAY and the launch options are put back before the final assertions, so a failing count
    // does not leave them changed for later tests.
    if (display.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", display);
    access.SetLaunchOptions({});

    QObject::disconnect(told);
    // The notice is only due when the test itself runs with an effective user id of 0.
    const int expected = ::geteuid() == 0 ? 1 : 0;
    ASSERT_EQ(dialogs.messages.size(), expected);
    if (expected) {
        EXPECT_EQ(dialogs.messages.first().line1, SandboxNotice(true, false, false));
    }
}
