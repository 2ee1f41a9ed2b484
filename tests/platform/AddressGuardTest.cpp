// The address guard armed ahead of a log-on: the browser is asked once, before the page loads,
// to hold every request, and a secret given later is guarded without asking again; a guard that
// got no secret is taken off.
#include "platform/browser/BrowserPage.h"
#include "support/FakeBrowserWindow.h"
#include "support/TestApplication.h"

#include <gtest/gtest.h>

namespace {

const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new testsupport::ApplicationEnvironment);

const QStringList kEveryRequest{"Document", "XHR", "Fetch"};

// Every command sent before the request went has reached the window once it is answered.
void letGoAndWait(testsupport::FakeBrowserWindow& window, const QString& id, const QString& url)
{
    window.Post(id, url, {});
    ASSERT_TRUE(window.WaitUntilAnswered(id));
}

TEST(AddressGuard, ArmedAheadASecretIsGuardedWithoutAskingTheBrowserAgain)
{
    testsupport::FakeBrowserWindow window;
    BrowserPage& page = *window.Page();
    page.ArmAddressGuard();
    letGoAndWait(window, "during-load", "http://site.test/app.js?v=1");
    EXPECT_EQ(window.HeldTypes(), kEveryRequest);
    EXPECT_EQ(page.RefusedAddresses(), 0);

    ASSERT_TRUE(page.RefuseAddressesCarrying("s3cr3t"));
    letGoAndWait(window, "leak", "http://site.test/session?pw=s3cr3t");
    EXPECT_EQ(page.RefusedAddresses(), 1);
    EXPECT_EQ(window.Methods().count("Fetch.enable"), 1);

    // A guard that holds a secret stays for the window's whole life.
    page.DisarmUnusedAddressGuard();
    letGoAndWait(window, "later", "http://site.test/later?again=s3cr3t");
    EXPECT_EQ(page.RefusedAddresses(), 2);
    EXPECT_EQ(window.HeldTypes(), kEveryRequest);
    EXPECT_FALSE(window.Methods().contains("Fetch.disable"));
}

TEST(AddressGuard, AGuardThatGotNoSecretIsTakenOffAndWhatTheWindowWatchesStaysHeld)
{
    struct Case
    {
        const char* name;
        bool navigationsWatched;
        QStringList heldAfter;
    };
    const Case cases[] = {
        {"nothing else watched", false, {}},
        {"navigations watched", true, {"Document"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeBrowserWindow window;
        BrowserPage& page = *window.Page();
        ASSERT_TRUE(page.SetNavigationInterception(c.navigationsWatched));
        page.ArmAddressGuard();
        page.DisarmUnusedAddressGuard();
        letGoAndWait(window, "after", "http://site.test/next");
        EXPECT_EQ(window.HeldTypes(), c.heldAfter);

        // A secret given after all is guarded from then on.
        ASSERT_TRUE(page.RefuseAddressesCarrying("s3cr3t"));
        EXPECT_EQ(window.HeldTypes(), kEveryRequest);
        letGoAndWait(window, "leak", "http://site.test/session?pw=s3cr3t");
        EXPECT_EQ(page.RefusedAddresses(), 1);
    }
}

} // namespace
