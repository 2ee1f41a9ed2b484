// The log-on road against pages built the way sites of today build them (script forms, web
// components, two-step log-ons), in real headless Chromium on 127.0.0.1. Every test also checks
// that no request of the log-on carried the stored password in its address.
#include "support/LogonPagesFixture.h"

using namespace testsupport;

namespace {

// A button outside the log-on form that tells the server how many log-on attempts the page
// made; pressed after the road has returned, it shows deterministically what was sent.
const char* const kMarker = R"html(<button name="marker" type="button"
 onclick="fetch('/marker?attempts=' + (window.attempts || 0))">marker</button>)html";

class LogonRoadPagesTest : public LogonPagesFixture
{
};

const QString kPassword = QString::fromUtf8("p&ss w?rd/\u00e9+1");

} // namespace

// A page that keeps its own copy of the fields and posts it as JSON when its ordinary button is
// pressed; the form has no action, method or submit control, so a plain submission would go out
// by GET with the password in the address.
TEST_F(LogonRoadPagesTest, AScriptFormIsSentByItsButtonAsOnePost)
{
    serve("/login", QByteArray(R"(<html><body><div id="root"><form id="f">
<input name="email" id="email"><input name="password" type="password" id="password">
<button type="button" id="signin">Sign in</button></form></div>)") +
                        kMarker + R"(<script>
const state = {};
for (const el of document.querySelectorAll('input'))
  el.addEventListener('input', (e) => { state[e.target.name] = e.target.value; });
document.getElementById('signin').addEventListener('click', () => {
  window.attempts = (window.attempts || 0) + 1;
  fetch('/api/session', { method: 'POST', headers: { 'Content-Type': 'application/json' },
                          body: JSON.stringify({ email: state.email, password: state.password }) });
});
</script></body></html>)");
    serve("/api/session", "{}", "application/json");
    serve("/marker", "ok");
    LogonFieldList list;
    list.Append("email", "ann@example.org");
    list.Append("password", kPassword);
    passwords << kPassword;
    const int id = addEntry(url("/login"), list);

    ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
    const auto* post = waitFor("POST", "/api/session", kLimitMs);
    ASSERT_NE(post, nullptr) << "the page's own button sends the log-on";
    EXPECT_EQ(json(*post).value("email").toString(), "ann@example.org");
    EXPECT_EQ(json(*post).value("password").toString(), kPassword);
    EXPECT_EQ(attemptsSeenByMarker(), 1);
    EXPECT_EQ(count("POST", "/api/session"), 1);
    EXPECT_EQ(count("GET", "/login"), 1) << "the log-on page was not sent to itself";
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The same with fields that belong to no form at all.
TEST_F(LogonRoadPagesTest, FieldsOutsideAnyFormAreSentByTheirButton)
{
    serve("/login",
          R"html(<html><body><div id="root"><input name="email"><input name="password" type="password">
<div><button id="signin">Sign in</button></div></div>
<form><button name="marker" type="button" onclick="fetch('/marker?attempts=' + (window.attempts || 0))">m</button>
</form><script>
document.getElementById('signin').addEventListener('click', () => {
  window.attempts = (window.attempts || 0) + 1;
  fetch('/api/session', { method: 'POST', body: JSON.stringify({
    email: document.querySelector('[name=email]').value,
    password: document.querySelector('[name=password]').value }) });
});
</script></body></html>)html");
    serve("/api/session", "{}", "application/json");
    serve("/marker", "ok");
    LogonFieldList list;
    list.Append("email", "ann@example.org");
    list.Append("password", kPassword);
    passwords << kPassword;
    const int id = addEntry(url("/login"), list);

    ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
    const auto* post = waitFor("POST", "/api/session", kLimitMs);
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(json(*post).value("email").toString(), "ann@example.org");
    EXPECT_EQ(json(*post).value("password").toString(), kPassword);
    BrowserPage* page = road.LastPage();
    const std::optional<BrowserElement> marker = field(page, "marker");
    ASSERT_TRUE(marker);
    ASSERT_TRUE(page->Click(*marker));
    const auto* seen = waitFor("GET", "/marker", kLimitMs);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(QUrlQuery(QUrl(QString::fromUtf8(seen->target))).queryItemValue("attempts"), "1");
    EXPECT_EQ(count("POST", "/api/session"), 1);
}

TEST_F(LogonRoadPagesTest, AScriptFormWithoutAnyButtonIsLeftFilledAndTheUserIsTold)
{
    serve("/login", QByteArray(R"(<html><body><form onsubmit="window.attempts = (window.attempts || 0) + 1">
<input name="user"><input name="pw" type="password"></form>)") +
                        kMarker + "</body></html>");
    serve("/marker", "ok");
    LogonFieldList list;
    list.Append("user", "ann");
    list.Append("pw", kPassword);
    passwords << kPassword;
    const int id = addEntry(url("/login"), list);

    ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
    EXPECT_EQ(attemptsSeenByMarker(), 0);
    EXPECT_EQ(count("GET", "/login"), 1);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].line1, "The log-on form was filled but not sent.");
    EXPECT_FALSE(dialogs.messages[0].line2.contains(kPassword));
    const std::optional<BrowserElement> pw = field(road.LastPage(), "pw");
    ASSERT_TRUE(pw);
    EXPECT_EQ(pw->value, kPassword) << "the form stays filled for the user";
}

