// One capture of a local page at 800 x 600: from CapturePage to the file written, beside the time
// the page itself takes to load in the capture's browser. Each capture starts a headless browser
// of its own; the benchmarks split that start from what the capture adds to the page's load.
#include "capture/CaptureFiles.h"
#include "capture/CaptureLog.h"
#include "capture/ChromiumCaptureBrowser.h"
#include "capture/PageCaptureEngine.h"
#include "capture/PageCaptureInfo.h"
#include "capture/PageCaptureOptionsParser.h"
#include "support/LocalHttpServer.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

const QByteArray kPage =
    R"(<html><head><title>Bench Page</title></head><body style="margin:0;font:16px sans-serif">
<div style="position:fixed;left:0;top:0;width:50%;height:100%;background:#c33"></div>
<h1 style="position:relative">A page to capture</h1>)" +
    QByteArray(R"(<p style="position:relative">Some text of the page, repeated.</p>)").repeated(40) +
    "</body></html>";

struct Fixture
{
    Fixture()
    {
        qputenv("QUILLABY_HOME", home.path().toLocal8Bit());
        testsupport::LocalHttpServer::Response page;
        page.body = kPage;
        page.contentType = "text/html";
        server.setResponse("/page", page);
    }

    TPageCaptureInfo request() const
    {
        TPageCaptureInfo info;
        info.CapturePageURL = server.url("/page").toString();
        info.ImageFileName = home.filePath("bench.png");
        info.CaptureTimeoutSeconds = 20;
        return info;
    }

    QTemporaryDir home;
    testsupport::LocalHttpServer server;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

BrowserLaunchOptions launchOptions()
{
    BrowserLaunchOptions options;
    options.localAddressesOnly = true;
    return options;
}

bool waitForLoad(CaptureBrowser& browser)
{
    for (int slices = 0; slices < 200; ++slices) {
        if (browser.WaitForDocument(100) == DocumentWait::Done)
            return true;
    }
    return false;
}

// The page's own load in a capture browser that is already set up.
void BM_PageLoadInCaptureBrowser(benchmark::State& state)
{
    Fixture& f = fixture();
    const TPageCaptureInfo info = f.request();
    ChromiumCaptureBrowser browser(launchOptions());
    if (browser.SetUp(info).failedStep != CaptureSetupStep::None) {
        state.SkipWithError("no browser");
        return;
    }
    for (auto _ : state) {
        browser.Navigate(info.CapturePageURL);
        if (!waitForLoad(browser))
            state.SkipWithError("the page did not load");
    }
    browser.Release();
}

// The same load followed by what the capture does with the page: render, encode as PNG, save.
void BM_LoadRenderSaveInCaptureBrowser(benchmark::State& state)
{
    Fixture& f = fixture();
    const TPageCaptureInfo info = f.request();
    ChromiumCaptureBrowser browser(launchOptions());
    if (browser.SetUp(info).failedStep != CaptureSetupStep::None) {
        state.SkipWithError("no browser");
        return;
    }
    double renderMs = 0, encodeMs = 0, saveMs = 0;
    for (auto _ : state) {
        browser.Navigate(info.CapturePageURL);
        if (!waitForLoad(browser))
            state.SkipWithError("the page did not load");
        const auto loaded = std::chrono::steady_clock::now();
        const CaptureRender render = browser.Render();
        const auto rendered = std::chrono::steady_clock::now();
        const EncodedImage encoded = EncodeImage(render.image, ImageType::Png, 80, false);
        const auto encodedAt = std::chrono::steady_clock::now();
        if (!SaveImageFile(info.ImageFileName, encoded.stream, true, 0).ok)
            state.SkipWithError("not saved");
        const auto saved = std::chrono::steady_clock::now();
        renderMs += std::chrono::duration<double, std::milli>(rendered - loaded).count();
        encodeMs += std::chrono::duration<double, std::milli>(encodedAt - rendered).count();
        saveMs += std::chrono::duration<double, std::milli>(saved - encodedAt).count();
    }
    state.counters["render_ms"] = benchmark::Counter(renderMs, benchmark::Counter::kAvgIterations);
    state.counters["encode_ms"] = benchmark::Counter(encodeMs, benchmark::Counter::kAvgIterations);
    state.counters["save_ms"] = benchmark::Counter(saveMs, benchmark::Counter::kAvgIterations);
    browser.Release();
}

// The whole capture as the tool runs it: CapturePage until the file is written (the capture's
// success entry), which includes starting the capture's own browser; the browser's end and the
// removal of its profile follow after the file and are reported as a counter.
void BM_CapturePageToFileWritten(benchmark::State& state)
{
    Fixture& f = fixture();
    TPageCaptureOptionsParser parser(
        [] { return std::make_unique<ChromiumCaptureBrowser>(launchOptions()); });
    std::atomic<std::chrono::steady_clock::time_point::rep> written{0};
    parser.Log()->SetCallback([&](std::unique_ptr<TLogEntryInfo> entry) {
        if (entry->EntryType == LogEntryType::Success)
            written = std::chrono::steady_clock::now().time_since_epoch().count();
    });
    double untilReturn = 0;
    for (auto _ : state) {
        TPageCaptureInfo info = f.request();
        const auto start = std::chrono::steady_clock::now();
        parser.Engine()->CapturePage(info);
        const auto returned = std::chrono::steady_clock::now();
        if (info.Status != CaptureStatus::Captured) {
            state.SkipWithError("not captured");
            break;
        }
        const std::chrono::steady_clock::time_point fileWritten{
            std::chrono::steady_clock::duration(written.load())};
        state.SetIterationTime(std::chrono::duration<double>(fileWritten - start).count());
        untilReturn += std::chrono::duration<double, std::milli>(returned - start).count();
    }
    state.counters["until_return_ms"] = benchmark::Counter(untilReturn, benchmark::Counter::kAvgIterations);
}

// Starting and ending a capture browser alone.
void BM_CaptureBrowserStartAndEnd(benchmark::State& state)
{
    Fixture& f = fixture();
    const TPageCaptureInfo info = f.request();
    for (auto _ : state) {
        ChromiumCaptureBrowser browser(launchOptions());
        if (browser.SetUp(info).failedStep != CaptureSetupStep::None)
            state.SkipWithError("no browser");
        browser.Release();
    }
}

} // namespace

BENCHMARK(BM_PageLoadInCaptureBrowser)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_LoadRenderSaveInCaptureBrowser)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_CapturePageToFileWritten)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_CaptureBrowserStartAndEnd)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
