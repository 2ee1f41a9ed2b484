// The log-on's guard against a stored password in an address, against pages that send it by
// every way a page has: its form sent into any window or frame, requests of its own of every kind
// and spelling, windows it opens, a service worker; and against what it must let through: a
// log-on whose site's own addresses hold the password's word, the user's browsing once the log-on
// is over. Real headless Chromium on 127.0.0.1; each case asserts what reached the server and what
// the user was told.
#include "platform/browser/CdpConnection.h"
#include "support/LogonPagesFixture.h"

#include <algorithm>
#include <functional>

using namespace testsupport;

namespace {

const QString kPassword = QString::fromUtf8("p&ss w?rd/\u00e9+1");
// A site of its own beside the pages' (127.0.0.1): its frames run in a process of their own.
const char* const kOtherSite = "other-site.test";

class LogonAddressGuardPagesTest : public LogonPagesFixture
{
protected:
    static void SetUpTestSuite()
    {
        LogonPagesFixture::SetUpTestSuite();
        BrowserLaunchOptions options = launchOptions();
        options.localHostNames = {QString::fromLatin1(kOtherSite)};
        BrowserAccess::Instance().SetLaunchOptions(options);
    }

    // A log-on page whose form the page sends itself: on submit it calls send(value) first with a
    // plain value and then with the password.
    static QByteArray sendingPage(const QByteArray& send)
    {
        return R"(<html><body><form action="/session" method="post"
 onsubmit="event.preventDefault(); send('plain'); send(this.pw.value);">
<input name="user"><input name="pw" type="password"><input type="submit" value="Go"></form>
<script>function send(value) { )" +
               send + " }</script></body></html>";
    }

    // A log-on form with the attributes given, and what the page holds besides.
    static QByteArray formPage(const QByteArray& attributes, const QByteArray& besides = {})
    {
        return R"(<html><body><form )" + attributes + R"(>
<input name="user"><input name="pw" type="password"><input type="submit" value="Go"></form>)" +
               besides + "</body></html>";
    }

    // The address of the path on the other site.
    QByteArray otherSite(const QString& path) const
    {
        QUrl address = server.url(path);
        address.setHost(QString::fromLatin1(kOtherSite));
        return address.toString().toUtf8();
    }

    // Until a request with exactly that method and target (path and query) has come since the index.
    const LocalHttpServer::Request* waitForTarget(const QByteArray& method, const QByteArray& target,
                                                  qsizetype since = 0)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            const QList<LocalHttpServer::Request>& requests = server.requests();
            for (qsizetype i = since; i < requests.size(); ++i) {
                if (requests[i].method == method && requests[i].target == target)
                    return &requests[i];
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        } while (timer.elapsed() < kLimitMs);
        return nullptr;
    }

    // Until the window shows a document at the path.
    static bool waitForPath(BrowserPage* page, const QString& path)
    {
        QElapsedTimer timer;
        timer.start();
        while (QUrl(page->Location()).path() != path && timer.elapsed() < kLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return QUrl(page->Location()).path() == path;
    }

    // The windows the pages opened go, so that each case starts with none of them open.
    static void closeWindowsBut(const QStringList& kept)
    {
        CdpConnection* connection = BrowserAccess::Instance().Browser()->Connection();
        for (const QString& id : windowIds()) {
            if (!kept.contains(id))
                connection->Call("Target.closeTarget", {{"targetId", id}}, {}, kLimitMs);
        }
    }

    static QStringList lines(const QList<Notice>& notices)
    {
        QStringList told;
        for (const Notice& notice : notices)
            told << notice.line1;
        told.sort();
        return told;
    }

    int logOn(const QString& path, const QString& password)
    {
        LogonFieldList list;
        list.Append("user", "ann");
        list.Append("pw", password);
        return addEntry(url(path), list);
    }
};

} // namespace

