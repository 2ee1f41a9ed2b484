// One log-on against a local page: from the command to the submitted request, beside the time the
// page itself takes to load in a fresh window. The difference is what the program adds. The entry
// is alone in its file, or the first of 10,000 realistic entries; the store has read the file
// before, as the program's store has when the list is shown.
#include "BenchCollection.h"
#include "logon/BrowserAccess.h"
#include "logon/LogonFieldList.h"
#include "logon/LogonRoad.h"
#include "platform/browser/BrowserPage.h"
#include "store/EntryStore.h"
#include "store/Settings.h"
#include "support/LocalHttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <vector>

namespace {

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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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
    state.counters["page_ms"] = median(pages);
    state.counters["added_ms"] = median(added);
    state.counters["returned_ms"] = median(returned);
}

} // namespace

BENCHMARK(BM_LogonBesidePageLoad)
    ->Arg(1)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BrowserAccess::Instance().Shutdown();
    return 0;
}
