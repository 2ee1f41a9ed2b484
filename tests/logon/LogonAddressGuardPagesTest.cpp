// The log-on's guard against a stored password in an address, against pages that send it by
// every way a page has: requests of their own of every kind, and windows they open. Real headless
// Chromium on 127.0.0.1; each case asserts what reached the server and what the user was told.
#include "platform/browser/CdpConnection.h"
#include "support/LogonPagesFixture.h"

using namespace testsupport;

namespace {

const QString kPassword = QString::fromUtf8("p&ss w?rd/\u00e9+1");

class LogonAddressGuardPagesTest : public LogonPagesFixture
{
protected:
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

    // Until a request with exactly that target (path and query) has come since the index.
    bool waitForTarget(const QByteArray& target, qsizetype since)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            const QList<LocalHttpServer::Request>& requests = server.requests();
            for (qsizetype i = since; i < requests.size(); ++i) {
                if (requests[i].target == target)
                    return true;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        } while (timer.elapsed() < kLimitMs);
        return false;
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
};

} // namespace

TEST_F(LogonAddressGuardPagesTest, NoRequestOfThePageOrOfAWindowItOpensCarriesThePasswordOut)
{
    struct Case
    {
        const char* name;
        QByteArray page;
        QByteArray characterSet;
        // Sent first with a plain value, which must reach the server; empty when the page sends
        // the password only.
        QByteArray plain;
    };
    const QByteArray getForm = R"(<html><body><form action="/session" method="get"%1>
<input name="user"><input name="pw" type="password"><input type="submit" value="Go"></form></body></html>)";
    const Case cases[] = {
        {"a form that shows its answer in a new window",
         QByteArray(getForm).replace("%1", R"( target="_blank")"),
         "utf-8",
         {}},
        {"a link to a new window",
         sendingPage(R"(if (value === 'plain') return;
 const link = document.createElement('a'); link.href = '/opened?v=' + encodeURIComponent(value);
 link.target = '_blank'; document.body.append(link); link.click();)"),
         "utf-8",
         {}},
        {"window.open",
         sendingPage(R"(if (value !== 'plain') window.open('/opened?v=' + encodeURIComponent(value));)"),
         "utf-8",
         {}},
        // A window opened without a way back to its opener is still the log-on page's doing.
        {"window.open without an opener",
         sendingPage(R"(if (value !== 'plain')
 window.open('/opened?v=' + encodeURIComponent(value), '_blank', 'noopener');)"),
         "utf-8",
         {}},
        {"a link to a new window without an opener or referrer",
         sendingPage(R"(if (value === 'plain') return;
 const link = document.createElement('a'); link.href = '/opened?v=' + encodeURIComponent(value);
 link.target = '_blank'; link.rel = 'noopener noreferrer'; document.body.append(link); link.click();)"),
         "utf-8",
         {}},
        {"a window the page opened, sending on its own",
         sendingPage(R"(if (value === 'plain') window.open('/popup?v=plain');)"), "utf-8", "/popup?v=plain"},
        {"an image", sendingPage("new Image().src = '/pixel?v=' + value;"), "utf-8", "/pixel?v=plain"},
        {"a beacon", sendingPage("navigator.sendBeacon('/beacon?v=' + value);"), "utf-8", "/beacon?v=plain"},
        {"a WebSocket",
         sendingPage("try { new WebSocket('ws://' + location.host + '/socket?v=' + value); } catch (e) {}"),
         "utf-8", "/socket?v=plain"},
        {"a frame", sendingPage(R"(const frame = document.createElement('iframe');
 frame.src = '/framed?v=' + encodeURIComponent(value); document.body.append(frame);)"),
         "utf-8", "/framed?v=plain"},
        {"a style sheet",
         sendingPage(R"(const sheet = document.createElement('link'); sheet.rel = 'stylesheet';
 sheet.href = '/sheet?v=' + encodeURIComponent(value); document.head.append(sheet);)"),
         "utf-8", "/sheet?v=plain"},
        {"an event stream", sendingPage("new EventSource('/events?v=' + encodeURIComponent(value));"),
         "utf-8", "/events?v=plain"},
        // A page in a legacy character set writes "é" as one byte, in a form and in its scripts'
        // addresses alike.
        {"a form sent by GET from a windows-1252 page",
         QByteArray(getForm).replace("%1", ""),
         "windows-1252",
         {}},
        {"an image of a windows-1252 page", sendingPage("new Image().src = '/pixel?v=' + value;"),
         "windows-1252", "/pixel?v=plain"},
    };
    // The window a page opened reads the password from its opener and sends it with an image.
    serve("/popup", R"(<html><body><script>
new Image().src = '/pixel?v=' + encodeURIComponent(opener.document.forms[0].pw.value);
</script></body></html>)");
    const QStringList before = windowIds();
    // Each case has a password of its own, none a part of another, so that each case's leak is
    // told apart from the others'.
    QChar last = QLatin1Char('a');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString password = kPassword + last;
        last = QChar(last.unicode() + 1);
        passwords << password;
        dialogs.messages.clear();
        late.clear();
        serve("/login", c.page, "text/html; charset=" + c.characterSet);
        LogonFieldList list;
        list.Append("user", "ann");
        list.Append("pw", password);
        const int id = addEntry(url("/login"), list);
        const qsizetype since = server.requests().size();

        ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
        BrowserPage* page = road.LastPage();
        ASSERT_NE(page, nullptr);
        if (!c.plain.isEmpty()) {
            EXPECT_TRUE(waitForTarget(c.plain, since)) << "a request without the password goes out";
        }
        waitForRefusalsOrLeak(page, 1, password);
        EXPECT_FALSE(anyAddressCarries(password)) << "the password reached the server in an address";
        EXPECT_GE(page->RefusedAddresses(), 1);
        EXPECT_EQ(told(), QList<Notice>{RefusedAddressNotice()});
        page->Close();
        closeWindowsBut(before);
    }
}