TEST_F(LogonAddressGuardPagesTest, NoRequestOfTheLogOnCarriesThePasswordOutAndTheUserIsToldWhatWasStopped)
{
    struct Case
    {
        const char* name;
        QByteArray page;
        // Sent first with a plain value (or the log-on's own request that went), which must reach
        // the server; empty when nothing is to reach it.
        QByteArray plain;
        Notice told;
        // The password's own beginning, when the case needs one; the case's letter follows.
        QString password = kPassword;
        QByteArray characterSet = "utf-8";
        QByteArray plainMethod = "GET";
        // Answers the case's pages need beyond the log-on page, given the password.
        std::function<void(const QString&)> serveMore = {};
    };
    const QByteArray getForm = formPage(R"(action="/session" method="get")");
    const Case cases[] = {
        // The log-on form's own sending, into any window or frame.
        {"a form sent by GET", getForm, {}, RefusedAddressNotice()},
        {"a form that shows its answer in a new window",
         formPage(R"(action="/session" method="get" target="_blank")"),
         {},
         RefusedAddressNotice()},
        {"a form sent by GET into a frame of the page's own origin",
         formPage(R"(action="/session" method="get" target="answer")",
                  R"(<iframe name="answer" src="/blank"></iframe>)"),
         {},
         RefusedAddressNotice()},
        {"a form sent by GET into a frame of another site",
         formPage(R"(action="/session" method="get" target="answer")",
                  R"(<iframe name="answer" src=")" + otherSite("/blank") + R"("></iframe>)"),
         {},
         RefusedAddressNotice()},
        {"a form a script turns to GET before it is sent",
         formPage(R"(action="/session" method="post" oninput="this.method = 'get'")"),
         {},
         RefusedAddressNotice()},
        {"spaces, ~*&' and a character beyond the BMP through a form sent by GET",
         getForm,
         {},
         RefusedAddressNotice(),
         QString::fromUtf8("a b~*&'\U0001F600c")},
        // A page in a legacy character set writes "é" as one byte, in a form and in its scripts'
        // addresses alike.
        {"a form sent by GET from a windows-1252 page",
         getForm,
         {},
         RefusedAddressNotice(),
         kPassword,
         "windows-1252"},
        // The password goes in on the page the user name leads to, whose form is sent by GET.
        {"the second page of a two-step log-on",
         R"(<html><body><form action="/step" method="post"><input name="user">
<input type="submit" value="Next"></form></body></html>)",
         "/step", RefusedAddressNotice(), kPassword, "utf-8", "POST",
         [this](const QString&) { serve("/step", formPage(R"(action="/session" method="get")")); }},
        // The site's answer to a form that went.
        {"a post answered by a redirect to an address carrying the password",
         formPage(R"(action="/session" method="post")"), "/session", RefusedRedirectNotice(), kPassword,
         "utf-8", "POST",
         [this](const QString& password) {
             serveRedirect("/session", "/home?pw=" + QUrl::toPercentEncoding(password));
         }},
        // Requests of the page's own, and windows it opens.
        {"a link to a new window",
         sendingPage(R"(if (value === 'plain') return;
 const link = document.createElement('a'); link.href = '/opened?v=' + encodeURIComponent(value);
 link.target = '_blank'; document.body.append(link); link.click();)"),
         {},
         RefusedPageRequestNotice()},
        {"window.open",
         sendingPage(R"(if (value !== 'plain') window.open('/opened?v=' + encodeURIComponent(value));)"),
         {},
         RefusedPageRequestNotice()},
        // A window opened without a way back to its opener is still the log-on page's doing.
        {"window.open without an opener",
         sendingPage(R"(if (value !== 'plain')
 window.open('/opened?v=' + encodeURIComponent(value), '_blank', 'noopener');)"),
         {},
         RefusedPageRequestNotice()},
        {"a link to a new window without an opener or referrer",
         sendingPage(R"(if (value === 'plain') return;
 const link = document.createElement('a'); link.href = '/opened?v=' + encodeURIComponent(value);
 link.target = '_blank'; link.rel = 'noopener noreferrer'; document.body.append(link); link.click();)"),
         {},
         RefusedPageRequestNotice()},
        {"a window the page opened, sending on its own",
         sendingPage(R"(if (value === 'plain') window.open('/popup?v=plain');)"), "/popup?v=plain",
         RefusedPageRequestNotice()},
        {"an image", sendingPage("new Image().src = '/pixel?v=' + value;"), "/pixel?v=plain",
         RefusedPageRequestNotice()},
        {"a beacon", sendingPage("navigator.sendBeacon('/beacon?v=' + value);"), "/beacon?v=plain",
         RefusedPageRequestNotice(), kPassword, "utf-8", "POST"},
        {"a link's ping", sendingPage(R"(const link = document.createElement('a'); link.href = '/stay';
 link.ping = '/ping?v=' + encodeURIComponent(value); document.body.append(link); link.click();)"),
         "/ping?v=plain", RefusedPageRequestNotice(), kPassword, "utf-8", "POST"},
        {"a WebSocket",
         sendingPage("try { new WebSocket('ws://' + location.host + '/socket?v=' + value); } catch (e) {}"),
         "/socket?v=plain", RefusedPageRequestNotice()},
        {"a frame", sendingPage(R"(const frame = document.createElement('iframe');
 frame.src = '/framed?v=' + encodeURIComponent(value); document.body.append(frame);)"),
         "/framed?v=plain", RefusedPageRequestNotice()},
        {"a style sheet",
         sendingPage(R"(const sheet = document.createElement('link'); sheet.rel = 'stylesheet';
 sheet.href = '/sheet?v=' + encodeURIComponent(value); document.head.append(sheet);)"),
         "/sheet?v=plain", RefusedPageRequestNotice()},
        {"an event stream", sendingPage("new EventSource('/events?v=' + encodeURIComponent(value));"),
         "/events?v=plain", RefusedPageRequestNotice()},
        {"an image of a windows-1252 page", sendingPage("new Image().src = '/pixel?v=' + value;"),
         "/pixel?v=plain", RefusedPageRequestNotice(), kPassword, "windows-1252"},
        // A request with keepalive outlives the page it left; the form itself goes.
        {"a keepalive fetch while the form goes", formPage(R"a(action="/session" method="post"
 onsubmit="fetch('/keep?v=' + encodeURIComponent(this.pw.value), { keepalive: true })")a"),
         "/session", RefusedPageRequestNotice(), kPassword, "utf-8", "POST"},
        // Spellings: "%" written in unescaped, a value inside a parameter's value, escape(), the
        // Referer of a page whose address the script changed.
        {"a password holding \"%41\" written in unescaped",
         sendingPage("new Image().src = '/pixel?v=' + value;"), "/pixel?v=plain", RefusedPageRequestNotice(),
         "Pw%41b"},
        {"a password holding \"%O\" written in unescaped",
         sendingPage("new Image().src = '/pixel?v=' + value;"), "/pixel?v=plain", RefusedPageRequestNotice(),
         "50%Off!"},
        {"JSON in a parameter",
         sendingPage("new Image().src = '/pixel?d=' + encodeURIComponent(JSON.stringify({ v: value }));"),
         "/pixel?d=%7B%22v%22%3A%22plain%22%7D", RefusedPageRequestNotice()},
        {"a serialized form in a parameter", sendingPage(R"(new Image().src = '/pixel?form=' +
 encodeURIComponent(new URLSearchParams({ user: 'ann', pw: value }).toString());)"),
         "/pixel?form=user%3Dann%26pw%3Dplain", RefusedPageRequestNotice()},
        {"a user and password in a parameter",
         sendingPage("new Image().src = '/pixel?auth=' + encodeURIComponent('ann:' + value);"),
         "/pixel?auth=ann%3Aplain", RefusedPageRequestNotice()},
        {"an address carried in a parameter", sendingPage(R"(new Image().src = '/pixel?dl=' +
 encodeURIComponent('http://h/x#pw=' + encodeURIComponent(value));)"),
         "/pixel?dl=http%3A%2F%2Fh%2Fx%23pw%3Dplain", RefusedPageRequestNotice()},
        {"escape() of a letter below U+0100 on a UTF-8 page",
         sendingPage("new Image().src = '/pixel?v=' + escape(value);"), "/pixel?v=plain",
         RefusedPageRequestNotice()},
        {"escape() of a letter past U+00FF", sendingPage("new Image().src = '/pixel?v=' + escape(value);"),
         "/pixel?v=plain", RefusedPageRequestNotice(), QString::fromUtf8("pr\u20acis w?rd/+1")},
        // The plain image has gone before the page's address changes.
        {"the Referer of a page whose address holds the password", sendingPage(R"(if (value === 'plain') {
 window.first = new Image(); window.first.src = '/pixel?v=plain'; return; }
 const after = () => { history.replaceState(null, '', '/login?pw=' + encodeURIComponent(value));
                       new Image().src = '/pixel?after=1'; };
 if (window.first.complete) after(); else window.first.onload = window.first.onerror = after;)"),
         "/pixel?v=plain", RefusedPageRequestNotice()},
    };
    // The window a page opened reads the password from its opener and sends it with an image.
    serve("/popup", R"(<html><body><script>
new Image().src = '/pixel?v=' + encodeURIComponent(opener.document.forms[0].pw.value);
</script></body></html>)");
    serve("/blank", "<html><body>frame</body></html>");
    server.setResponse("/stay", 204, {});
    const QStringList before = windowIds();
    // Each case has a password of its own, none a part of another, so that each case's leak is
    // told apart from the others'.
    QChar last = QLatin1Char('a');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString password = c.password + last;
        last = QChar(last.unicode() + 1);
        passwords << password;
        dialogs.messages.clear();
        late.clear();
        serve("/login", c.page, "text/html; charset=" + c.characterSet);
        serve("/session", "<html>in</html>");
        if (c.serveMore)
            c.serveMore(password);
        const int id = logOn("/login", password);
        const qsizetype since = server.requests().size();

        ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
        BrowserPage* page = road.LastPage();
        ASSERT_NE(page, nullptr);
        if (!c.plain.isEmpty()) {
            EXPECT_TRUE(waitForTarget(c.plainMethod, c.plain, since))
                << "a request without the password goes out";
        }
        waitForRefusalsOrLeak(page, 1, password);
        EXPECT_FALSE(anyAddressCarries(password)) << "the password reached the server in an address";
        EXPECT_GE(page->RefusedAddresses(), 1);
        EXPECT_EQ(lines(told()), lines({c.told}));
        page->Close();
        closeWindowsBut(before);
    }
}

