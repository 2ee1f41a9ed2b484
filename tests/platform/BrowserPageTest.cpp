// Drives a real headless Chromium against pages served on 127.0.0.1.
#include "platform/browser/BrowserPage.h"

#include "platform/browser/ChromiumBrowser.h"
#include "support/LocalHttpServer.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

// Gives gtest a readable form of a QString in failure messages, as its UTF-8 text between double
// quotes. It sits at global scope, beside QString itself, so that gtest's printer finds it by
// argument-dependent lookup; moved into the anonymous namespace below it would not be found.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using testsupport::LocalHttpServer;

// The limit for every load a test expects to finish. Tests that want a navigation to run out of
// time pass their own short limits instead, such as 200 or 300 ms.
const int LoadTimeoutMs = 30000;

// Wraps title and body in a complete UTF-8 HTML document with a charset meta tag, so that
// non-ASCII text in a test page reads back unchanged. Both parts are inserted as they are, without
// escaping, so the body may carry markup and scripts.
QByteArray page(const QString& title, const QString& body)
{
    return (QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>") + title +
            QStringLiteral("</title></head><body>") + body + QStringLiteral("</body></html>"))
        .toUtf8();
}

// The fields of an url-encoded form body, in order.
QList<std::pair<QString, QString>> formFields(const QByteArray& body)
{
    // Every pair yields one entry, kept in the order of the body, so a test can compare the whole
    // submission, order included.
    QList<std::pair<QString, QString>> fields;
    for (QByteArray pair : body.split('&')) {
        // '+' becomes a space before the percent-decoding, not after it. A typed '+' arrives as
        // %2B and so survives as '+', while a space sent as '+' turns back into a space. For
        // example, "a+b&p=x%2By" gives ("a", ...) and ("p", "x+y").
        pair.replace('+', ' ');
        const qsizetype equals = pair.indexOf('=');
        fields.append(
            {QUrl::fromPercentEncoding(pair.left(equals)), QUrl::fromPercentEncoding(pair.mid(equals + 1))});
    }
    return fields;
}

// Returns a copy of the first control whose name matches exactly, or nullopt when none does. Many
// callers dereference the result directly, so there the name must be present on the page.
std::optional<BrowserElement> named(const QList<BrowserElement>& elements, const QString& name)
{
    for (const BrowserElement& element : elements) {
        if (element.name == name)
            return element;
    }
    return std::nullopt;
}

// Collects the names in their given order, so that comparing the lists checks the order of the
// controls as well as the set.
QStringList names(const QList<BrowserElement>& elements)
{
    QStringList result;
    for (const BrowserElement& element : elements)
        result.append(element.name);
    return result;
}

// One browser for the whole program; every test works in a window of its own.
class BrowserPageTest : public ::testing::Test
{
protected:
    // Runs once before all tests. The application object comes first, then the temporary home, the
    // server and the browser. The browser's profile folder lies inside the temporary home. The
    // result of Launch is not checked here; SetUp checks IsRunning in every test, so a failed
    // launch fails each test with the browser's error text.
    static void SetUpTestSuite()
    {
        testsupport::TestApplication();
        s_home = new testsupport::TempHome;
        s_server = new LocalHttpServer;
        s_browser = new ChromiumBrowser;
        BrowserLaunchOptions options;
        options.headless = true;
        options.localAddressesOnly = true;
        options.profileFolder = s_home->file("profile");
        s_browser->Launch(options);
    }

    static void TearDownTestSuite()
    {
        // Deletes in the reverse order of creation. The browser goes before the server it talked
        // to and before the home that holds its profile folder.
        delete s_browser;
        delete s_server;
        delete s_home;
    }

    void SetUp() override
    {
        // A fatal assertion in SetUp stops the test before its body runs, so no test starts
        // without a running browser and a window of its own.
        ASSERT_TRUE(s_browser->IsRunning()) << s_browser->ErrorString().toStdString();
        // The server keeps every request of the whole program. This index marks where this test's
        // requests begin, and both waitForRequest and the final count of posts start scanning from
        // it.
        m_firstRequest = s_server->requests().size();
        m_page = s_browser->OpenWindow();
        ASSERT_TRUE(m_page) << s_browser->ErrorString().toStdString();
    }

    void TearDown() override
    {
        // Close runs only if SetUp managed to open a window. The reset then drops the page object
        // in every case, so the next test never sees it.
        if (m_page)
            m_page->Close();
        m_page.reset();
        // The server outlives the test; nothing it still holds may count in the next one.
        s_server->release();
    }

    // Sets the answer for a path, replacing any earlier one, since the server is shared by all
    // tests. delayMs is passed on to the server for that path.
    static void serve(const QString& path, const QByteArray& html, int delayMs = 0)
    {
        LocalHttpServer::Response response;
        response.body = html;
        response.contentType = "text/html; charset=utf-8";
        response.delayMs = delayMs;
        s_server->setResponse(path, response);
    }

    // Gives the absolute address as a string, the same form in which Location() reports it, so the
    // two can be compared directly.
    static QString url(const QString& path) { return s_server->url(path).toString(); }

    void open(const QString& path)
    {
        // A fatal assertion inside a helper leaves only the helper, not the test that called it. A
        // test therefore goes on after a failed open, with this failure already recorded.
        ASSERT_EQ(m_page->Navigate(url(path), LoadTimeoutMs), NavigationOutcome::Loaded)
            << m_page->ErrorString().toStdString();
    }

    // The last request of this test to the path, once it has come.
    std::optional<LocalHttpServer::Request> waitForRequest(const QByteArray& method, const QByteArray& path,
                                                           int timeoutMs = 30000) const
    {
        // Every match overwrites the last one, so the result is the newest matching request of
        // this test. qWaitFor processes events between checks, which lets the server take requests
        // while it waits. With a limit of 0 the predicate still runs once, so the call reports
        // only what has already come.
        std::optional<LocalHttpServer::Request> found;
        (void)QTest::qWaitFor(
            [&] {
                const QList<LocalHttpServer::Request>& requests = s_server->requests();
                for (qsizetype i = m_firstRequest; i < requests.size(); ++i) {
                    if (requests[i].method == method && requests[i].target == path)
                        found = requests[i];
                }
                return found.has_value();
            },
            timeoutMs);
        return found;
    }

