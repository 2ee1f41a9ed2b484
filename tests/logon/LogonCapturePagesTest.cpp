// Capturing a log-on on pages built the way sites of today build them (log-ons sent by script,
// two-step log-ons, "remember me" boxes), in real headless Chromium on 127.0.0.1, with the
// user's typing and sending done through the page.
#include "logon/LogonCapture.h"
#include "logon/LogonFieldList.h"
#include "logon/LogonRoad.h"
#include "logon/PageCapture.h"
#include "platform/browser/BrowserPage.h"
#include "store/EntryStore.h"
#include "store/Settings.h"
#include "support/LocalBrowserFixture.h"
#include "support/NoticeLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

using namespace testsupport;

namespace {

constexpr int kLimitMs = 20000; // matters only when a test fails

// Each test gets an EntryStore with a data file of its own and a LogonCapture bound to it.
// Whenever the capture calls SaveValues, the fixture counts the call and keeps what SavePass
// returned, so tests can assert on `captures` and `saved` after the page has sent its log-on.
class LogonCapturePagesTest : public LocalBrowserFixture
{
protected:
    // Members are built in the order they are declared, and `store` is declared before `capture`,
    // so the capture is handed a store that already exists; swapping the two declarations would
    // pass it an unbuilt one.
    LogonCapturePagesTest() : capture(store)
    {
        // The pre-increment of the shared counter gives every fixture instance its own file, e.g.
        // the first test writes "capture-pages-1.qvkx", so entries saved by one test never show up
        // in another.
        store.SetDataFile(s_home->file(QString("capture-pages-%1.qvkx").arg(++s_files)));
        // This replaces the capture's save hook. Each call overwrites `saved`, so after several
        // captures only the last one's block is kept, while `captures` counts them all.
        capture.SaveValues = [this] {
            ++captures;
            saved = capture.SavePass({});
        };
    }
    ~LogonCapturePagesTest() override
    {
        // The destructor also runs after a failed ASSERT has left the test body early, so the
        // wizard's window is closed even when the test never reached its own Close call.
        if (capture.WizardBrowser)
            capture.WizardBrowser->Close();
    }

    // A control of that name, in a form or outside every form.
    static std::optional<BrowserElement> control(BrowserPage* page, const QString& name)
    {
        // When the page cannot be read, ReadFields gives nothing and the helper reports no control
        // rather than failing.
        const std::optional<PageFields> fields = page->ReadFields();
        if (!fields)
            return std::nullopt;
        // The search covers the forms and the controls outside every form, in the order
        // FormsAndFormless gives them; the first element whose name matches is returned.
        for (const BrowserForm& form : FormsAndFormless(*fields)) {
            for (const BrowserElement& element : form.elements) {
                if (element.name == name)
                    return element;
            }
        }
        return std::nullopt;
    }
    // As the user types into the control.
    static void typeInto(BrowserPage* page, const QString& name, const QString& value)
    {
        // An ASSERT inside a void helper returns from the helper only; the calling test goes on,
        // with the failure already recorded.
        const std::optional<BrowserElement> element = control(page, name);
        ASSERT_TRUE(element) << name.toStdString();
        ASSERT_TRUE(page->SetValue(*element, value));
    }
    // As the user presses an ordinary button of the page.
    static void click(BrowserPage* page, const QString& name)
    {
        // The button is found by name in the same way as typed fields, so a button outside any
        // form (the "div" pages) is found as well.
        const std::optional<BrowserElement> button = control(page, name);
        ASSERT_TRUE(button) << name.toStdString();
        ASSERT_TRUE(page->Click(*button));
    }

    // The expectation is built through LogonFieldList::ToText, the same text form the capture
    // saves, so the comparison is of equal text; pairs are appended in the given order, repeats
    // included.
    static QString fieldList(std::initializer_list<std::pair<QString, QString>> fields)
    {
        LogonFieldList list;
        for (const auto& [name, value] : fields)
            list.Append(name, value);
        return list.ToText();
    }