// A password that is also a word of the site's own addresses, as routers and device consoles
// have it, and log-ons whose form is sent into another window or frame: each log-on reaches the
// site, and so do the pages it leads to and the user's later ones, without a word to the user.
TEST_F(LogonAddressGuardPagesTest, ALogOnGoesWhereverItsFormIsSentAndWhateverWordsItsSiteUses)
{
    struct Target
    {
        QByteArray method;
        QByteArray target;
    };
    struct Case
    {
        const char* name;
        QByteArray page;
        QString password;
        // Must reach the server: the log-on, then what it leads to.
        QList<Target> reached;
        // An address the user then goes to in the window, which must reach the server too.
        QByteArray browsed = {};
    };
    const Case cases[] = {
        {"a plain post",
         formPage(R"(action="/session" method="post")"),
         "s3cret-plain",
         {{"POST", "/session"}}},
        {"a post into a new window",
         formPage(R"(action="/session" method="post" target="_blank")"),
         "s3cret-popup",
         {{"POST", "/session"}}},
        {"a post into a frame of another site",
         formPage(R"(action="/session" method="post" target="answer")",
                  R"(<iframe name="answer" src=")" + otherSite("/blank") + R"("></iframe>)"),
         "s3cret-frame",
         {{"POST", "/session"}}},
        // A request of the page while the form goes holds the password only inside a longer word.
        {"a password inside a longer word of the page's own request",
         formPage(
             R"a(action="/session" method="post" onsubmit="fetch('/img/abcdef.png', { keepalive: true })")a"),
         "abc",
         {{"POST", "/session"}, {"GET", "/img/abcdef.png"}}},
        {"the password \"admin\" with a form that posts to /admin/session",
         formPage(R"(action="/admin/session" method="post")"),
         "admin",
         {{"POST", "/admin/session"}}},
        {"the password \"admin\" answered by a redirect to /admin/",
         formPage(R"(action="/admin/move" method="post")"),
         "admin",
         {{"POST", "/admin/move"}, {"GET", "/admin/"}},
         "/admin/users?q=admin"},
    };
    serve("/blank", "<html><body>frame</body></html>");
    serve("/session", "<html>in</html>");
    serve("/admin/session", "<html>in</html>");
    serveRedirect("/admin/move", "/admin/");
    serve("/admin/", "<html>console</html>");
    serve("/admin/users", "<html>users</html>");
    serve("/img/abcdef.png", "png", "image/png");
    const QStringList before = windowIds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        late.clear();
        serve("/login", c.page);
        const int id = logOn("/login", c.password);
        const qsizetype since = server.requests().size();

        ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
        BrowserPage* page = road.LastPage();
        ASSERT_NE(page, nullptr);
        for (const Target& target : c.reached) {
            const LocalHttpServer::Request* request = waitForTarget(target.method, target.target, since);
            ASSERT_NE(request, nullptr) << target.method.constData() << " " << target.target.constData();
            if (target.method == "POST") {
                EXPECT_EQ(form(*request).queryItemValue("pw", QUrl::FullyDecoded), c.password);
            }
        }
        if (!c.browsed.isEmpty()) {
            ASSERT_TRUE(waitForPath(page, QUrl(QString::fromUtf8(c.reached.last().target)).path()));
            EXPECT_EQ(page->Navigate(url(QString::fromUtf8(c.browsed)), kLimitMs), NavigationOutcome::Loaded);
            EXPECT_TRUE(waitForTarget("GET", c.browsed, since)) << "the user's own page after the log-on";
        }
        EXPECT_EQ(page->RefusedAddresses(), 0);
        EXPECT_TRUE(told().isEmpty()) << lines(told()).join(" / ").toStdString();
        page->Close();
        closeWindowsBut(before);
    }
}