// A classic form sent by GET: the browser itself would put the password into the address. The
// window refuses that request, and the user is told that the form was filled but not sent; a
// script's request is refused and told as what it is. Once per window however often the page
// tries: while the log-on runs or, when the page's script sends a moment later, after it has
// returned.
TEST_F(LogonRoadPagesTest, ARequestWhoseAddressCarriesThePasswordIsRefusedAndTheUserIsTold)
{
    struct Case
    {
        const char* name;
        const char* page;
        int tries;
        Notice told;
    };
    const Case cases[] = {
        {"a form sent by GET", R"(<html><body><form action="/session" method="get">
<input name="user"><input name="pw" type="password"><input type="submit" value="Go"></form></body></html>)",
         1, RefusedAddressNotice()},
        {"a script that sends twice by GET after a moment",
         R"(<html><body><form action="/session" method="post"
 onsubmit="event.preventDefault(); const pw = this.pw.value; setTimeout(() => {
   fetch('/session?pw=' + encodeURIComponent(pw)).catch(() => {});
   setTimeout(() => fetch('/session?again=' + encodeURIComponent(pw)).catch(() => {}), 100); }, 300);">
<input name="user"><input name="pw" type="password"><input type="submit" value="Go"></form></body></html>)",
         2, RefusedPageRequestNotice()},
        {"a script that sends the password the moment it goes in",
         R"html(<html><body><form action="/session" method="post" onsubmit="event.preventDefault()">
<input name="user"><input name="pw" type="password"
 onchange="fetch('/session?pw=' + encodeURIComponent(this.value)).catch(() => {})">
<input type="submit" value="Go"></form></body></html>)html",
         1, RefusedPageRequestNotice()},
    };
    passwords << kPassword;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        late.clear();
        serve("/login", c.page);
        serve("/session", "<html>in</html>");
        LogonFieldList list;
        list.Append("user", "ann");
        list.Append("pw", kPassword);
        const int id = addEntry(url("/login"), list);

        ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
        BrowserPage* page = road.LastPage();
        ASSERT_NE(page, nullptr);
        waitForRefusalsOrLeak(page, c.tries, kPassword);
        EXPECT_EQ(page->RefusedAddresses(), c.tries);
        ASSERT_EQ(told().size(), 1);
        EXPECT_EQ(told()[0], c.told);
        EXPECT_TRUE(told()[0].line2.contains("address")) << told()[0].line2.toStdString();
        EXPECT_FALSE(told()[0].line2.contains(kPassword));
        page->Close();
    }
}

