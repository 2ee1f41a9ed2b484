// One log-on against a local page: from the command to the submitted request, beside the time the
// page itself takes to load in a fresh window. The difference is what the program adds.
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
#include <benchmark/benchmark.h>

namespace {

const QByteArray kLoginPage = R"(<html><body><form action="/submit" method="post">
<input name="user"><input type="password" name="pw"><input type="submit" name="go" value="Sign in">
</form></body></html>)";

struct Fixture
{
    Fixture()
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
        store.SetDataFile(home.filePath("bench.qvkx"));
        caBlock block;
        InitBlock(block);
        block.New = true;
        block.website = server.url("/login").toString();
        LogonFieldList list;
        list.Append("user", "ann");
        list.Append("pw", "secret");
        block.pass = list.ToText();
        store.ReadWriteXMLBlock(block);
        id = block.id;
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
    EntryStore store;
    MainSettings settings;
    int id = 0;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_PageLoadAlone(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        BrowserPage* page = BrowserAccess::Instance().OpenIEBrowser();
        page->Navigate(f.server.url("/login").toString(), 10000);
        state.PauseTiming();
        page->Close();
        state.ResumeTiming();
    }
}

void BM_LogonToSubmittedRequest(benchmark::State& state)
{
    Fixture& f = fixture();
    LogonRoad road(f.store, f.settings);
    for (auto _ : state) {
        const int before = f.posts();
        road.Logon(f.id, true);
        QElapsedTimer wait;
        wait.start();
        while (f.posts() == before && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.PauseTiming();
        road.LastPage()->Close();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_PageLoadAlone)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LogonToSubmittedRequest)->Unit(benchmark::kMillisecond)->Iterations(20);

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
