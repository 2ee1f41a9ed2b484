// One log-on against a local page: from the command to the submitted request, beside the time the
// page itself takes to load in a fresh window. The difference is what the program adds. The entry
// is alone in its file, or the first of 10,000 realistic entries; the store has read the file
// before, as the program's store has when the list is shown.
#include "BenchCollection.h"
#include "Median.h"
#include "logon/BrowserAccess.h"
#include "logon/LogonFieldList.h"
#include "logon/LogonRoad.h"
#include "platform/browser/BrowserPage.h"
#include "platform/browser/CdpConnection.h"
#include "platform/browser/ChromiumBrowser.h"
#include "store/EntryStore.h"
#include "store/Settings.h"
#include "support/LocalHttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QByteArray kLoginPage = R"(<html><body><form action="/submit" method="post">
<input name="user"><input type="password" name="pw"><input type="submit" name="go" value="Sign in">
</form></body></html>)";

struct Fixture
{
    explicit Fixture(int entries)
    {
        qputenv("QUILLABY_HOME", home.path().toLocal8Bit());
        testsupport::LocalHttpServer::Response page;
        page.body = kLoginPage;
        page.contentType = "text/html";
        server.setResponse("/login", page);
        server.setResponse("/submit", 200, "ok");
        BrowserLaunchOptions options;
        options.headless = true;
        options.profileFolder = home.filePath("profile");
        BrowserAccess::Instance().SetLaunchOptions(options);
        caBlock block;
        InitBlock(block);
        block.website = server.url("/login").toString();
        LogonFieldList list;
        list.Append("user", "ann");
        list.Append("pw", "secret");
        block.pass = list.ToText();
        data = std::make_unique<bench::Collection>(entries, &block);
        store.SetDataFile(data->path);
        store.ReadXMLCount();
        id = data->firstId;
    }

    int posts() const
    {
        int n = 0;
        for (const auto& request : server.requests())
            n += request.method == "POST";
        return n;
    }

    QTemporaryDir home;
    testsupport::LocalHttpServer server;
    std::unique_ptr<bench::Collection> data;
    EntryStore store;
    MainSettings settings;
    int id = 0;
};

Fixture& fixture(int entries)
{
    static std::map<int, std::unique_ptr<Fixture>> made;
    std::unique_ptr<Fixture>& f = made[entries];
    if (!f)
        f = std::make_unique<Fixture>(entries);
    return *f;
}

// The page loaded alone in a fresh window, in milliseconds.
double loadPageAlone(Fixture& f)
{
    QElapsedTimer clock;
    clock.start();
    BrowserPage* page = BrowserAccess::Instance().OpenIEBrowser();
    page->Navigate(f.server.url("/login").toString(), 10000);
    const double ms = clock.nsecsElapsed() / 1e6;
    page->Close();
    return ms;
}

struct LogonTimes
{
    double sentMs = -1;     // the sent form has arrived
    double returnedMs = -1; // the command gave control back to the window
};

// From the command to the moment the window's event loop sees the sent form arrive, whether that
// is while the command still runs (recording the visit) or after it has returned.
LogonTimes logOn(Fixture& f, LogonRoad& road)
{
    LogonTimes times;
    const int before = f.posts();
    QElapsedTimer clock;
    qint64 sentNs = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (sentNs < 0 && f.posts() != before)
            sentNs = clock.nsecsElapsed();
    });
    watch.start(1);
    clock.start();
    road.Logon(f.id, true);
    times.returnedMs = clock.nsecsElapsed() / 1e6;
    while (sentNs < 0 && f.posts() == before && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (sentNs < 0 && f.posts() != before)
        sentNs = clock.nsecsElapsed();
    watch.stop();
    road.LastPage()->Close();
    if (sentNs >= 0)
        times.sentMs = sentNs / 1e6;
    return times;
}