// Fields three shadow roots deep, with ids and no names, put in place a moment after the page
// has loaded.
TEST_F(LogonRoadPagesTest, FieldsDeepInShadowRootsAreFoundByTheirIds)
{
    serve("/login", QByteArray(R"(<html><body><x-outer></x-outer>)") + kMarker + R"(<script>
const define = (tag, html, then) => customElements.define(tag, class extends HTMLElement {
  connectedCallback() {
    if (this.shadowRoot) return;
    const root = this.attachShadow({ mode: 'open' });
    root.innerHTML = html;
    if (then) then(root);
  }
});
define('x-outer', '<x-middle></x-middle>');
define('x-middle', '<div><x-inner></x-inner></div>');
define('x-inner', '', (root) => setTimeout(() => {
  root.innerHTML = '<form method="post" action="/session"><input id="login-user">' +
      '<input id="login-pass" type="password"><button type="submit">Sign in</button></form>';
  root.querySelector('form').addEventListener('submit', (e) => {
    e.preventDefault();
    window.attempts = (window.attempts || 0) + 1;
    fetch('/session', { method: 'POST', body: JSON.stringify({
      user: root.getElementById('login-user').value, pass: root.getElementById('login-pass').value }) });
  });
}, 200));
</script></body></html>)");
    serve("/session", "{}");
    serve("/marker", "ok");
    LogonFieldList list;
    list.Append("login-user", "ann");
    list.Append("login-pass", kPassword);
    passwords << kPassword;
    const int id = addEntry(url("/login"), list);

    ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
    const auto* post = waitFor("POST", "/session", kLimitMs);
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(json(*post).value("user").toString(), "ann");
    EXPECT_EQ(json(*post).value("pass").toString(), kPassword);
    EXPECT_EQ(attemptsSeenByMarker(), 1);
}

TEST_F(LogonRoadPagesTest, APageWithoutAnyStoredFieldIsNotSent)
{
    serve("/login", QByteArray(R"(<html><body><form action="/session" method="post"
 onsubmit="window.attempts = (window.attempts || 0) + 1; return false;">
<input name="login"><input name="secret" type="password"><input type="submit" value="Go"></form>)") +
                        kMarker + "</body></html>");
    serve("/marker", "ok");
    LogonFieldList list;
    list.Append("user", "ann");
    list.Append("pw", kPassword);
    passwords << kPassword;
    const int id = addEntry(url("/login"), list);

    ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
    EXPECT_EQ(attemptsSeenByMarker(), 0) << "no empty log-on attempt reaches the site";
    EXPECT_EQ(count("POST", "/session"), 0);
}

// The user name on the first page, the password on the page its sending leads to.
TEST_F(LogonRoadPagesTest, ATwoStepLogOnFillsAndSendsBothPages)
{
    serve("/start", R"(<html><body><form method="post" action="/step?t=once">
<input name="user"><input type="submit" name="next" value="Next"></form></body></html>)");
    serve("/step", R"(<html><body><form method="post" action="/session">
<input type="password" name="pw"><input type="submit" name="go" value="Sign in"></form></body></html>)");
    serve("/session", "<html>in</html>");
    // As the capture writes it: both pages' fields, the last page's submit item, the password.
    LogonFieldList list;
    list.Append("user", "ann");
    list.Append("next", "Next");
    list.Append("pw", kPassword);
    list.Append("go", "Sign in");
    list.AppendSubmit("Sign in");
    list.Append("pw", kPassword);
    passwords << kPassword;
    const int id = addEntry(url("/start"), list);

    ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
    const auto* first = waitFor("POST", "/step", kLimitMs);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(form(*first).queryItemValue("user"), "ann");
    EXPECT_FALSE(first->body.contains("pw")) << "the first step sends only its own fields";
    const auto* second = waitFor("POST", "/session", kLimitMs);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(form(*second).queryItemValue("pw", QUrl::FullyDecoded), kPassword);
    EXPECT_EQ(form(*second).queryItemValue("go"), "Sign in");
    EXPECT_EQ(count("POST", "/step"), 1);
}

// The log-on form in a frame of the page's own origin.
TEST_F(LogonRoadPagesTest, AFormInASameOriginFrameIsFilledAndSent)
{
    serve("/login", R"(<html><body><h1>Welcome</h1><iframe src="/frame"></iframe></body></html>)");
    serve("/frame", R"(<html><body><form method="post" action="/session"><input name="user">
<input name="pw" type="password"><input type="submit" value="Sign in"></form></body></html>)");
    serve("/session", "<html>in</html>");
    LogonFieldList list;
    list.Append("user", "ann");
    list.Append("pw", kPassword);
    passwords << kPassword;
    const int id = addEntry(url("/login"), list);

    ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
    const auto* post = waitFor("POST", "/session", kLimitMs);
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(form(*post).queryItemValue("user"), "ann");
    EXPECT_EQ(form(*post).queryItemValue("pw", QUrl::FullyDecoded), kPassword);
}

