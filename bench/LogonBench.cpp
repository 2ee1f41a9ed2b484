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
#include <benchmark/benchmark.h>
#include <map>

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

void BM_PageLoadAlone(benchmark::State& state)
{
    Fixture& f = fixture(1);
    for (auto _ : state) {
        BrowserPage* page = BrowserAccess::Instance().OpenIEBrowser();
        page->Navigate(f.server.url("/login").toString(), 10000);
        state.PauseTiming();
        page->Close();
        state.ResumeTiming();
    }
}

// The time is from the command to the moment the window's event loop sees the sent form arrive,
// whether that is while the command still runs (recording the visit) or after it has returned.
void BM_LogonToSubmittedRequest(benchmark::State& state)
{
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    LogonRoad road(f.store, f.settings);
    double returnedMs = 0;
    for (auto _ : state) {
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
        returnedMs += clock.nsecsElapsed() / 1e6;
        while (sentNs < 0 && f.posts() == before && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (sentNs < 0)
            sentNs = clock.nsecsElapsed();
        watch.stop();
        if (f.posts() == before)
            state.SkipWithError("the form was not sent");
        state.SetIterationTime(sentNs / 1e9);
        road.LastPage()->Close();
    }
    // When the command gave control back to the window, on average.
    state.counters["returned_ms"] = returnedMs / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(BM_PageLoadAlone)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LogonToSubmittedRequest)
    ->Arg(1)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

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