// Each iteration loads the page alone and then logs on to it, so that the difference is taken
// between neighbours: this machine's speed drifts more over a run than the difference is large.
// The iteration time is the log-on's; page_ms and added_ms are medians, of 120 iterations: with 40
// the median added time moved by up to 15 ms from one run to the next.
void BM_LogonBesidePageLoad(benchmark::State& state)
{
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    LogonRoad road(f.store, f.settings);
    std::vector<double> pages;
    std::vector<double> added;
    std::vector<double> returned;
    for (auto _ : state) {
        const double pageMs = loadPageAlone(f);
        const LogonTimes logon = logOn(f, road);
        if (logon.sentMs < 0) {
            state.SkipWithError("the form was not sent");
            break;
        }
        state.SetIterationTime(logon.sentMs / 1e3);
        pages.push_back(pageMs);
        added.push_back(logon.sentMs - pageMs);
        returned.push_back(logon.returnedMs);
    }
    state.counters["page_ms"] = bench::median(pages);
    state.counters["added_ms"] = bench::median(added);
    state.counters["returned_ms"] = bench::median(returned);
}

// A client of the browser that does only what a log-on needs, on the program's own pipe: a new
// window, the page, a read of its fields, the values put in as a page's scripts see typing, and
// requestSubmit. With holdEveryRequest it also has the browser hold every request of the window
// until it lets it go, as an address guard that looks at every request must.
class BareClient
{
public:
    BareClient(CdpConnection& connection, bool holdEveryRequest)
        : m_connection(connection), m_hold(holdEveryRequest)
    {
        QObject::connect(&connection, &CdpConnection::eventReceived, &m_events,
                         [this](const QString& method, const QJsonObject& params, const QString& session) {
                             if (session != m_session)
                                 return;
                             if (method == QLatin1String("Page.lifecycleEvent") &&
                                 params.value("name").toString() == QLatin1String("load"))
                                 m_loaded.insert(params.value("loaderId").toString());
                             else if (method == QLatin1String("Fetch.requestPaused"))
                                 m_connection.Send("Fetch.continueRequest",
                                                   {{"requestId", params.value("requestId")}}, m_session);
                         });
    }

    // False when a step failed. The window stays open until Close, so that a request it still
    // holds can go out.
    bool LogOn(const QString& url, const QString& user, const QString& password)
    {
        const CdpReply created = m_connection.Call("Target.createTarget",
                                                   {{"url", "about:blank"}, {"newWindow", true}}, {}, 10000);
        m_target = created.result.value("targetId").toString();
        const CdpReply attached = m_connection.Call("Target.attachToTarget",
                                                    {{"targetId", m_target}, {"flatten", true}}, {}, 10000);
        m_session = attached.result.value("sessionId").toString();
        return created.ok && attached.ok && run(url, user, password);
    }

    // When the values began to go in, in the last LogOn.
    Clock::time_point FillStarted() const { return m_fillStarted; }

    void Close()
    {
        m_connection.Call("Target.closeTarget", {{"targetId", m_target}}, {}, 10000);
        m_session.clear();
        m_loaded.clear();
    }

private:
    bool run(const QString& url, const QString& user, const QString& password)
    {
        if (!call("Page.enable") || !call("Page.setLifecycleEventsEnabled", {{"enabled", true}}))
            return false;
        const CdpReply navigated = m_connection.Call("Page.navigate", {{"url", url}}, m_session, 10000);
        const QString loader = navigated.result.value("loaderId").toString();
        if (!navigated.ok || !m_connection.WaitUntil([&] { return m_loaded.contains(loader); }, 10000))
            return false;
        const CdpReply world = m_connection.Call(
            "Page.createIsolatedWorld",
            {{"frameId", navigated.result.value("frameId")}, {"worldName", "bare"}}, m_session, 10000);
        const int context = world.result.value("executionContextId").toInt();
        const CdpReply read = evaluate(context, R"(() => Array.from(document.forms, (f) =>
            Array.from(f.elements, (e) => ({name: e.name, type: e.type, value: e.value}))))",
                                       {});
        if (read.result.value("result").toObject().value("value").toArray().isEmpty())
            return false;
        if (m_hold &&
            !call("Fetch.enable",
                  {{"patterns", QJsonArray{QJsonObject{{"urlPattern", "*"}, {"requestStage", "Request"}}}}}))
            return false;
        m_fillStarted = Clock::now();
        const CdpReply sent = evaluate(context, R"((user, password) => {
            const form = document.forms[0];
            const type = (field, value) => {
                field.focus();
                Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, value);
                for (const kind of ['keydown', 'keypress', 'keyup'])
                    field.dispatchEvent(new KeyboardEvent(kind, {bubbles: true}));
                field.dispatchEvent(new Event('input', {bubbles: true}));
                field.dispatchEvent(new Event('change', {bubbles: true}));
            };
            type(form.elements.user, user);
            type(form.elements.pw, password);
            form.requestSubmit(form.elements.go);
            return true; })",
                                       {QJsonObject{{"value", user}}, QJsonObject{{"value", password}}});
        return sent.result.value("result").toObject().value("value").toBool();
    }

    bool call(const QString& method, const QJsonObject& params = {})
    {
        return m_connection.Call(method, params, m_session, 10000).ok;
    }

    CdpReply evaluate(int context, const char* function, const QJsonArray& arguments)
    {
        const CdpReply global = m_connection.Call(
            "Runtime.evaluate", {{"expression", "globalThis"}, {"contextId", context}}, m_session, 10000);
        return m_connection.Call("Runtime.callFunctionOn",
                                 {{"functionDeclaration", QString::fromLatin1(function)},
                                  {"objectId", global.result.value("result").toObject().value("objectId")},
                                  {"arguments", arguments},
                                  {"returnByValue", true}},
                                 m_session, 10000);
    }

    CdpConnection& m_connection;
    bool m_hold;
    QString m_target;
    QString m_session;
    QSet<QString> m_loaded;
    QObject m_events;
    Clock::time_point m_fillStarted;
};