    // This counter is shared by every instance during the run and is only ever incremented, never
    // reset.
    static inline int s_files = 0;
    EntryStore store;
    LogonCapture capture;
    // `saved` is empty until the first save and is reset at the start of each case that loops.
    std::optional<caBlock> saved;
    int captures = 0;
};

// The password mixes characters that must be escaped in both form encoding and JSON; form-encoded
// it becomes "p%3D%7Cw+%C3%A9%22", as the XMLHttpRequest case expects.
const QString kPassword = QString::fromUtf8("p=|w \u00e9\"");

} // namespace

// The page sends what the user typed by script, under keys of its own; the request that carries
// the password is the log-on, and it reaches the site unchanged.
TEST_F(LogonCapturePagesTest, ALogOnSentByScriptIsCaptured)
{
    // Each case differs only in the script that sends the values and in the body that must reach
    // the server unchanged.
    struct Case
    {
        const char* what;
        const char* send; // script sending user u and password p to api/login
        QByteArray expectedBody;
        const char* container = "form"; // "div": the fields belong to no form
    };
    const QList<Case> cases{
        {"fetch with a JSON body",
         "fetch('api/login', { method: 'POST', headers: { 'Content-Type': 'application/json' },"
         " body: JSON.stringify({ login: { name: u, secret: p } }) });",
         QJsonDocument(QJsonObject{{"login", QJsonObject{{"name", "ann"}, {"secret", kPassword}}}})
             .toJson(QJsonDocument::Compact)},
        {"XMLHttpRequest with a form-encoded body",
         "const r = new XMLHttpRequest(); r.open('POST', 'api/login');"
         " r.setRequestHeader('Content-Type', 'application/x-www-form-urlencoded');"
         " r.send(new URLSearchParams({ n: u, s: p }).toString());",
         "n=ann&s=p%3D%7Cw+%C3%A9%22"},
        {"fetch from fields outside any form",
         "fetch('api/login', { method: 'POST', body: JSON.stringify({ name: u, secret: p }) });",
         QJsonDocument(QJsonObject{{"name", "ann"}, {"secret", kPassword}}).toJson(QJsonDocument::Compact),
         "div"},
    };
    // The index names the case's folder, e.g. "/case0/", so the waits below cannot match a request
    // made by an earlier case.
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // Each case on pages of its own, so that the requests of one are not taken for another's.
        const QString folder = QString("/case%1/").arg(i);
        // The counters are cleared so the assertions of each case count only that case's captures.
        captures = 0;
        saved.reset();
        // With "div" the generated page has no form element, so the fields are formless.
        const QByteArray container = c.container;
        // On load the page posts "hello" to api/ping, a request that carries no password; later
        // the button runs the case's script, which reads the values from the fields at click time.
        serve(folder + "login", "<html><head><title>App</title></head><body><" + container + R"( id="f">
<input name="user"><input name="pw" type="password"><button type="button" name="signin">Sign in</button>
</)" + container + R"(><script>
fetch('api/ping', { method: 'POST', body: 'hello' });
document.querySelector('[name=signin]').addEventListener('click', () => {
  const u = document.querySelector('[name=user]').value, p = document.querySelector('[name=pw]').value;
  )" + c.send + R"(
});
</script></body></html>)");
        serve(folder + "api/login", "{}", "application/json");
        serve(folder + "api/ping", "{}", "application/json");
        ASSERT_TRUE(capture.OpenSite(url(folder + "login"))) << capture.ErrorString().toStdString();
        BrowserPage* page = capture.WizardBrowser;
        ASSERT_NE(page, nullptr);
        // Waiting until the ping has reached the server makes the next check meaningful: a POST
        // has already passed through, and it must not have counted as a log-on.
        ASSERT_NE(waitFor("POST", folder + "api/ping", kLimitMs), nullptr);
        EXPECT_EQ(captures, 0) << "a request without the password is no log-on";

        typeInto(page, "user", "ann");
        typeInto(page, "pw", kPassword);
        // The capture's events are polled at once, between the typing and the click that sends the
        // values.
        capture.IEEvents().PollNow();
        click(page, "signin");

        // The log-on must still arrive at the server; finding it here shows the capture did not
        // hold the request back.
        const auto* post = waitFor("POST", folder + "api/login", kLimitMs);
        ASSERT_NE(post, nullptr) << "the request goes on after the capture";
        // JSON bodies are compared as parsed documents, so spacing and key order do not matter;
        // form-encoded bodies are compared byte for byte.
        if (post->body.startsWith('{'))
            EXPECT_EQ(QJsonDocument::fromJson(post->body), QJsonDocument::fromJson(c.expectedBody));
        else
            EXPECT_EQ(post->body, c.expectedBody);
        ASSERT_EQ(captures, 1);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->website, url(folder + "login"));
        EXPECT_EQ(saved->pass, fieldList({{"user", "ann"}, {"pw", kPassword}, {"pw", kPassword}}));
        // Once the log-on has been captured, the event connection is expected to have closed.
        EXPECT_FALSE(capture.IEEvents().Connected());
        page->Close();
    }
}