// Once the log-on's sending has ended the window is the user's: a search for a word that happens
// to be the password goes out, and nothing is told. Before that, while a log-on a script sends
// has not settled, the same search is stopped, and told as a request of the page.
TEST_F(LogonAddressGuardPagesTest, OnceTheLogOnHasEndedTheUserBrowsesOnInTheWindow)
{
    const QByteArray search = R"(<form id="find" action="/search" method="get"><input name="q">
<input type="submit" name="look" value="Search"></form>)";
    struct Case
    {
        const char* name;
        QByteArray page;
        QByteArray logon;   // the request that logs on
        QString searchedOn; // the path of the page the user searches on
        bool settles;       // the log-on's sending leads nowhere: the guard ends once it has settled
    };
    const Case cases[] = {
        {"a log-on posted by its form", formPage(R"(action="/session" method="post")"), "/session",
         "/session", false},
        {"a log-on a script sends",
         formPage(R"a(action="/session" method="post" onsubmit="event.preventDefault();
 fetch('/api/session', { method: 'POST', body: new URLSearchParams(new FormData(this)) })")a",
                  search),
         "/api/session", "/login", true},
    };
    serve("/session", "<html><body>in" + search + "</body></html>");
    serve("/api/session", "{}", "application/json");
    serve("/search", "<html>found</html>");
    const QString word = "admin";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        late.clear();
        serve("/login", c.page);
        const int id = logOn("/login", word);
        const qsizetype since = server.requests().size();

        ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
        BrowserPage* page = road.LastPage();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitForTarget("POST", c.logon, since));
        ASSERT_TRUE(waitForPath(page, c.searchedOn));
        const QByteArray searched = "/search?q=" + word.toUtf8() + "&look=Search";
        if (c.settles) {
            type(page, "q", word);
            press(page, "look");
            waitForRefusalsOrLeak(page, 1, word, since);
            EXPECT_EQ(page->RefusedAddresses(), 1) << "the guard holds until the sending has settled";
            EXPECT_EQ(lines(told()), lines({RefusedPageRequestNotice()}));
            for (qsizetype i = since; i < server.requests().size(); ++i)
                EXPECT_NE(server.requests()[i].target, searched);
            settle();
        }
        const int refused = page->RefusedAddresses();
        type(page, "q", word);
        press(page, "look");
        EXPECT_TRUE(waitForTarget("GET", searched, since)) << "the user's search goes out";
        EXPECT_EQ(page->RefusedAddresses(), refused);
        if (!c.settles) {
            EXPECT_TRUE(told().isEmpty()) << lines(told()).join(" / ").toStdString();
        }
        page->Close();
    }
}