// Runs fn, then the event loop until a form post arrives: the moment the event loop saw it, or
// nothing when none came.
template <typename Fn>
std::optional<Clock::time_point> postArrival(Fixture& f, Fn&& fn)
{
    const int before = f.posts();
    std::optional<Clock::time_point> sent;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!sent && f.posts() != before)
            sent = Clock::now();
    });
    watch.start(1);
    fn();
    QElapsedTimer clock;
    clock.start();
    while (!sent && f.posts() == before && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!sent && f.posts() != before)
        sent = Clock::now();
    return sent;
}

double msSince(Clock::time_point start, const std::optional<Clock::time_point>& end)
{
    return end ? std::chrono::duration<double, std::milli>(*end - start).count() : -1;
}

// From the start of fn to the moment the event loop sees a form post arrive; -1 when none did.
template <typename Fn>
double untilPosted(Fixture& f, Fn&& fn)
{
    const Clock::time_point start = Clock::now();
    return msSince(start, postArrival(f, std::forward<Fn>(fn)));
}

// The bare clients' browser: started as the program starts its own, but then told to let every
// new window start at once, as a client without any guard would leave it. The program's browser
// holds each new window until it has looked at its opener; that counts on the program's side.
// Its start window is closed, as the program's is after its first log-on, so that both browsers
// hold only the window being timed. With an idle window kept in the bare browser alone, each
// window the program's browser opened next answered about 100 ms later and the log-on came to
// 1.22 times the bare client; with no idle window on either side, or one on each, 1.00-1.07.
std::unique_ptr<ChromiumBrowser> s_bareBrowser;

bool closeEveryWindow(ChromiumBrowser& browser)
{
    for (const BrowserWindowInfo& window : browser.Windows()) {
        if (!browser.Connection()->Call("Target.closeTarget", {{"targetId", window.id}}, {}, 10000).ok)
            return false;
    }
    return true;
}

// The program's first log-on starts its browser; then the bare clients' browser is started.
// Nothing when that log-on's form was not sent or the bare browser did not start.
CdpConnection* bareBrowserAfterAFirstLogOn(Fixture& f, LogonRoad& road)
{
    if (untilPosted(f, [&] { road.Logon(f.id, true); }) < 0)
        return nullptr;
    road.LastPage()->Close();
    if (!s_bareBrowser) {
        auto browser = std::make_unique<ChromiumBrowser>();
        BrowserLaunchOptions options;
        options.headless = true;
        options.profileFolder = f.home.filePath("bare-profile");
        if (!browser->Launch(options)) {
            qWarning("The bare clients' browser did not start: %s", qPrintable(browser->ErrorString()));
            return nullptr;
        }
        const CdpReply released = browser->Connection()->Call(
            "Target.setAutoAttach",
            {{"autoAttach", false}, {"waitForDebuggerOnStart", false}, {"flatten", true}}, {}, 10000);
        if (!released.ok) {
            qWarning("The bare clients' browser holds its new windows: %s", qPrintable(released.error));
            return nullptr;
        }
        if (!closeEveryWindow(*browser)) {
            qWarning("The bare clients' browser did not close its start window.");
            return nullptr;
        }
        s_bareBrowser = std::move(browser);
    }
    return s_bareBrowser->Connection();
}