// Forms beside the log-on form that take some of the same names: only the log-on form gets the
// entry's values, and only it reaches the server.
TEST_F(LogonRoadPagesTest, OnlyTheLogOnFormAmongOthersIsFilledAndSent)
{
    struct Case
    {
        const char* what;
        QByteArray other; // a form above the log-on form
        QString otherPath;
    };
    const QList<Case> cases{
        {"a register form",
         R"(<form method="post" action="/register"><h2>Register</h2><input name="name">
<input name="email"><input name="password" type="password"><input name="password2" type="password">
<input type="submit" value="Register"></form>)",
         "/register"},
        {"a newsletter box in the header",
         R"(<header><form method="post" action="/newsletter"><input name="email"
 placeholder="your e-mail for our newsletter"><input type="submit" value="Subscribe"></form></header>)",
         "/newsletter"},
    };
    LogonFieldList list;
    list.Append("name", "Ann");
    list.Append("email", "ann@example.org");
    list.Append("password", kPassword);
    passwords << kPassword;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each page sends to addresses of its own.
        const QString session = c.otherPath + "-session";
        serve(c.otherPath + "-login", "<html><body>" + c.other +
                                          "<h2>Sign in</h2><form method=\"post\" action=\"" +
                                          session.toUtf8() + R"("><input name="email">
<input name="password" type="password"><input type="submit" value="Sign in"></form></body></html>)");
        serve(c.otherPath, "<html>other</html>");
        serve(session, "<html>in</html>");
        const int id = addEntry(url(c.otherPath + "-login"), list);

        ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
        const auto* post = waitFor("POST", session, kLimitMs);
        ASSERT_NE(post, nullptr);
        EXPECT_EQ(form(*post).queryItemValue("email", QUrl::FullyDecoded), "ann@example.org");
        EXPECT_EQ(form(*post).queryItemValue("password", QUrl::FullyDecoded), kPassword);
        EXPECT_FALSE(form(*post).hasQueryItem("name"));
        EXPECT_EQ(count("POST", c.otherPath), 0);
        EXPECT_EQ(count("POST", session), 1);
        EXPECT_TRUE(dialogs.messages.isEmpty());
        road.LastPage()->Close();
    }
}

// A page of a widely used dashboard: its only button is an ordinary button, disabled until the
// page has seen values in both fields (here on key up); the page posts the log-on itself.
TEST_F(LogonRoadPagesTest, AButtonEnabledOnlyOnceTheValuesArriveSendsTheLogOn)
{
    serve("/login", QByteArray(R"(<html><body><form id="f"><input name="email"><input name="password"
 type="password"><button type="button" name="login" disabled>Log in</button></form>)") +
                        kMarker + R"(<script>
const [email, password] = document.querySelectorAll('input');
const login = document.querySelector('[name=login]');
const seen = {};
for (const el of [email, password])
  el.addEventListener('keyup', (e) => { seen[e.target.name] = e.target.value;
                                        login.disabled = !(seen.email && seen.password); });
login.addEventListener('click', () => {
  window.attempts = (window.attempts || 0) + 1;
  fetch('/api/session', { method: 'POST', body: JSON.stringify(seen) });
});
</script></body></html>)");
    serve("/api/session", "{}", "application/json");
    serve("/marker", "ok");
    LogonFieldList list;
    list.Append("email", "ann@example.org");
    list.Append("password", kPassword);
    passwords << kPassword;
    const int id = addEntry(url("/login"), list);

    // Without submit the form is left filled, its button enabled for the user.
    ASSERT_EQ(dialogs.take(road.Logon(id, false)), LogonOutcome::WebDone);
    const std::optional<BrowserElement> login = field(road.LastPage(), "login");
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->disabled);
    EXPECT_EQ(attemptsSeenByMarker(), 0);
    road.LastPage()->Close();

    ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
    const auto* post = waitFor("POST", "/api/session", kLimitMs);
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(json(*post).value("email").toString(), "ann@example.org");
    EXPECT_EQ(json(*post).value("password").toString(), kPassword);
    EXPECT_EQ(count("POST", "/api/session"), 1);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Fields a log-on cannot tell apart: only labelled for the eye, or inside a closed shadow root.
