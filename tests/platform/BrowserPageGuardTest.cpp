// The window's guard against secrets in addresses, over a window played by the test: what the
// window asks of the browser and how it answers the requests the browser holds.
#include "platform/browser/BrowserPage.h"
#include "support/FakeBrowserWindow.h"
#include "support/TestApplication.h"

#include <QSignalSpy>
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
    EXPECT_EQ(page->GuardedSecrets(), nullptr);

    const BrowserFillOutcome refused = page->FillFields(secretStep("secret"));
    EXPECT_EQ(refused.taken, QList<bool>{false});
    EXPECT_FALSE(window.Methods().contains("Runtime.callFunctionOn")) << "the value never reached the page";

    EXPECT_TRUE(page->RefuseAddressesCarrying("secret")) << page->ErrorString().toStdString();
    EXPECT_EQ(window.Methods().count("Fetch.enable"), 2);
    ASSERT_NE(page->GuardedSecrets(), nullptr);
    EXPECT_TRUE(page->GuardedSecrets()->Contains("secret"));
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
        EXPECT_EQ(page->GuardedSecrets(), nullptr);
        ASSERT_TRUE(page->RefuseAddressesCarrying("secret")) << page->ErrorString().toStdString();
        EXPECT_NE(page->GuardedSecrets(), nullptr);
        const QStringList methods = refusing.Methods();
        EXPECT_EQ(methods.count("Runtime.addBinding"), c.socketGuardsAsked);
        EXPECT_EQ(methods.count("Page.addScriptToEvaluateOnNewDocument"), c.socketGuardsAsked);
        EXPECT_EQ(methods.count("Fetch.enable"), 2);
    }
}

TEST_F(BrowserPageGuardTest, ARequestCarryingTheSecretInAnySpellingOfThePageIsDroppedAndNoOther)
{
    BrowserPage* page = window.Page();
    ASSERT_TRUE(page->RefuseAddressesCarrying(QString::fromUtf8("s\u00e9cret"), {"windows-1252"}));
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

} // namespace
