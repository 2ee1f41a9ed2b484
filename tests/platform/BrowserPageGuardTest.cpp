// The window's guard against secrets in addresses, over a window played by the test: what the
// window asks of the browser and how it answers the requests the browser holds.
#include "platform/browser/BrowserPage.h"
#include "support/FakeBrowserWindow.h"
#include "support/TestApplication.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::FakeBrowserWindow;

class BrowserPageGuardTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testsupport::TestApplication(); }

    // A step that puts the secret into an element of a read the page never made: the page is
    // asked to fill only when the guard lets it.
    static QList<BrowserFieldFill> secretStep(const QString& value)
    {
        BrowserFieldFill step;
        step.element.handle = QStringLiteral("7/1/0");
        step.element.type = QStringLiteral("password");
        step.value = value;
        step.secret = true;
        return {step};
    }

    FakeBrowserWindow window;
};

TEST_F(BrowserPageGuardTest, AGuardTheBrowserRefusedIsAskedForAgainAndNothingGoesInMeanwhile)
{
    BrowserPage* page = window.Page();
    window.RefuseNext("Fetch.enable");
    EXPECT_FALSE(page->RefuseAddressesCarrying("secret"));
    EXPECT_FALSE(page->ErrorString().isEmpty());
    EXPECT_EQ(page->Guard(), nullptr);

    const BrowserFillOutcome refused = page->FillFields(secretStep("secret"));
    EXPECT_EQ(refused.taken, QList<bool>{false});
    EXPECT_FALSE(window.Methods().contains("Runtime.callFunctionOn")) << "the value never reached the page";

    EXPECT_TRUE(page->RefuseAddressesCarrying("secret")) << page->ErrorString().toStdString();
    EXPECT_EQ(window.Methods().count("Fetch.enable"), 2);
    ASSERT_NE(page->Guard(), nullptr);
    EXPECT_TRUE(page->Guard()->secrets.Contains("secret"));
    page->FillFields(secretStep("secret"));
    EXPECT_TRUE(window.Methods().contains("Runtime.callFunctionOn"));
    // A secret the window does not refuse does not go in either.
    const qsizetype calls = window.Methods().count("Runtime.callFunctionOn");
    page->FillFields(secretStep("another"));
    EXPECT_EQ(window.Methods().count("Runtime.callFunctionOn"), calls);
}