// A service worker the profile keeps from an earlier visit passes every request of its pages on:
// the log-on page's form sent by GET, and its image, would go out through it, around the window's
// hold. While the guard holds, the window's requests pass the worker by and are refused.
TEST_F(LogonAddressGuardPagesTest, AServiceWorkerDoesNotCarryTheLogOnsRequestsAroundTheGuard)
{
    serve("/first", R"(<html><body><script>
navigator.serviceWorker.register('/worker.js').then(() => navigator.serviceWorker.ready)
    .then(() => { document.title = 'ready'; });
</script></body></html>)");
    serve("/worker.js", R"(
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (event) => event.respondWith(fetch(event.request)));
)",
          "text/javascript");
    serve("/login", formPage(R"a(action="/session" method="get"
 onsubmit="new Image().src = '/pixel?v=' + encodeURIComponent(this.pw.value)")a",
                             R"(<script>fetch('/controlled?by=' +
 (navigator.serviceWorker.controller ? 'worker' : 'none'));</script>)"));
    serve("/controlled", "ok");
    serve("/session", "<html>in</html>");

    // The earlier visit.
    BrowserPage* visit = BrowserAccess::Instance().OpenIEBrowser();
    ASSERT_NE(visit, nullptr);
    ASSERT_EQ(visit->Navigate(url("/first"), kLimitMs), NavigationOutcome::Loaded);
    QElapsedTimer since;
    since.start();
    while (visit->Title() != "ready" && since.elapsed() < kLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(visit->Title(), "ready") << "the worker took the site";
    visit->Close();

    const QString password = kPassword + "w";
    passwords << password;
    const int id = logOn("/login", password);
    ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
    BrowserPage* page = road.LastPage();
    ASSERT_NE(page, nullptr);
    const auto* controlled = waitFor("GET", "/controlled", kLimitMs);
    ASSERT_NE(controlled, nullptr);
    EXPECT_TRUE(controlled->target.endsWith("by=worker")) << "the worker serves the log-on page";
    waitForRefusalsOrLeak(page, 2, password);
    EXPECT_FALSE(anyAddressCarries(password)) << "the password reached the server in an address";
    EXPECT_EQ(page->RefusedAddresses(), 2);
    EXPECT_EQ(lines(told()), lines({RefusedAddressNotice(), RefusedPageRequestNotice()}));
}