TEST_F(LogonRoadPagesTest, APageWithoutAnyOfTheEntrysFieldsIsReportedWithItsTitleAndAddress)
{
    struct Case
    {
        const char* what;
        QByteArray body;
    };
    const QList<Case> cases{
        {"fields only labelled by aria-label",
         R"(<form method="post" action="/session"><input aria-label="User"><input aria-label="Password"
 type="password"><input type="submit" value="Go"></form>)"},
        {"fields in a closed shadow root",
         R"(<div id="host"></div><script>
const root = document.getElementById('host').attachShadow({ mode: 'closed' });
root.innerHTML = '<form method="post" action="/session"><input name="user">' +
    '<input name="pw" type="password"><input type="submit" value="Go"></form>';
</script>)"},
    };
    LogonFieldList list;
    list.Append("user", "ann");
    list.Append("pw", kPassword);
    passwords << kPassword;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serve("/login", "<html><head><title>Sign <in> & go</title></head><body>" + c.body + "</body></html>");
        const int id = addEntry(url("/login"), list);
        dialogs.messages.clear();

        ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_EQ(dialogs.messages[0].line1, "No field of the entry was found on the page.");
        EXPECT_EQ(dialogs.messages[0].line2, QString::fromUtf8("The page showed \u201cSign &lt;in&gt; &amp; "
                                                               "go\u201d at %1.")
                                                 .arg(url("/login")));
        EXPECT_EQ(count("POST", "/session"), 0);
        road.LastPage()->Close();
    }
}

// The page turns its password box into one only when it gets focus; the capture saw it as a
// password. The form goes by GET, so the browser itself would put the password into the address.
TEST_F(LogonRoadPagesTest, APasswordInATextBoxIsGuardedAsAPasswordBoxIs)
{
    serve("/login", R"(<html><body><form action="/session" method="get">
<input name="user"><input name="pw" onfocus="this.type='password'"><input type="submit" name="go"
 value="Go"></form></body></html>)");
    serve("/session", "<html>in</html>");
    LogonFieldList list;
    list.Append("user", "ann");
    list.Append("pw", kPassword);
    list.Append("go", "Go");
    list.AppendSubmit("Go");
    list.Append("pw", kPassword);
    passwords << kPassword;
    const int id = addEntry(url("/login"), list);

    ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
    BrowserPage* page = road.LastPage();
    ASSERT_NE(page, nullptr);
    waitForRefusalsOrLeak(page, 1, kPassword);
    EXPECT_EQ(page->RefusedAddresses(), 1);
}

// A single-page application that renders its form again once its settings arrive, here a moment
// after the first value went in: the values go into the new fields as well.
TEST_F(LogonRoadPagesTest, AFormBuiltAgainAfterTheFillIsFilledOnceMore)
{
    serve("/login", R"(<html><body><div id="app"></div><script>
const render = (build) => {
  document.getElementById('app').innerHTML = '<form method="post" action="/session">' +
      '<input name="user"><input name="pw" type="password"><input name="build" type="hidden" value="' +
      build + '"><input type="submit" value="Sign in"></form>';
};
render(1);
document.addEventListener('input', () => setTimeout(() => render(2), 100), { once: true });
</script></body></html>)");
    LogonFieldList list;
    list.Append("user", "ann");
    list.Append("pw", kPassword);
    passwords << kPassword;
    const int id = addEntry(url("/login"), list);

    ASSERT_EQ(dialogs.take(road.Logon(id, false)), LogonOutcome::WebDone);
    BrowserPage* page = road.LastPage();
    ASSERT_NE(page, nullptr);
    std::optional<BrowserElement> build;
    std::optional<BrowserElement> user;
    std::optional<BrowserElement> pw;
    QElapsedTimer since;
    since.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        build = field(page, "build");
        user = field(page, "user");
        pw = field(page, "pw");
    } while ((!build || build->value != "2" || !user || user->value.isEmpty()) && since.elapsed() < kLimitMs);
    ASSERT_TRUE(build && user && pw);
    EXPECT_EQ(build->value, "2") << "the page built its form again";
    EXPECT_EQ(user->value, "ann");
    EXPECT_EQ(pw->value, kPassword);
    EXPECT_EQ(count("POST", "/session"), 0) << "a log-on without submit sends nothing";
}
