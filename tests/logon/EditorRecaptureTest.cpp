// The entry editor's "Get Password Again" end to end: real headless Chromium against pages served
// on 127.0.0.1, the user's typing and sending done through the page.
#include "logon/EditorRecapture.h"

#include "logon/BrowserAccess.h"
#include "logon/LogonFieldList.h"
#include "support/LocalBrowserFixture.h"

#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

// Each test gets a fresh recapture whose captures are gathered in order through its signal, while
// the fixture serves the pages and drives the browser.
class EditorRecaptureTest : public LocalBrowserFixture
{
protected:
    EditorRecaptureTest()
    {
        // Each emission adds one pair of field list text and page title, so the tests can check
        // how many captures were made as well as their contents.
        QObject::connect(&recapture, &EditorRecapture::captured,
                         [this](const QString& list, const QString& title) {
                             captures.append({list, title});
                         });
    }

    // Builds the list in its stored text form from name and value pairs, so expectations can be
    // compared as text with what the recapture emits.
    static QString fieldList(std::initializer_list<std::pair<QString, QString>> fields)
    {
        LogonFieldList list;
        for (const auto& [name, value] : fields)
            list.Append(name, value);
        return list.ToText();
    }

    EditorRecapture recapture;
    QList<std::pair<QString, QString>> captures;
};

// The first form has submit inputs but no password field; the second is the log-on.
const QByteArray kLogonPage = R"(<html><head><title>Bank Log-on</title></head><body>
<form action="/search" method="post"><input name="q"><input type="submit" name="find" value="Find"></form>
<form action="/session" method="post">
<input name="user"><input type="password" name="pw"><input type="hidden" name="token" value="t0k3n">
<input type="checkbox" name="remember" value="yes"><input type="radio" name="r" value="a" checked>
<input type="radio" name="r" value="b"><textarea name="note">x</textarea>
<select name="s"><option>1</option></select><button type="submit" name="b" value="bv">Go</button>
<input type="image" name="pic" src="/go.png"><input type="submit" name="go" value="Sign in">
<input type="submit" name="alt" value="Other"></form></body></html>)";

} // namespace

TEST_F(EditorRecaptureTest, FillsThePageAndCapturesThePostedLogOn)
{
    serve("/login", kLogonPage);
    serve("/session", "<html><title>Welcome</title>in</html>");
    // The list holds names for fields of both forms and for fields that are not inputs, so the
    // fill can be checked against which fields it leaves alone.
    const QString stored = fieldList({{"q", "from list"},
                                      {"user", "ann"},
                                      {"pw", "old"},
                                      {"note", "not filled"},
                                      {"s", "not filled"},
                                      {"remember", "on"},
                                      {LogonFieldList::SubmitName, "Sign in"}});
    ASSERT_TRUE(recapture.Start(url("/login"), stored)) << recapture.ErrorString().toStdString();
    BrowserPage* page = recapture.Browser();
    ASSERT_NE(page, nullptr);
    // The page's events are watched from the start, so the capture can react to the first
    // navigation.
    EXPECT_TRUE(recapture.IEEvents().Connected());

    // Filled from the list: inputs only; a check box gets the value but no check mark.
    EXPECT_EQ(field(page, "q")->value, "from list");
    EXPECT_EQ(field(page, "user")->value, "ann");
    EXPECT_EQ(field(page, "pw")->value, "old");
    EXPECT_EQ(field(page, "note")->value, "x");
    EXPECT_EQ(field(page, "s")->value, "1");
    EXPECT_EQ(field(page, "remember")->value, "on");
    EXPECT_FALSE(field(page, "remember")->checked);
    for (const auto& request : server.requests())
        EXPECT_EQ(request.method, "GET") << "nothing is sent by the fill";

    // Typed and sent before the page was looked at again: what was sent fills in the rest.
    recapture.IEEvents().SetPollInterval(60000);
    // With the poll interval set to a minute just before this, the capture cannot come from
    // re-reading the page; it has to rely on what the form sends.
    type(page, "user", "bob");
    // The new password contains "=" and "|", the separators of the list text, and a non-ASCII
    // letter, so the captured list must carry it intact.
    type(page, "pw", "new p=|w \u00e9");
    press(page, "go");

    // The request arriving at all shows that the capture does not hold back the log-on itself.
    const auto* post = waitFor("POST", "/session");
    ASSERT_NE(post, nullptr) << "the log-on goes out after the capture";
    EXPECT_EQ(QUrlQuery(QString::fromUtf8(post->body)).queryItemValue("user"), "bob");
    ASSERT_EQ(captures.size(), 1);
    // Hidden inputs, text areas, lists and buttons stay out; radio buttons count chosen or not, a
    // check box as the user left it (unticked: an empty value); submit items come from the submit
    // inputs of the password form only; the password ends the list.
    EXPECT_EQ(captures.at(0).first.toStdString(), fieldList({{"q", "from list"},
                                                             {"find", "Find"},
                                                             {"user", "bob"},
                                                             {"pw", "new p=|w \u00e9"},
                                                             {"remember", ""},
                                                             {"r", "a"},
                                                             {"r", "b"},
                                                             {"go", "Sign in"},
                                                             {"alt", "Other"},
                                                             {LogonFieldList::SubmitName, "Sign in"},
                                                             {LogonFieldList::SubmitName, "Other"},
                                                             {"pw", "new p=|w \u00e9"}})
                                                      .toStdString());
    EXPECT_EQ(captures.at(0).second, "Bank Log-on");
    // The recapture remembers which field held the password, here the password input of the second
    // form.
    EXPECT_EQ(recapture.PasswordName, "pw");
    // After the first navigation the watching stops, so later sends on the same page are not
    // captured.
    EXPECT_FALSE(recapture.IEEvents().Connected()) << "only the first navigation is watched";
}