    // Answers the held requests for path as soon as one has come, while a call of the page waits.
    static void releaseWhenRequested(const QString& path, QObject* owner)
    {
        // The timer belongs to owner, which is a QObject on the calling test's stack. If the path
        // is never requested, the timer dies with it. release(path) reports how many requests it
        // answered, and the timer deletes itself after the first answer. It fires only while the
        // calling code processes events, so the page call that waits must keep the event loop
        // running.
        auto* watch = new QTimer(owner);
        QObject::connect(watch, &QTimer::timeout, watch, [watch, path] {
            if (s_server->release(path) > 0)
                watch->deleteLater();
        });
        watch->start(10);
    }

    // With held set, the server keeps a request for the path unanswered until release is called.
    // This lets a test decide exactly when a page gets its answer.
    static void serveHeld(const QString& path, const QByteArray& html)
    {
        LocalHttpServer::Response response;
        response.body = html;
        response.contentType = "text/html; charset=utf-8";
        response.held = true;
        s_server->setResponse(path, response);
    }

    PageFields fields()
    {
        // Uses EXPECT rather than ASSERT and falls back to an empty PageFields. A failed read is
        // recorded, but the test goes on, so callers guard any indexing into forms with an ASSERT
        // on its size.
        const std::optional<PageFields> read = m_page->ReadFields();
        EXPECT_TRUE(read.has_value()) << m_page->ErrorString().toStdString();
        return read.value_or(PageFields{});
    }

    // These statics are shared by every test in the suite. They are set in SetUpTestSuite and
    // deleted in TearDownTestSuite.
    static inline testsupport::TempHome* s_home = nullptr;
    static inline LocalHttpServer* s_server = nullptr;
    static inline ChromiumBrowser* s_browser = nullptr;
    std::unique_ptr<BrowserPage> m_page;
    qsizetype m_firstRequest = 0;
};

TEST_F(BrowserPageTest, NavigateWaitsForItsOwnDocumentNotTheOneShownBefore)
{
    serve("/first", page("First", "one"));
    // Answered only once Navigate waits for it: the first document, complete all along, must
    // not end the wait.
    serveHeld("/slow", page("Slow", "two"));
    // Connected before the first load, so the spy counts the signals of both documents. That is
    // why at least two are expected.
    QSignalSpy complete(m_page.get(), &BrowserPage::documentComplete);
    open("/first");
    EXPECT_EQ(m_page->Title(), "First");

    // Stays alive for the rest of the test. The releasing timer it owns polls only while Navigate
    // waits.
    QObject releaser;
    releaseWhenRequested("/slow", &releaser);
    ASSERT_EQ(m_page->Navigate(url("/slow"), LoadTimeoutMs), NavigationOutcome::Loaded);
    // A limit of 0 checks only that the request for /slow has already come. The held count below
    // then shows that Navigate did not return before that request was answered.
    EXPECT_TRUE(waitForRequest("GET", "/slow", 0));
    EXPECT_EQ(s_server->heldCount(), 0) << "Navigate came back before its page was answered";
    EXPECT_EQ(m_page->Location(), url("/slow"));
    EXPECT_EQ(m_page->Title(), "Slow");
    EXPECT_EQ(m_page->ReadyState(), BrowserReadyState::Complete);
    ASSERT_GE(complete.count(), 2);
    EXPECT_EQ(complete.last().at(0).toString(), url("/slow"));
}

TEST_F(BrowserPageTest, WhileANavigationIsUnderWayTheOldDocumentDoesNotCountAsComplete)
{
    serve("/first", page("First", ""));
    serveHeld("/slow", page("Slow", ""));
    open("/first");
    ASSERT_EQ(m_page->ReadyState(), BrowserReadyState::Complete);
    // The answer is held until the navigation has run out of time.
    ASSERT_EQ(m_page->Navigate(url("/slow"), 200), NavigationOutcome::TimedOut);
    ASSERT_EQ(s_server->release("/slow"), 1);
    // The first document is still shown and still complete in itself.
    EXPECT_EQ(m_page->Location(), url("/first"));
    // While the document is still /first, ReadyState reports Loading, because the navigation to
    // /slow is still under way. WaitForComplete must then wait for /slow itself.
    EXPECT_EQ(m_page->ReadyState(), BrowserReadyState::Loading);
    EXPECT_TRUE(m_page->WaitForComplete(30000));
    EXPECT_EQ(m_page->Location(), url("/slow"));
    EXPECT_EQ(m_page->Title(), "Slow");
}

