// A browser that will not hold the log-on window's requests: the window cannot refuse an address
// that carries the password, so the log-on puts nothing into the page and says why. Real headless
// Chromium on 127.0.0.1, behind a stand-in program that refuses to hold requests.
#include "support/LogonPagesFixture.h"

using namespace testsupport;

namespace {

const QString kPassword = QString::fromUtf8("s3cret \u00e9");

class LogonUnguardedPagesTest : public LogonPagesFixture
{
protected:
    static void SetUpTestSuite()
    {
        LogonPagesFixture::SetUpTestSuite();
        qputenv("QUILLABY_REFUSED_COMMANDS", "Fetch.enable");
        BrowserLaunchOptions options = launchOptions();
        options.program = QStringLiteral(QUILLABY_REFUSING_BROWSER);
        BrowserAccess::Instance().SetLaunchOptions(options);
    }
};

} // namespace

TEST_F(LogonUnguardedPagesTest, NothingIsFilledOrSentAndTheUserIsToldWhy)
{
    serve("/login", R"html(<html><body><form action="/session" method="get"
 onsubmit="new Image().src = '/pixel?v=' + this.pw.value">
<input name="user" oninput="fetch('/typed?v=' + this.value)">
<input name="pw" type="password" oninput="fetch('/typed?v=' + this.value)">
<input type="submit" value="Go"></form></body></html>)html");
    serve("/session", "<html>in</html>");
    LogonFieldList list;
    list.Append("user", "ann");
    list.Append("pw", kPassword);
    passwords << kPassword;
    const int id = addEntry(url("/login"), list);

    for (const bool submit : {true, false}) {
        SCOPED_TRACE(submit ? "log on with Submit" : "log on without Submit");
        dialogs.messages.clear();
        late.clear();
        ASSERT_EQ(dialogs.take(road.Logon(id, submit)), LogonOutcome::WebDone);
        ASSERT_EQ(told().size(), 1);
        EXPECT_EQ(told()[0], UnguardedNotice());
        EXPECT_EQ(told()[0].line1, "The log-on form was not filled.");
        EXPECT_FALSE(told()[0].line2.contains(kPassword));
        BrowserPage* page = road.LastPage();
        ASSERT_NE(page, nullptr);
        for (const char* name : {"user", "pw"}) {
            const std::optional<BrowserElement> element = field(page, name);
            ASSERT_TRUE(element) << name;
            EXPECT_EQ(element->value, "") << name << " stays empty";
        }
        page->Close();
    }
    // The page itself loaded; nothing of the entry left it.
    EXPECT_EQ(count("GET", "/login"), 2);
    EXPECT_EQ(count("GET", "/typed"), 0);
    EXPECT_EQ(count("GET", "/session"), 0);
    EXPECT_EQ(count("GET", "/pixel"), 0);
}
