// The checking tools' runs over many entries, each on a file of its own: the dead-link check of
// 500 entries against a local server where one in twenty requests hangs past the time limit (the
// checks overlap, so the run should take about one time limit, not twenty-five), and the ping of
// 1,000 entries whose host is the loopback address.
#include "app/Session.h"
#include "support/LocalHttpServer.h"
#include "support/LoopbackPing.h"
#include "tools/deadlinks/DeadLinkRun.h"
#include "tools/ping/PingRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct SessionFile
{
    // A file of count entries; every hangEvery-th one (from the first) gets the hanging address.
    SessionFile(int count, const QString& address, const QString& hangAddress = {}, int hangEvery = 0)
    {
        qputenv("QUILLABY_HOME", home.path().toLocal8Bit());
        session.CreateFile(home.filePath("bench.qvd"), QStringLiteral("Secret1"));
        QVector<caBlock> blocks;
        for (int i = 0; i < count; ++i) {
            caBlock block;
            InitBlock(block);
            block.name = QStringLiteral("Entry %1").arg(i);
            block.website = hangEvery > 0 && i % hangEvery == 0 ? hangAddress : address;
            blocks << block;
        }
        session.Store().AppendXMLBlocks(blocks);
    }

    QTemporaryDir home;
    Session session;
};

void DeadLinkRunWithHangs(benchmark::State& state)
{
    const int timeLimitMs = int(state.range(0));
    testsupport::LocalHttpServer server;
    server.setResponse(QStringLiteral("/ok"), 200, "fine");
    testsupport::LocalHttpServer::Response hang;
    hang.held = true;
    server.setResponse(QStringLiteral("/hang"), hang);
    SessionFile file(500, server.url("/ok").toString(), server.url("/hang").toString(), 20);

    int dead = 0;
    for (auto _ : state) {
        DeadLinkRun run(file.session, {}, timeLimitMs);
        QSignalSpy finished(&run, &DeadLinkRun::Finished);
        run.Start();
        finished.wait(10 * timeLimitMs + 60000);
        dead = run.DeadCount();
        state.PauseTiming();
        server.release();
        state.ResumeTiming();
    }
    state.counters["dead"] = dead;
    state.counters["time_limit_s"] = timeLimitMs / 1000.0;
}
BENCHMARK(DeadLinkRunWithHangs)
    ->Arg(20000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

void PingRunOnLoopback(benchmark::State& state)
{
    SessionFile file(1000, QStringLiteral("http://") + testsupport::LoopbackWebName + QStringLiteral("/"));
    int answered = 0;
    for (auto _ : state) {
        PingRun run(file.session, &testsupport::LoopbackEcho);
        answered = 0;
        QObject::connect(&run, &PingRun::EntryPinged, [&](int, const QString& text) {
            if (text != PingRun::NoAnswerText)
                ++answered;
        });
        QSignalSpy finished(&run, &PingRun::Finished);
        run.Start();
        finished.wait(600000);
    }
    state.counters["answered"] = answered;
}
BENCHMARK(PingRunOnLoopback)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