// The user name on one page, the password on the page that follows at a one-time address,
// shown at once or after a redirect.
TEST_F(LogonCapturePagesTest, ATwoStepLogOnIsCapturedFromItsFirstPage)
{
    // The same two-step site is run twice, in folders of its own: once with the password page
    // answering "step" directly, once behind a redirect.
    for (const bool redirected : {false, true}) {
        SCOPED_TRACE(redirected ? "after a redirect" : "shown at once");
        const QString folder = redirected ? "/redirected/" : "/direct/";
        captures = 0;
        saved.reset();
        // The first form posts to a target whose "t=once" query makes the following page's address
        // one-time.
        serve(folder + "start", R"(<html><head><title>Step one</title></head><body><form method="post"
 action="step?t=once"><input name="user"><input type="submit" name="next" value="Next"></form></body></html>)");
        const QByteArray second = R"(<html><head><title>Step two</title></head><body><form method="post"
 action="session"><input type="password" name="pw"><input type="submit" name="go" value="Sign in"></form></body></html>)";
        // In the redirected case "step" sends the browser to "password?t=once", which serves the
        // same second page.
        if (redirected) {
            serveRedirect(folder + "step", "password?t=once");
            serve(folder + "password", second);
        } else {
            serve(folder + "step", second);
        }
        serve(folder + "session", "<html>in</html>");
        ASSERT_TRUE(capture.OpenSite(url(folder + "start"))) << capture.ErrorString().toStdString();
        BrowserPage* page = capture.WizardBrowser;
        ASSERT_NE(page, nullptr);

        type(page, "user", "ann");
        press(page, "next");
        ASSERT_NE(waitFor("POST", folder + "step", kLimitMs), nullptr);
        // The second page has finished loading only once its "pw" field can be read.
        ASSERT_TRUE(page->WaitForFields({"pw"}, kLimitMs));
        EXPECT_EQ(captures, 0) << "the first step alone is no log-on";
        type(page, "pw", kPassword);
        capture.IEEvents().PollNow();
        press(page, "go");

        ASSERT_NE(waitFor("POST", folder + "session", kLimitMs), nullptr);
        ASSERT_EQ(captures, 1);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->website, url(folder + "start")) << "not the one-time address of the second page";
        // The expected list holds the first step's values and button, then the second page's
        // fields and button, in that order.
        EXPECT_EQ(saved->pass, fieldList({{"user", "ann"},
                                          {"next", "Next"},
                                          {"pw", kPassword},
                                          {"go", "Sign in"},
                                          {LogonFieldList::SubmitName, "Sign in"},
                                          {"pw", kPassword}}));
        page->Close();
    }
}