TEST_F(EditorRecaptureTest, APageWithoutCapturableFieldsGivesOnlyThePasswordItemAndNoTitle)
{
    serve("/post", R"(<html><head><title>Poster</title></head><body>
<form action="/sent" method="post"><textarea name="t">text</textarea></form></body></html>)");
    serve("/sent", "<html>sent</html>");
    ASSERT_TRUE(recapture.Start(url("/post"), ""));
    BrowserPage* page = recapture.Browser();
    // The form has no submit control to press, so it is sent directly through the page.
    ASSERT_TRUE(page->Submit(page->ReadFields()->forms.at(0)));
    ASSERT_NE(waitFor("POST", "/sent"), nullptr);
    ASSERT_EQ(captures.size(), 1);
    // The empty password item, trimmed of nothing; no capturable field means no title.
    EXPECT_EQ(captures.at(0).first, "=|");
    EXPECT_EQ(captures.at(0).second, "");
}

TEST_F(EditorRecaptureTest, AFormSentWithGetIsNotCapturedAndEndsTheWatching)
{
    serve("/login", R"(<html><body><form action="/enter" method="get"><input name="user">
<input type="password" name="pw"><input type="submit" name="go" value="Enter"></form>
<form action="/later" method="post"><input name="x" value="1"><input type="submit" name="s" value="S">
</form></body></html>)");
    serve("/enter", R"(<html><body><form action="/later" method="post"><input name="x" value="1">
<input type="submit" name="s" value="S"></form></body></html>)");
    serve("/later", "<html>later</html>");
    ASSERT_TRUE(recapture.Start(url("/login"), fieldList({{"user", "cy"}, {"pw", "pw1"}})));
    BrowserPage* page = recapture.Browser();
    press(page, "go");
    const auto* get = waitFor("GET", "/enter");
    ASSERT_NE(get, nullptr);
    // The password typed in from the list appears in the address of the GET request, and no
    // capture is made of it.
    EXPECT_EQ(QUrlQuery(QUrl(QString::fromUtf8(get->target))).queryItemValue("pw"), "pw1");
    // A GET navigation still counts as the first navigation, so the watching ends there.
    EXPECT_FALSE(recapture.IEEvents().Connected());

    // A post that follows is no longer watched.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QUrl(page->Location()).path() == "/enter"; }, 30000));
    // The later form must be present before it is pressed, or the press could miss it while the
    // page loads.
    ASSERT_TRUE(page->WaitForFields({"x"}, 30000));
    press(page, "s");
    ASSERT_NE(waitFor("POST", "/later"), nullptr);
    // The later POST goes out unwatched, so nothing at all is captured in this test.
    EXPECT_TRUE(captures.isEmpty());
}

TEST_F(EditorRecaptureTest, ItsWindowClosesWhenReplacedAndWhenTheRecaptureGoesAway)
{
    serve("/login", kLogonPage);
    auto own = std::make_unique<EditorRecapture>();
    ASSERT_TRUE(own->Start(url("/login"), ""));
    // The window id ties this browser page to the window list the fixture reports.
    const QString first = own->Browser()->Id();
    ASSERT_TRUE(windowIds().contains(first))
        << first.toStdString() << " in " << windowIds().join(",").toStdString();

    // A second start on the same recapture replaces its page instead of adding another.
    ASSERT_TRUE(own->Start(url("/login"), ""));
    const QString second = own->Browser()->Id();
    EXPECT_NE(second, first);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windowIds().contains(first); }, 30000))
        << "a new re-capture closes the window of the one before";
    EXPECT_TRUE(windowIds().contains(second));

    // Destroying the recapture must close its window even though no new start follows.
    own.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windowIds().contains(second); }, 30000))
        << "the editor's end closes the window";
}

TEST_F(EditorRecaptureTest, NoBrowserGivesAnError)
{
    // Shutting down first makes the next start launch the program anew, and so use the missing
    // path.
    BrowserAccess::Instance().Shutdown();
    BrowserLaunchOptions missing = launchOptions();
    missing.program = s_home->file("no-such-browser");
    BrowserAccess::Instance().SetLaunchOptions(missing);
    const bool started = recapture.Start(url("/login"), "");
    // The working options are put back before the checks, so a failure here does not leave the
    // shared browser broken for later tests.
    BrowserAccess::Instance().SetLaunchOptions(launchOptions());
    EXPECT_FALSE(started);
    EXPECT_FALSE(recapture.ErrorString().isEmpty());
    EXPECT_EQ(recapture.Browser(), nullptr);
}