// Whichever part of the guard the browser refused, the next call asks for it again, and only the
// socket guard the browser took is not added a second time.
TEST_F(BrowserPageGuardTest, ThePartOfTheGuardTheBrowserRefusedIsAskedForAgain)
{
    const struct
    {
        const char* refused;
        qsizetype socketGuardsAsked; // after the refusal and one more call
    } cases[] = {
        {"Runtime.addBinding", 2},
        {"Page.addScriptToEvaluateOnNewDocument", 2},
        {"Fetch.enable", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        FakeBrowserWindow refusing;
        BrowserPage* page = refusing.Page();
        refusing.RefuseNext(QLatin1String(c.refused));
        EXPECT_FALSE(page->RefuseAddressesCarrying("secret"));
        EXPECT_EQ(page->Guard(), nullptr);
        ASSERT_TRUE(page->RefuseAddressesCarrying("secret")) << page->ErrorString().toStdString();
        EXPECT_NE(page->Guard(), nullptr);
        const QStringList methods = refusing.Methods();
        EXPECT_EQ(methods.count("Runtime.addBinding"), c.socketGuardsAsked);
        EXPECT_EQ(methods.count("Page.addScriptToEvaluateOnNewDocument"), c.socketGuardsAsked);
        EXPECT_EQ(methods.count("Fetch.enable"), 2);
    }
}

TEST_F(BrowserPageGuardTest, ARequestCarryingTheSecretInAnySpellingOfThePageIsDroppedAndNoOther)
{
    BrowserPage* page = window.Page();
    ASSERT_TRUE(page->RefuseAddressesCarrying(QString::fromUtf8("s\u00e9cret"), {{"windows-1252"}, {}, {}}));
    QSignalSpy refused(page, &BrowserPage::addressRefused);
    QSignalSpy reported(page, &BrowserPage::beforeNavigate);
    window.Request("image", "Image", "http://h/pixel?v=plain");
    window.Request("beacon", "Ping", "http://h/beacon?v=s%C3%A9cret");
    window.Request("legacy", "Document", "http://h/session?pw=s%E9cret");
    for (const char* id : {"image", "beacon", "legacy"})
        ASSERT_TRUE(window.WaitUntilAnswered(id)) << id;
    EXPECT_EQ(window.AnswerTo("image"), "Fetch.continueRequest");
    EXPECT_EQ(window.AnswerTo("beacon"), "Fetch.failRequest");
    EXPECT_EQ(window.AnswerTo("legacy"), "Fetch.failRequest");
    EXPECT_EQ(refused.count(), 2);
    EXPECT_EQ(page->RefusedAddresses(), 2);
    EXPECT_EQ(reported.count(), 0) << "nobody intercepts the window's navigations";
}

// The guard holds from the first secret until the log-on's own sending has ended: the window
// shows the next document, or the sending has settled without leading anywhere. Then the window
// is the user's, and the browser holds nothing for it, passes its service workers by no more and
// leaves its frames.
TEST_F(BrowserPageGuardTest, TheGuardEndsWhenTheLogOnsSendingHasEnded)
{
    struct Case
    {
        const char* name;
        // After the guard is in place and the sending made (with the number it gave).
        std::function<void(FakeBrowserWindow&, BrowserPage*, int)> act;
        bool ended;
    };
    const Case cases[] = {
        {"the window shows the next document",
         [](FakeBrowserWindow&, BrowserPage* page, int) { page->Navigate("http://h/home", 10000); }, true},
        {"settled with nothing loading",
         [](FakeBrowserWindow&, BrowserPage* page, int guard) { page->SettleGuard(guard); }, true},
        {"settled while a navigation loads, which then ends without a document",
         [](FakeBrowserWindow& window, BrowserPage* page, int guard) {
             window.Loading(true);
             window.Request("nav", "Document", "http://h/download");
             window.WaitUntilAnswered("nav");
             page->SettleGuard(guard);
             EXPECT_NE(page->Guard(), nullptr) << "still loading";
             window.Loading(false);
             window.Request("after", "Image", "http://h/pixel");
             window.WaitUntilAnswered("after");
         },
         true},
        {"settled while a navigation loads",
         [](FakeBrowserWindow& window, BrowserPage* page, int guard) {
             window.Loading(true);
             window.Request("nav", "Document", "http://h/slow");
             window.WaitUntilAnswered("nav");
             page->SettleGuard(guard);
         },
         false},
        {"settled after the log-on form's own sending was refused",
         [](FakeBrowserWindow& window, BrowserPage* page, int guard) {
             window.Request("form", "Document", "http://h/session?user=ann&pw=secret");
             window.WaitUntilAnswered("form");
             page->SettleGuard(guard);
         },
         false},
        {"settled by the number of another guard",
         [](FakeBrowserWindow&, BrowserPage* page, int guard) { page->SettleGuard(guard + 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBrowserWindow fake;
        BrowserPage* page = fake.Page();
        ASSERT_EQ(page->Navigate("http://h/login", 10000), NavigationOutcome::Loaded);
        QSignalSpy ended(page, &BrowserPage::guardEnded);
        ASSERT_TRUE(page->RefuseAddressesCarrying("secret", {{}, {"http://h/login"}, "http://h/session"}));
        const int guard = page->GuardSendingMade();
        EXPECT_NE(guard, 0);
        c.act(fake, page, guard);
        fake.Request("search", "Image", "http://h/search?q=secret");
        ASSERT_TRUE(fake.WaitUntilAnswered("search"));
        EXPECT_EQ(fake.AnswerTo("search"), c.ended ? "Fetch.continueRequest" : "Fetch.failRequest");
        EXPECT_EQ(page->Guard() == nullptr, c.ended);
        EXPECT_EQ(ended.count(), c.ended ? 1 : 0);
        const QStringList methods = fake.Methods();
        EXPECT_EQ(methods.contains("Fetch.disable"), c.ended);
        EXPECT_EQ(methods.contains("Network.disable"), c.ended);
        EXPECT_EQ(methods.count("Network.setBypassServiceWorker"), c.ended ? 2 : 1);
        EXPECT_EQ(methods.count("Target.setAutoAttach"), c.ended ? 2 : 1);
    }
}

// No sending made (a log-on that leaves the form to the user): the guard holds until the window
// leaves the page, however long that takes.
TEST_F(BrowserPageGuardTest, WithoutASendingTheGuardHoldsUntilTheWindowLeavesThePage)
{
    BrowserPage* page = window.Page();
    ASSERT_EQ(page->Navigate("http://h/login", 10000), NavigationOutcome::Loaded);
    ASSERT_TRUE(page->RefuseAddressesCarrying("secret"));
    page->SettleGuard(1);
    window.Request("early", "Image", "http://h/search?q=secret");
    ASSERT_TRUE(window.WaitUntilAnswered("early"));
    EXPECT_EQ(window.AnswerTo("early"), "Fetch.failRequest");
    ASSERT_EQ(page->Navigate("http://h/elsewhere", 10000), NavigationOutcome::Loaded);
    window.Request("late", "Image", "http://h/search?q=secret");
    ASSERT_TRUE(window.WaitUntilAnswered("late"));
    EXPECT_EQ(window.AnswerTo("late"), "Fetch.continueRequest");
}

// A second log-on in the window after the first has ended has a guard of its own: its secret is
// refused, the first one's no longer, and the page's addresses of now are its known parts.
TEST_F(BrowserPageGuardTest, ASecondLogOnInTheSameWindowIsGuardedByItsOwnSecrets)
{
    BrowserPage* page = window.Page();
    ASSERT_EQ(page->Navigate("http://h/first", 10000), NavigationOutcome::Loaded);
    ASSERT_TRUE(page->RefuseAddressesCarrying("one", {{}, {"http://h/first"}, {}}));
    const int first = page->GuardSendingMade();
    ASSERT_EQ(page->Navigate("http://h/second/two", 10000), NavigationOutcome::Loaded);
    ASSERT_EQ(page->Guard(), nullptr);
    ASSERT_TRUE(page->RefuseAddressesCarrying("two", {{}, {"http://h/second/two"}, {}}));
    EXPECT_NE(page->GuardSendingMade(), first);
    page->SettleGuard(first);
    EXPECT_NE(page->Guard(), nullptr) << "the first log-on's settling does not end the second's guard";
    const struct
    {
        const char* id;
        const char* url;
        const char* answer;
    } requests[] = {
        {"first", "http://h/x?pw=one", "Fetch.continueRequest"},
        {"second", "http://h/x?pw=two", "Fetch.failRequest"},
        {"known", "http://h/second/two/next", "Fetch.continueRequest"},
    };
    for (const auto& r : requests) {
        window.Request(r.id, "Image", r.url);
        ASSERT_TRUE(window.WaitUntilAnswered(r.id));
        EXPECT_EQ(window.AnswerTo(r.id), r.answer) << r.id;
    }
}

// What each refusal is, for what the user is told.
TEST_F(BrowserPageGuardTest, EachRefusalIsToldAsWhatItWas)
{
    BrowserPage* page = window.Page();
    ASSERT_EQ(page->Navigate("http://h/login", 10000), NavigationOutcome::Loaded);
    ASSERT_TRUE(
        page->RefuseAddressesCarrying("secret", {{}, {"http://h/login"}, "http://h/session?from=login"}));
    QSignalSpy refused(page, &BrowserPage::addressRefused);
    const struct
    {
        const char* id;
        const char* type;
        const char* url;
        const char* referer;
        bool redirect;
        std::optional<RefusedRequest> told;
    } requests[] = {
        {"form", "Document", "http://h/session?user=ann&pw=secret", "http://h/login", false,
         RefusedRequest::LogonForm},
        {"fragment", "Document", "http://h/session#secret", "", false, RefusedRequest::LogonForm},
        {"redirect", "Document", "http://h/home?pw=secret", "http://h/login", true, RefusedRequest::Redirect},
        {"elsewhere", "Document", "http://h/other?pw=secret", "", false, RefusedRequest::PageRequest},
        {"script", "Fetch", "http://h/session?pw=secret", "", false, RefusedRequest::PageRequest},
        {"referer", "Image", "http://h/pixel", "http://h/login?pw=secret", false,
         RefusedRequest::PageRequest},
        {"clean", "Image", "http://h/pixel", "http://h/login", false, std::nullopt},
    };
    int expected = 0;
    for (const auto& r : requests) {
        SCOPED_TRACE(r.id);
        const QJsonObject headers =
            *r.referer ? QJsonObject{{"Referer", QString::fromLatin1(r.referer)}} : QJsonObject{};
        window.Request(r.id, r.type, r.url, headers, r.redirect);
        ASSERT_TRUE(window.WaitUntilAnswered(r.id));
        EXPECT_EQ(window.AnswerTo(r.id), r.told ? "Fetch.failRequest" : "Fetch.continueRequest");
        if (!r.told)
            continue;
        ASSERT_EQ(refused.count(), ++expected);
        EXPECT_EQ(refused.last().at(0).value<RefusedRequest>(), *r.told);
    }
}

} // namespace