// A form sent before the log-on page, with other pages between them, is no first step.
TEST_F(LogonCapturePagesTest, AnEarlierFormWithPagesBetweenIsNoFirstStep)
{
    serve("/home", R"(<html><body><form method="post" action="/find"><input name="q">
<input type="submit" name="find" value="Find"></form></body></html>)");
    serve("/find", R"(<html><body><a href="/login">Log in</a></body></html>)");
    serve("/login", R"(<html><body><form method="post" action="/session"><input name="user">
<input type="password" name="pw"><input type="submit" name="go" value="Sign in"></form></body></html>)");
    serve("/session", "<html>in</html>");
    ASSERT_TRUE(capture.OpenSite(url("/home"))) << capture.ErrorString().toStdString();
    BrowserPage* page = capture.WizardBrowser;
    ASSERT_NE(page, nullptr);
    type(page, "q", "shoes");
    press(page, "find");
    ASSERT_NE(waitFor("POST", "/find", kLimitMs), nullptr);
    // The wait lasts until the window shows the search result, so there is a page between the
    // earlier form and the log-on page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->Location() == url("/find"); }, kLimitMs));
    ASSERT_EQ(page->Navigate(url("/login"), kLimitMs), NavigationOutcome::Loaded);
    ASSERT_TRUE(page->WaitForFields({"pw"}, kLimitMs));
    type(page, "user", "ann");
    type(page, "pw", kPassword);
    capture.IEEvents().PollNow();
    press(page, "go");
    ASSERT_NE(waitFor("POST", "/session", kLimitMs), nullptr);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->website, url("/login"));
    // Value gives nullopt for a name the saved list lacks, so the search field "q" was not merged
    // into the entry.
    EXPECT_EQ(LogonFieldList::Parse(saved->pass).Value("q"), std::nullopt);
}