// The program's log-on and a bare client's, taken in turns on the same page, so that both see the
// same drift of this machine's speed. The iteration time is the program's; bare_ms
// and logon_ms are medians and ratio is theirs; round_ratio is the median of each round's own
// ratio, which a busy moment that falls on one side of a round moves less. Argument 0: the bare
// client holds no request; 1: it holds every request as a guard that checks each address would.
void BM_LogonBesideBareClient(benchmark::State& state)
{
    Fixture& f = fixture(1);
    LogonRoad road(f.store, f.settings);
    CdpConnection* connection = bareBrowserAfterAFirstLogOn(f, road);
    if (!connection) {
        state.SkipWithError("the program's form was not sent, or the bare browser did not start");
        return;
    }
    BareClient bare(*connection, state.range(0) != 0);
    const QString url = f.server.url("/login").toString();
    std::vector<double> bareTimes;
    std::vector<double> logonTimes;
    std::vector<double> ratios;
    for (auto _ : state) {
        bool sent = true;
        const double bareMs = untilPosted(f, [&] { sent = bare.LogOn(url, "ann", "secret"); });
        bare.Close();
        const double logonMs = untilPosted(f, [&] { road.Logon(f.id, true); });
        road.LastPage()->Close();
        if (!sent || bareMs < 0 || logonMs < 0) {
            state.SkipWithError("a form was not sent");
            break;
        }
        state.SetIterationTime(logonMs / 1e3);
        bareTimes.push_back(bareMs);
        logonTimes.push_back(logonMs);
        ratios.push_back(logonMs / bareMs);
    }
    state.counters["bare_ms"] = bench::median(bareTimes);
    state.counters["logon_ms"] = bench::median(logonTimes);
    state.counters["ratio"] = bench::median(logonTimes) / bench::median(bareTimes);
    state.counters["round_ratio"] = bench::median(ratios);
}

// From the moment the bare client's values begin to go in to the moment the event loop sees its
// form arrive; -1 when none did.
double fillToPosted(Fixture& f, BareClient& bare, const QString& url)
{
    bool filled = false;
    const std::optional<Clock::time_point> sent =
        postArrival(f, [&] { filled = bare.LogOn(url, "ann", "secret"); });
    bare.Close();
    return filled ? msSince(bare.FillStarted(), sent) : -1;
}

// What holding the requests costs the form that is sent: two bare clients in turns, one holding
// every request (asked for after the page has loaded, as the program asks) and one holding none,
// each timed from its fill to the form's arrival. held_ms and free_ms are medians.
void BM_SentFormHeldOrNot(benchmark::State& state)
{
    Fixture& f = fixture(1);
    LogonRoad road(f.store, f.settings);
    CdpConnection* connection = bareBrowserAfterAFirstLogOn(f, road);
    if (!connection) {
        state.SkipWithError("the program's form was not sent, or the bare browser did not start");
        return;
    }
    BareClient holding(*connection, true);
    BareClient free(*connection, false);
    const QString url = f.server.url("/login").toString();
    std::vector<double> heldTimes;
    std::vector<double> freeTimes;
    for (auto _ : state) {
        const double heldMs = fillToPosted(f, holding, url);
        const double freeMs = fillToPosted(f, free, url);
        if (heldMs < 0 || freeMs < 0) {
            state.SkipWithError("a form was not sent");
            break;
        }
        state.SetIterationTime(heldMs / 1e3);
        heldTimes.push_back(heldMs);
        freeTimes.push_back(freeMs);
    }
    state.counters["held_ms"] = bench::median(heldTimes);
    state.counters["free_ms"] = bench::median(freeTimes);
}

} // namespace

BENCHMARK(BM_LogonBesidePageLoad)
    ->Arg(1)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120);

BENCHMARK(BM_LogonBesideBareClient)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(80);

BENCHMARK(BM_SentFormHeldOrNot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(80);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    s_bareBrowser.reset();
    BrowserAccess::Instance().Shutdown();
    return 0;
}