TEST_F(BrowserPageTest, NavigationOutcomes)
{
    LocalHttpServer::Response moved;
    moved.status = 302;
    moved.headers = {{"Location", "/landing"}};
    // A redirect with no body. The first case checks that Navigate follows it and that Location
    // reports the landing page.
    s_server->setResponse("/moved", moved);
    serve("/landing", page("Landing", ""));
    serveHeld("/late", page("Late", "")); // never answered: only the time limit ends its wait
    serve("/after", page("After", "<p id=\"part\">x</p>"));
    // The refused case expects ERR_CONNECTION_REFUSED for this port, so nothing may be listening
    // on it.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::closedPort());

    struct Case
    {
        QString target;
        int timeoutMs;
        NavigationOutcome outcome;
        QString location; // empty: not checked
        QString error;    // part of the error text; empty: not checked
    };
    // All cases run in order on the same page, so each one starts from the document the previous
    // case left. The /late case must come before /after, because /after checks that a later
    // navigation waits for its own document. /late stays held until TearDown releases everything.
    const QList<Case> cases{
        {url("/moved"), LoadTimeoutMs, NavigationOutcome::Loaded, url("/landing"), {}},
        {refused, LoadTimeoutMs, NavigationOutcome::Failed, {}, "ERR_CONNECTION_REFUSED"},
        {"not a url", LoadTimeoutMs, NavigationOutcome::Failed, {}, {}},
        {url("/late"), 300, NavigationOutcome::TimedOut, {}, {}},
        // After a navigation that ran out of time the next one still waits for its own document.
        {url("/after"), LoadTimeoutMs, NavigationOutcome::Loaded, url("/after"), {}},
        {url("/after#part"), LoadTimeoutMs, NavigationOutcome::Loaded, url("/after#part"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        EXPECT_EQ(m_page->Navigate(c.target, c.timeoutMs), c.outcome) << m_page->ErrorString().toStdString();
        // An empty expected location or error text in a case means that part is not checked.
        if (!c.location.isEmpty()) {
            EXPECT_EQ(m_page->Location(), c.location);
        }
        if (!c.error.isEmpty()) {
            EXPECT_TRUE(m_page->ErrorString().contains(c.error)) << m_page->ErrorString().toStdString();
        }
    }
    // The last case only moves to a fragment inside /after, so the title is still that of /after.
    EXPECT_EQ(m_page->Title(), "After");
}

TEST_F(BrowserPageTest, ListsTheFormsAndControlsOfALogInPage)
{
    serve("/login-page", page("Log in", R"HTML(
<form name="search" action="/search"><input name="q"></form>
<input name="outside" value="o1">
<form id="login-form" name="login" action="/login" method="post">
  <input type="hidden" name="token" value="t0k">
  <input name="user" id="u" value="pre">
  <input type="password" name="pass" tabindex="2">
  <input type="checkbox" name="remember" checked>
  <select name="lang"><option>en</option></select>
  <input type="submit" name="go" value="Log in">
  <button name="alt" type="submit">  Sign
     in </button>
  <input type="image" name="img" src="/button.png" tabindex="5" alt="Go">
  <input name="action" value="shadows the form's action">
</form>
<button name="lonely">Help</button>)HTML"));
    // In this page the search form comes before the login form, so the login form is read at index
    // 1. The "outside" input lies between the two forms but outside both.
    open("/login-page");
    const PageFields read = fields();

    ASSERT_EQ(read.forms.size(), 2);
    EXPECT_EQ(read.forms[0].name, "search");
    EXPECT_EQ(names(read.forms[0].elements), QStringList{"q"});

    const BrowserForm& login = read.forms[1];
    EXPECT_EQ(login.index, 1);
    EXPECT_EQ(login.name, "login");
    EXPECT_EQ(login.id, "login-form");
    // The form holds a control named "action". The expected value is still the resolved absolute
    // address of the attribute, not the control that the form's action property would return.
    EXPECT_EQ(login.action, url("/login"));
    EXPECT_EQ(login.method, "post");
    EXPECT_FALSE(login.handle.isEmpty());
    // Controls are expected in document order and include the one named "action". The details
    // table below leaves that control out.
    EXPECT_EQ(names(login.elements),
              QStringList({"token", "user", "pass", "remember", "lang", "go", "alt", "img", "action"}));

    struct Expected
    {
        QString name, tag, type, value, caption;
        bool checked;
        int tabIndex;
    };
    // Defaults the browser fills in: a tabIndex of 0 when none is set, "on" for a checkbox without
    // a value, and "select-one" for a select. A button's caption is its text with runs of
    // whitespace collapsed, so the two-line "Sign in" reads as "Sign in". An image input's caption
    // is its alt text.
    const QList<Expected> expected{
        {"token", "INPUT", "hidden", "t0k", "", false, 0},
        {"user", "INPUT", "text", "pre", "", false, 0},
        {"pass", "INPUT", "password", "", "", false, 2},
        {"remember", "INPUT", "checkbox", "on", "", true, 0},
        {"lang", "SELECT", "select-one", "en", "", false, 0},
        {"go", "INPUT", "submit", "Log in", "Log in", false, 0},
        {"alt", "BUTTON", "submit", "", "Sign in", false, 0},
        {"img", "INPUT", "image", "", "Go", false, 5},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name.toStdString());
        const std::optional<BrowserElement> element = named(login.elements, e.name);
        ASSERT_TRUE(element);
        EXPECT_EQ(element->tag, e.tag);
        EXPECT_EQ(element->type, e.type);
        EXPECT_EQ(element->value, e.value);
        EXPECT_EQ(element->caption, e.caption);
        EXPECT_EQ(element->checked, e.checked);
        EXPECT_EQ(element->tabIndex, e.tabIndex);
        EXPECT_EQ(element->formIndex, 1);
        EXPECT_FALSE(element->handle.isEmpty());
    }
    // The relative src "/button.png" is expected in its resolved absolute form.
    EXPECT_EQ(named(login.elements, "img")->src, url("/button.png"));
    EXPECT_EQ(named(login.elements, "user")->id, "u");

    ASSERT_EQ(names(read.outsideForms), QStringList({"outside", "lonely"}));
    EXPECT_EQ(read.outsideForms[0].value, "o1");
    EXPECT_EQ(read.outsideForms[1].tag, "BUTTON");
    // A formIndex of -1 marks a control that belongs to no form.
    EXPECT_EQ(read.outsideForms[1].formIndex, -1);

    // A read for the values only: the same forms and controls, and no references to them.
    const std::optional<PageFields> values = m_page->ReadFields(BrowserPage::FieldReferences::None);
    ASSERT_TRUE(values);
    ASSERT_EQ(values->forms.size(), read.forms.size());
    EXPECT_TRUE(values->forms[1].handle.isEmpty());
    ASSERT_EQ(values->forms[1].elements.size(), login.elements.size());
    for (qsizetype i = 0; i < login.elements.size(); ++i) {
        const BrowserElement& element = values->forms[1].elements[i];
        EXPECT_EQ(element.name, login.elements[i].name);
        EXPECT_EQ(element.value, login.elements[i].value);
        EXPECT_EQ(element.checked, login.elements[i].checked);
        EXPECT_TRUE(element.handle.isEmpty()) << element.name.toStdString();
    }
    EXPECT_EQ(names(values->outsideForms), names(read.outsideForms));
}

TEST_F(BrowserPageTest, TypedValuesReachTheServerUnchanged)
{
    serve("/form", page("Form", R"HTML(
<form action="/login" method="post">
  <input name="user"><input type="password" name="pass"><input name="note"><textarea name="memo"></textarea>
  <input type="checkbox" name="remember">
  <input type="radio" name="plan" value="a" checked><input type="radio" name="plan" value="b">
  <input type="submit" name="other" value="Other">
  <input type="submit" name="go" value="Log in">
</form>)HTML"));
    serve("/login", page("Welcome", ""));
    open("/form");

    // Values that would go wrong if pasted unescaped into a script or a form body. They contain
    // quotes, '&', backslashes, a closing script tag, '%20' as literal text, non-ASCII characters
    // including an emoji outside the BMP, and template-literal syntax.
    const QList<std::pair<QString, QString>> values{
        {"user", QStringLiteral("He said \"hi\" & 'left'")},
        {"pass", QStringLiteral("back\\slash</script><b>x=1|y=2%20")},
        {"note", QString::fromUtf8("Ünïcødé Кириллица 中文 😀")},
        {"memo", QStringLiteral("`${alert(1)}` \\u0041")},
    };
    PageFields read = fields();
    ASSERT_EQ(read.forms.size(), 1);
    const QList<BrowserElement>& elements = read.forms[0].elements;
    for (const auto& [name, value] : values)
        ASSERT_TRUE(m_page->SetValue(*named(elements, name), value)) << m_page->ErrorString().toStdString();
    ASSERT_TRUE(m_page->SetChecked(*named(elements, "remember"), true));
    // Both radios are named "plan", so named() would return the first one. The second radio is
    // taken by position instead: user 0, pass 1, note 2, memo 3, remember 4, plan a 5, plan b 6.
    // The ASSERT on its value guards that count.
    const BrowserElement planB = elements[6];
    ASSERT_EQ(planB.value, "b");
    ASSERT_TRUE(m_page->SetChecked(planB, true));

    // What the page now shows is what was typed.
    read = fields();
    for (const auto& [name, value] : values)
        EXPECT_EQ(named(read.forms[0].elements, name)->value, value) << name.toStdString();
    EXPECT_TRUE(named(read.forms[0].elements, "remember")->checked);

    const BrowserElement go = *named(read.forms[0].elements, "go");
    ASSERT_TRUE(m_page->Submit(read.forms[0], &go));
    const std::optional<LocalHttpServer::Request> post = waitForRequest("POST", "/login");
    ASSERT_TRUE(post);
    EXPECT_TRUE(post->header("Content-Type").startsWith("application/x-www-form-urlencoded"));
    // The expected submission follows document order: the four typed values, remember=on, plan=b
    // (checking b unchecks a), then only the chosen submitter "go". The other submit button
    // "other" is absent.
    QList<std::pair<QString, QString>> expected = values;
    expected << std::pair<QString, QString>{"remember", "on"} << std::pair<QString, QString>{"plan", "b"}
             << std::pair<QString, QString>{"go", "Log in"};
    EXPECT_EQ(formFields(post->body), expected);
}

TEST_F(BrowserPageTest, APageThatReadsTheValueFromInputEventsSeesTheTypedValue)
{
    // Like a framework that tracks the value on the element and ignores an input event when the
    // value did not change through typing.
    serve("/tracked", page("Tracked", R"HTML(
<input id="user" name="user">
<script>
  const el = document.getElementById('user');
  const native = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');
  let tracked = el.value;
  Object.defineProperty(el, 'value', {
    configurable: true,
    get() { return native.get.call(this); },
    set(v) { tracked = String(v); native.set.call(this, v); }
  });
  el.addEventListener('input', () => {
    const now = native.get.call(el);
    if (now !== tracked) { tracked = now; document.title = 'seen:' + now; }
  });
</script>)HTML"));
    open("/tracked");
    const PageFields read = fields();
    ASSERT_EQ(read.outsideForms.size(), 1);
    const QString value = QString::fromUtf8("s\"é'cret");
    ASSERT_TRUE(m_page->SetValue(read.outsideForms[0], value));
    EXPECT_EQ(m_page->Title(), "seen:" + value);
}

TEST_F(BrowserPageTest, ASubmitHandlerThatBuildsItsOwnRequestRuns)
{
    // The handler cancels the native submission and posts JSON to /api instead. It names the
    // submitter, so the test also sees whether Submit passed the button along.
    serve("/spa", page("App", R"HTML(
<form id="f" action="/never" method="post"><input name="user"><button name="go">Go</button></form>
<script>
  document.getElementById('f').addEventListener('submit', (event) => {
    event.preventDefault();
    fetch('/api', { method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ user: event.target.querySelector('input').value,
                             by: event.submitter ? event.submitter.name : '' }) });
  });
</script>)HTML"));
    s_server->setResponse("/api", 200, "{}");
    open("/spa");
    const PageFields read = fields();
    ASSERT_EQ(read.forms.size(), 1);
    ASSERT_TRUE(m_page->SetValue(*named(read.forms[0].elements, "user"), "ann"));
    const BrowserElement go = *named(read.forms[0].elements, "go");
    ASSERT_TRUE(m_page->Submit(read.forms[0], &go));

    const std::optional<LocalHttpServer::Request> api = waitForRequest("POST", "/api");
    ASSERT_TRUE(api);
    const QJsonObject body = QJsonDocument::fromJson(api->body).object();
    EXPECT_EQ(body.value("user").toString(), "ann");
    EXPECT_EQ(body.value("by").toString(), "go");
    // A 300 ms wait that finds nothing shows that the form's own action was never requested.
    EXPECT_FALSE(waitForRequest("POST", "/never", 300));
}

TEST_F(BrowserPageTest, AFillInOneCallLetsThePageKeepUpBeforeTheFormGoes)
{
    // Like a framework that keeps the typed values in its own state, takes them over in a task of
    // its own after each input event, and sends that state from its submit handler.
    serve("/state", page("State", R"HTML(
<form id="f" action="/never" method="post">
  <input name="user"><input type="password" name="pw"><input type="checkbox" name="keep">
  <input type="checkbox" name="ads" checked><button name="go">Go</button>
</form>
<script>
  const state = {};
  const typed = {};
  for (const el of document.querySelectorAll('input')) {
    el.addEventListener('input', () => {
      typed[el.name] = el.type === 'checkbox' ? el.checked : el.value;
      const channel = new MessageChannel();
      channel.port1.onmessage = () => Object.assign(state, typed);
      channel.port2.postMessage(null);
    });
  }
  document.getElementById('f').addEventListener('submit', (event) => {
    event.preventDefault();
    fetch('/api', { method: 'POST', body: JSON.stringify({ state: state, by: event.submitter.name }) });
  });
</script>)HTML"));
    s_server->setResponse("/api", 200, "{}");
    open("/state");
    const PageFields read = fields();
    ASSERT_EQ(read.forms.size(), 1);
    const QList<BrowserElement>& elements = read.forms[0].elements;
    const QList<BrowserFieldFill> steps{
        {*named(elements, "user"), BrowserFieldFill::Kind::Value, "ann"},
        {*named(elements, "pw"), BrowserFieldFill::Kind::Value, "s3cret"},
        {*named(elements, "keep"), BrowserFieldFill::Kind::ValueAndTick, "on"},
        {*named(elements, "ads"), BrowserFieldFill::Kind::Untick, QString()},
    };
    const BrowserElement go = *named(elements, "go");
    const BrowserFillOutcome outcome = m_page->FillFields(steps, &read.forms[0], &go);
    // taken holds one flag per step, in the order the steps were given.
    EXPECT_EQ(outcome.taken, QList<bool>({true, true, true, true}));
    EXPECT_TRUE(outcome.submitted) << m_page->ErrorString().toStdString();

    const std::optional<LocalHttpServer::Request> api = waitForRequest("POST", "/api");
    ASSERT_TRUE(api);
    const QJsonObject body = QJsonDocument::fromJson(api->body).object();
    const QJsonObject state = body.value("state").toObject();
    EXPECT_EQ(state.value("user").toString(), "ann");
    EXPECT_EQ(state.value("pw").toString(), "s3cret");
    EXPECT_TRUE(state.value("keep").toBool());
    ASSERT_TRUE(state.contains("ads"));
    EXPECT_FALSE(state.value("ads").toBool());
    EXPECT_EQ(body.value("by").toString(), "go");
}

TEST_F(BrowserPageTest, AFormIsNotSentWhenAValueDidNotGoIn)
{
    serve("/gone", page("Gone", R"HTML(
<form action="/login" method="post" onsubmit="document.title = 'sent'; return false">
  <input name="user"><input type="password" name="pw">
</form>)HTML"));
    open("/gone");
    const PageFields read = fields();
    ASSERT_EQ(read.forms.size(), 1);
    // A copy of a real control with a handle the page cannot resolve. Its fill step is therefore
    // expected to fail.
    BrowserElement unknown = *named(read.forms[0].elements, "pw");
    unknown.handle = QStringLiteral("not a reference");
    const BrowserFillOutcome outcome =
        m_page->FillFields({{*named(read.forms[0].elements, "user"), BrowserFieldFill::Kind::Value, "ann"},
                            {unknown, BrowserFieldFill::Kind::Value, "s3cret"}},
                           &read.forms[0]);
    // The first step went in and the second did not. The form is not submitted, but the value
    // already filled stays, as the check of "user" below shows.
    EXPECT_EQ(outcome.taken, QList<bool>({true, false}));
    EXPECT_FALSE(outcome.submitted);
    EXPECT_EQ(named(fields().forms[0].elements, "user")->value, "ann");
    // A submission would have run the submit handler before the call returned.
    EXPECT_EQ(m_page->Title(), "Gone");
}

TEST_F(BrowserPageTest, AReferenceOfADocumentGoneNeverReachesTheOneShown)
{
    // The same form on both pages: places in a read are alike, so only the document can tell.
    const QByteArray form =
        page("Same", R"HTML(<form action="/x" method="post"><input name="user"></form>)HTML");
    serve("/first", form);
    serve("/second", form);
    open("/first");
    const BrowserElement old = *named(fields().forms[0].elements, "user");
    open("/second");
    // The new document's own first read, which the old reference could otherwise name.
    const PageFields shown = fields();
    // Both calls must refuse the reference from /first. The empty value read next shows that
    // nothing reached the form on /second, while a reference from /second's own read still works.
    EXPECT_FALSE(m_page->SetValue(old, "ann"));
    EXPECT_FALSE(
        m_page->FillFields({{old, BrowserFieldFill::Kind::Value, "ann"}}, &shown.forms[0]).submitted);
    EXPECT_EQ(named(fields().forms[0].elements, "user")->value, "");
    EXPECT_TRUE(m_page->SetValue(*named(shown.forms[0].elements, "user"), "bob"));
    EXPECT_EQ(named(fields().forms[0].elements, "user")->value, "bob");
}

TEST_F(BrowserPageTest, AClickReachesTheButtonOfThatName)
{
    // event.isTrusted is true for input the browser produced itself and false for a click() called
    // from script. "far" lies below a 4000 px block, so it is reached only after scrolling.
    // "hidden" has display:none and cannot be hit.
    serve("/buttons", page("Buttons", R"HTML(
<button name="near" onclick="document.title = 'near:' + event.isTrusted">Near</button>
<button name="hidden" style="display:none" onclick="document.title = 'hidden:' + event.isTrusted">Hidden</button>
<div style="height: 4000px"></div>
<button name="far" onclick="document.title = 'far:' + event.isTrusted">Far</button>)HTML"));
    open("/buttons");
    const PageFields read = fields();
    // A real mouse click where the element can be hit (after scrolling to it), else click().
    const QList<std::pair<QString, QString>> cases{
        {"near", "near:true"}, {"far", "far:true"}, {"hidden", "hidden:false"}};
    for (const auto& [name, title] : cases) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<BrowserElement> button = named(read.outsideForms, name);
        ASSERT_TRUE(button);
        ASSERT_TRUE(m_page->Click(*button)) << m_page->ErrorString().toStdString();
        // The title changes inside the click handler and may come after Click returns, so the test
        // polls for it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_page->Title() == title; }, 30000))
            << m_page->Title().toStdString();
    }
}

TEST_F(BrowserPageTest, BeforeNavigateReportsThePostAndWaitsForTheAnswer)
{
    serve(
        "/form",
        page("Form",
             R"HTML(<form action="/login" method="post"><input name="user"><input name="pass"></form>)HTML"));
    serve("/login", page("Welcome", ""));
    // Interception is turned on before the first open. That is why the test's own GET of /form
    // also reaches the handler.
    ASSERT_TRUE(m_page->SetNavigationInterception(true)) << m_page->ErrorString().toStdString();

    enum class Answer
    {
        Cancel,
        Later,
        None
    };
    Answer answer = Answer::Cancel;
    QList<BrowserNavigationRequest> held;
    // Every reported navigation is recorded. GETs go on at once. A POST is cancelled only under
    // Cancel; under Later and None it stays held, and the test continues it or leaves it to the
    // hold limit.
    QObject::connect(m_page.get(), &BrowserPage::beforeNavigate,
                     [&](const BrowserNavigationRequest& request) {
                         held.append(request);
                         if (request.method == "GET")
                             m_page->ContinueNavigation(request.id);
                         else if (answer == Answer::Cancel)
                             m_page->CancelNavigation(request.id);
                     });
    // Our own navigation is held and reported too.
    open("/form");
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held[0].url, url("/form"));
    EXPECT_TRUE(held[0].mainFrame);

    // Fills and submits the form on the current document. "p&ss=|" contains the characters the
    // form encoding must escape.
    const auto send = [&](const QString& user) {
        const PageFields read = fields();
        ASSERT_EQ(read.forms.size(), 1);
        ASSERT_TRUE(m_page->SetValue(*named(read.forms[0].elements, "user"), user));
        ASSERT_TRUE(m_page->SetValue(*named(read.forms[0].elements, "pass"), "p&ss=|"));
        ASSERT_TRUE(m_page->Submit(read.forms[0]));
    };

    // Cancelled: the form's post never leaves the browser and the form stays.
    send("ann");
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.size() == 2; }, 30000));
    EXPECT_EQ(held[1].method, "POST");
    EXPECT_EQ(held[1].url, url("/login"));
    // Shows the encoding of the reported post data: '&' as %26, '=' as %3D and '|' as %7C, while
    // the names and separators stay as they are.
    EXPECT_EQ(held[1].postData, "user=ann&pass=p%26ss%3D%7C");
    EXPECT_EQ(m_page->Location(), url("/form"));

    // Answered later: the post waits until then.
    answer = Answer::Later;
    send("bob");
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.size() == 3; }, 30000));
    // A limit of 0 checks only what has already come. The post is held, so no request to /login
    // may be there before ContinueNavigation.
    EXPECT_FALSE(waitForRequest("POST", "/login", 0)) << "sent before the answer";
    m_page->ContinueNavigation(held[2].id);
    std::optional<LocalHttpServer::Request> post = waitForRequest("POST", "/login");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->body, "user=bob&pass=p%26ss%3D%7C");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_page->Location() == url("/login"); }, 30000));
    // That neither Ann's cancelled post nor a second copy of this one came is counted at the end.

    // Not answered: it goes on by itself at the hold limit. A timer of half the limit, started
    // before the post, fires before the page's hold timer does (timers fire in the order they
    // are due), so the post must not have left by then.
    open("/form");
    answer = Answer::None;
    constexpr int holdLimitMs = 1000;
    m_page->SetNavigationHoldLimit(holdLimitMs);
    // Starts as true, so a half-limit timer that never fires can't pass unseen. In that case
    // halfTheLimit stays false and its own check fails. With a limit of 1000 ms, the timer checks
    // at 500 ms.
    bool sentBeforeHalfTheLimit = true;
    bool halfTheLimit = false;
    QTimer half;
    half.setTimerType(Qt::PreciseTimer);
    half.setSingleShot(true);
    QObject::connect(&half, &QTimer::timeout, [&] {
        halfTheLimit = true;
        // A limit of 0 inside the timer callback only looks at what has already come. Only a post
        // from Cy counts here, because Bob's post to /login is already in the list.
        const std::optional<LocalHttpServer::Request> early = waitForRequest("POST", "/login", 0);
        sentBeforeHalfTheLimit = early && early->body.startsWith("user=cy");
    });
    half.start(holdLimitMs / 2);
    send("cy");
    post = std::nullopt;
    (void)QTest::qWaitFor(
        [&] {
            post = waitForRequest("POST", "/login", 0);
            return post && post->body.startsWith("user=cy");
        },
        30000);
    ASSERT_TRUE(post && post->body.startsWith("user=cy"));
    EXPECT_TRUE(halfTheLimit);
    EXPECT_FALSE(sentBeforeHalfTheLimit) << "the post went on before the hold limit";

    // Bob's and Cy's posts came, once each; Ann's cancelled one never left.
    QStringList posted;
    // Keeps each POST body only up to its first '&', that is the user field. Exactly Bob's and
    // Cy's posts, in that order, show that Ann's post never left and that no post came twice.
    for (qsizetype i = m_firstRequest; i < s_server->requests().size(); ++i) {
        if (s_server->requests()[i].method == "POST")
            posted << QString::fromUtf8(
                s_server->requests()[i].body.left(s_server->requests()[i].body.indexOf('&')));
    }
    EXPECT_EQ(posted, QStringList({"user=bob", "user=cy"}));
}