// A box the user left unticked stays unticked when the captured log-on is replayed, also where
// the page ticks it by itself.
TEST_F(LogonCapturePagesTest, ACheckBoxIsCapturedAndReplayedAsTheUserLeftIt)
{
    // "keep" has no value attribute, so a ticked "keep" is sent as "on", HTML's default for a
    // checkbox; "remember" stays unticked.
    const QByteArray page1 = R"(<html><body><form method="post" action="/session">
<input name="user"><input name="pw" type="password">
<input type="checkbox" name="remember" value="yes"><input type="checkbox" name="keep">
<input type="submit" name="go" value="Sign in"></form></body></html>)";
    serve("/login", page1);
    serve("/session", "<html>in</html>");
    ASSERT_TRUE(capture.OpenSite(url("/login"))) << capture.ErrorString().toStdString();
    BrowserPage* page = capture.WizardBrowser;
    ASSERT_NE(page, nullptr);
    type(page, "user", "ann");
    type(page, "pw", kPassword);
    const std::optional<BrowserElement> keep = field(page, "keep");
    ASSERT_TRUE(keep);
    ASSERT_TRUE(page->SetChecked(*keep, true));
    capture.IEEvents().PollNow();
    press(page, "go");
    ASSERT_NE(waitFor("POST", "/session", kLimitMs), nullptr);
    ASSERT_TRUE(saved.has_value());
    // The empty string is how the saved list records the box the user left unticked.
    EXPECT_EQ(LogonFieldList::Parse(saved->pass).Value("remember"), QString(""));
    EXPECT_EQ(LogonFieldList::Parse(saved->pass).Value("keep"), QString("on"));
    page->Close();

    // The site now ticks "remember me" by itself.
    QByteArray ticked = page1;
    // The replayed page now comes with "remember" pre-ticked, to see whether the replay unticks it
    // again.
    ticked.replace(R"(value="yes")", R"(value="yes" checked)");
    serve("/login", ticked);
    // Requests before this index belong to the capture, so only later ones can be the replay.
    const qsizetype before = server.requests().size();
    NoticeLog dialogs;
    MainSettings settings;
    LogonRoad road(store, settings);
    ASSERT_EQ(dialogs.take(road.Logon(saved->id, true)), LogonOutcome::WebDone);
    const LocalHttpServer::Request* replay = nullptr;
    QElapsedTimer since;
    since.start();
    while (!replay && since.elapsed() < kLimitMs) {
        // A full pass over the requests keeps the last POST at or after `before`; the outer loop
        // ends once one has been found.
        for (qsizetype i = 0; i < server.requests().size(); ++i) {
            if (server.requests()[i].method == "POST" && i >= before)
                replay = &server.requests()[i];
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_NE(replay, nullptr);
    const QUrlQuery sent(QString::fromUtf8(replay->body));
    // The box the page ticked by itself must not be sent, because the user had left it unticked.
    EXPECT_FALSE(sent.hasQueryItem("remember")) << replay->body.toStdString();
    EXPECT_EQ(sent.queryItemValue("keep"), "on");
    EXPECT_EQ(sent.queryItemValue("user"), "ann");
    if (road.LastPage())
        road.LastPage()->Close();
}

// The site sends the user through its sign-in service: two redirects end at a one-time address.
// The entry keeps the address the user started from, and logs on through the same chain again.
TEST_F(LogonCapturePagesTest, ALogOnPageReachedThroughRedirectsIsKeptUnderTheAddressThatLedThere)
{
    // Two redirects lead to a login page with a one-time query: "/app" goes to
    // "/sso/authorize?client=app", which goes to "/sso/login?state=once".
    serveRedirect("/app", "/sso/authorize?client=app");
    serveRedirect("/sso/authorize", "/sso/login?state=once");
    serve("/sso/login", R"(<html><head><title>Sign in</title></head><body><form method="post"
 action="/sso/session"><input name="user"><input name="pw" type="password">
<input type="submit" name="go" value="Sign in"></form></body></html>)");
    serve("/sso/session", "<html>in</html>");
    ASSERT_TRUE(capture.OpenSite(url("/app"))) << capture.ErrorString().toStdString();
    BrowserPage* page = capture.WizardBrowser;
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->WaitForFields({"pw"}, kLimitMs));
    type(page, "user", "ann");
    type(page, "pw", kPassword);
    capture.IEEvents().PollNow();
    press(page, "go");
    ASSERT_NE(waitFor("POST", "/sso/session", kLimitMs), nullptr);
    ASSERT_TRUE(saved.has_value());
    // The entry keeps the address the user opened, not the one-time page the chain ended on.
    EXPECT_EQ(saved->website, url("/app"));
    page->Close();

    const qsizetype before = server.requests().size();
    NoticeLog dialogs;
    MainSettings settings;
    LogonRoad road(store, settings);
    ASSERT_EQ(dialogs.take(road.Logon(saved->id, true)), LogonOutcome::WebDone);
    const LocalHttpServer::Request* replay = nullptr;
    QElapsedTimer since;
    since.start();
    while (!replay && since.elapsed() < kLimitMs) {
        // The last POST made since the capture is taken as the replayed log-on.
        for (qsizetype i = before; i < server.requests().size(); ++i) {
            if (server.requests()[i].method == "POST")
                replay = &server.requests()[i];
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(QUrl(QString::fromUtf8(replay->target)).path(), "/sso/session");
    // QUrlQuery does not read '+' as a space, so the form body's '+' (the space in kPassword) is
    // turned back into a space before parsing.
    const QUrlQuery sent(QString::fromUtf8(replay->body).replace('+', ' '));
    EXPECT_EQ(sent.queryItemValue("user"), "ann");
    // FullyDecoded gives back the percent-encoded "é" and '"' exactly as they are in kPassword.
    EXPECT_EQ(sent.queryItemValue("pw", QUrl::FullyDecoded), kPassword);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    if (road.LastPage())
        road.LastPage()->Close();
}

// Fields with neither a name nor an id: the capture keeps nothing a log-on could not use, and
// says why.
TEST_F(LogonCapturePagesTest, APageWhoseFieldsHaveNoNameIsNotSavedAndTheUserIsTold)
{
    // The fields have neither a name nor an id.
    serve("/login", R"(<html><body><form method="post" action="/session"><input>
<input type="password"><input type="submit" value="Sign in"></form></body></html>)");
    ASSERT_TRUE(capture.OpenSite(url("/login"))) << capture.ErrorString().toStdString();
    BrowserPage* page = capture.WizardBrowser;
    ASSERT_NE(page, nullptr);
    const std::optional<PageFields> fields = page->ReadFields();
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->forms.size(), 1);
    // Without names, the fields can only be reached by their position in the single form: user
    // first, then password.
    ASSERT_TRUE(page->SetValue(fields->forms[0].elements[0], "ann"));
    ASSERT_TRUE(page->SetValue(fields->forms[0].elements[1], kPassword));
    capture.IEEvents().PollNow();

    EXPECT_FALSE(capture.SavePass({}).has_value()); // the wizard's Manual Save
    EXPECT_EQ(capture.ErrorString(), QString::fromUtf8(UnnamedFieldsText));
}