TEST_F(BrowserPageTest, WaitForFieldsFindsAFormThatIsBuiltAfterLoading)
{
    // The form comes from a fetch that the server answers only once WaitForFields is waiting.
    serve("/later", page("Later", R"HTML(<script>
  fetch('/form').then(r => r.text()).then(t => document.body.insertAdjacentHTML('beforeend', t));
</script>)HTML"));
    // Held like serveHeld, but answered as a bare fragment that the page's script inserts after
    // loading.
    LocalHttpServer::Response form;
    form.body = R"HTML(<form><input name="late"></form>)HTML";
    form.contentType = "text/html; charset=utf-8";
    form.held = true;
    s_server->setResponse("/form", form);
    open("/later");
    ASSERT_EQ(fields().forms.size(), 0);

    QObject releaser;
    releaseWhenRequested("/form", &releaser);
    // Expected to return true once any one of the given names appears. "never" never does, and
    // "late" appears once the held fetch is answered.
    EXPECT_TRUE(m_page->WaitForFields({"never", "late"}, 30000));
    EXPECT_EQ(s_server->heldCount(), 0) << "found fields before the form was there";
    ASSERT_EQ(fields().forms.size(), 1);

    // A field that never comes: false once the time limit is over.
    EXPECT_FALSE(m_page->WaitForFields({"never"}, 300));
}

TEST_F(BrowserPageTest, FieldsReadShowANameExactlyWhenTheWaitInThePageFindsIt)
{
    // An input, select, textarea or button counts by its name or by its id, including an input
    // inside an open shadow root. A fieldset, an output, a div with role="button", a plain div and
    // the form's own name do not count. The blank-named input counts through its id.
    serve("/named", page("Named", R"HTML(<form name="f">
  <input name="user" id="uid"><input id="onlyid"><select name="pick"></select>
  <textarea name="notes"></textarea><button name="go">Go</button>
  <fieldset name="group"></fieldset><output name="result"></output>
  <div role="button" name="divbutton">x</div>
</form>
<input name="outside"><input name="" id="blankname"><div id="plain"></div><div id="host"></div>
<script>document.getElementById('host').attachShadow({mode: 'open'}).innerHTML = '<input name="shadowed">';</script>
)HTML"));
    open("/named");
    const PageFields read = fields();
    const struct
    {
        QString name;
        bool shown;
    } cases[] = {{"user", true},     {"uid", true},    {"onlyid", true},  {"pick", true},
                 {"notes", true},    {"go", true},     {"outside", true}, {"blankname", true},
                 {"shadowed", true}, {"group", false}, {"result", false}, {"divbutton", false},
                 {"plain", false},   {"f", false},     {"missing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // With a limit of 0 the wait in the page checks only once. Each case must give the same
        // answer as ShowsNamedField applied to the read made before the loop.
        EXPECT_EQ(m_page->WaitForFields({c.name}, 0), c.shown);
        EXPECT_EQ(BrowserPage::ShowsNamedField(read, {c.name}), c.shown);
    }
}

TEST_F(BrowserPageTest, AWorldMadeAheadServesEachNewDocumentAndOnlyIt)
{
    serve("/one", page("One", "<input name=\"one\">"));
    serve("/two", page("Two", "<input name=\"two\">"));
    // Moves on while it loads: the world asked for at its commit belongs to a document that goes.
    serve("/hop", page("Hop", "<input name=\"hop\"><script>location.replace('/three');</script>"));
    serve("/three", page("Three", "<input name=\"three\">"));
    open("/one");
    // Turned on with a document shown: that one's world is made when it is first needed.
    m_page->SetWorldMadeAhead(true);
    // Each step opens the path, unless it is empty, and expects exactly the one input of the
    // document shown. /hop moves on to /three while it loads, so only "three" may be read there.
    // The expected title is the name with its first letter in upper case, for example "three"
    // gives "Three".
    for (const auto& [path, name] :
         {std::pair<QString, QString>{"", "one"}, {"/two", "two"}, {"/hop", "three"}, {"/one", "one"}}) {
        SCOPED_TRACE(name.toStdString());
        if (!path.isEmpty())
            open(path);
        EXPECT_EQ(names(fields().outsideForms), QStringList{name});
        EXPECT_EQ(m_page->Title(), name.at(0).toUpper() + name.mid(1));
    }
}

TEST_F(BrowserPageTest, AWindowThatAPageOpensIsReportedAndCanBeDriven)
{
    serve("/opener",
          page("Opener",
               R"HTML(<button name="open" onclick="window.open('/popup', '_blank')">Open</button>)HTML"));
    serve("/popup", page("Popup", "<input name=\"inside\">"));
    // The spies watch the shared browser, so they may also catch windows of other tests.
    // windowClosed is therefore checked only for its last id.
    QSignalSpy opened(s_browser, &ChromiumBrowser::windowOpened);
    QSignalSpy closed(s_browser, &ChromiumBrowser::windowClosed);
    open("/opener");
    const PageFields read = fields();
    ASSERT_EQ(read.outsideForms.size(), 1);
    ASSERT_TRUE(m_page->Click(read.outsideForms[0]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.count() == 1; }, 30000));
    const BrowserWindowInfo window = opened.first().at(0).value<BrowserWindowInfo>();
    // The report names the window that opened the popup, here this test's page.
    EXPECT_EQ(window.openerId, m_page->Id());

    bool listed = false;
    for (const BrowserWindowInfo& w : s_browser->Windows())
        listed = listed || w.id == window.id;
    EXPECT_TRUE(listed);

    std::unique_ptr<BrowserPage> popup = s_browser->Attach(window.id);
    ASSERT_TRUE(popup) << s_browser->ErrorString().toStdString();
    EXPECT_TRUE(popup->WaitForFields({"inside"}, 30000));
    EXPECT_EQ(popup->Location(), url("/popup"));

    QSignalSpy popupClosed(popup.get(), &BrowserPage::closed);
    // TearDown closes only m_page, so the popup is closed here. Once it is closed, the page object
    // must report IsClosed and must fail any further Navigate.
    ASSERT_TRUE(popup->Close());
    ASSERT_TRUE(QTest::qWaitFor([&] { return popupClosed.count() == 1; }, 30000));
    EXPECT_TRUE(popup->IsClosed());
    EXPECT_EQ(popup->Navigate(url("/popup"), 1000), NavigationOutcome::Failed);
    EXPECT_TRUE(closed.count() >= 1 && closed.last().at(0).toString() == window.id);
}

// The browser cannot hold a WebSocket's opening request, so the page's own socket constructor
// refuses an address that carries a secret of the document. It judges as the program does for
// every other request: the same spellings, the same parts the page's addresses held before, the
// same rule that a secret stands on its own.
TEST_F(BrowserPageTest, TheSocketGuardOfAPageJudgesAnAddressAsTheProgramDoes)
{
    const QString password = QString::fromUtf8("p&ss w\u00e9rd+1");
    const QString pin = QStringLiteral("admin");
    // carries is the expected verdict for both the guard in the page and SecretAddressCheck in the
    // program. For example, the first case carries the whole password percent-encoded, while the
    // fourth differs from it only by a trailing "2" and is expected not to count.
    struct Case
    {
        const char* rest; // after ws://host:port
        bool carries;
    };
    const Case cases[] = {
        {"/socket?v=p%26ss%20w%C3%A9rd%2B1", true},
        {"/socket?v=p%26ss+w%C3%A9rd%2B1&t=2", true},
        {"/socket?v=p&ss%20w%C3%A9rd+1", true},
        {"/socket?v=p%26ss%20w%C3%A9rd%2B12", false},
        {"/socket?v=%C3%A9p%26ss%20w%C3%A9rd%2B1", false},
        {"/socket?v=%E2%82%ACp%26ss%20w%C3%A9rd%2B1", true},
        {"/socket?d=%7B%22v%22%3A%22p%26ss%20w%C3%A9rd%2B1%22%7D", true},
        {"/socket?v=p%26ss%20w%E9rd%2B1", true},
        {"/socket?x=p%252526ss%252520w%2525C3%2525A9rd%25252B1", true},
        {"/socket?x=p%25252526ss%25252520w%252525C3%252525A9rd%2525252B1", false},
        {"/admin/socket", false},
        {"/socket?pw=admin", true},
        {"/socket/adminx", false},
        {"/socket#admin", true},
        {"/socket?v=pr%u00E9admin", false},
        {"/socket?v=pr%u20ACadmin", true},
    };
    // Every address points at this port, so a socket the guard lets through is closed again at
    // once. A refused one throws a SecurityError in the page.
    const quint16 closed = LocalHttpServer::closedPort();
    QJsonArray addresses;
    for (const Case& c : cases)
        addresses.append(QStringLiteral("ws://127.0.0.1:%1%2").arg(closed).arg(QLatin1String(c.rest)));
    // The address list is inserted into the script as a JSON array literal. The page reports its
    // verdicts in the same order, so verdict i belongs to case i. The check runs on the pin's
    // change event, that is, only after both secrets have been registered and filled.
    serve("/admin/login", page("Sockets", R"HTML(<form action="/admin/session" method="post">
<input name="pw" type="password"><input name="pin" type="password"></form>
<script>
const addresses = )HTML" + QString::fromUtf8(QJsonDocument(addresses).toJson(QJsonDocument::Compact)) +
                                              R"HTML(;
document.querySelector('[name=pin]').addEventListener('change', () => {
  const refused = addresses.map((address) => {
    try { new WebSocket(address).close(); return false; } catch (e) { return e.name === 'SecurityError'; }
  });
  fetch('/results', { method: 'POST', body: JSON.stringify(refused) });
});
</script>)HTML"));
    s_server->setResponse("/results", 200, "ok");
    open("/admin/login");
    const PageFields read = fields();
    ASSERT_EQ(read.forms.size(), 1);
    // The scope is built from the page's own read: its character sets, the page and form
    // addresses, and the form's action.
    const AddressGuardScope scope{
        read.characterSets, {m_page->Location(), read.forms[0].action}, read.forms[0].action};
    ASSERT_TRUE(m_page->RefuseAddressesCarrying(password, scope)) << m_page->ErrorString().toStdString();
    ASSERT_TRUE(m_page->RefuseAddressesCarrying(pin, scope)) << m_page->ErrorString().toStdString();
    BrowserFieldFill first{*named(read.forms[0].elements, "pw"), BrowserFieldFill::Kind::Value, password};
    BrowserFieldFill second{*named(read.forms[0].elements, "pin"), BrowserFieldFill::Kind::Value, pin};
    // Both fills are marked secret, and both must be taken for the pin's change event to run the
    // check.
    first.secret = second.secret = true;
    EXPECT_EQ(m_page->FillFields({first, second}).taken, QList<bool>({true, true}));

    const std::optional<LocalHttpServer::Request> results = waitForRequest("POST", "/results");
    ASSERT_TRUE(results);
    const QJsonArray refused = QJsonDocument::fromJson(results->body).array();
    ASSERT_EQ(refused.size(), std::size(cases));
    // The program's check is given the same addresses and secrets as the scope in the page, so the
    // two verdicts can be compared case by case.
    SecretAddressCheck check;
    for (const QString& address : scope.pageAddresses)
        check.AddKnownAddress(address);
    check.Add(password);
    check.Add(pin);
    for (qsizetype i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(cases[i].rest);
        EXPECT_EQ(refused[i].toBool(), cases[i].carries) << "in the page";
        EXPECT_EQ(check.Carries(addresses[i].toString()), cases[i].carries) << "in the program";
    }
}

} // namespace
