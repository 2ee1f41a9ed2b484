// Reading notes with many format runs in one paragraph: the cost must grow in step with the
// number of runs (updating the whole document after every run once took minutes at 100,000).
#include "platform/RtfReader.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

void ReadManyFormatRuns(benchmark::State& state)
{
    QByteArray rtf = "{\\rtf1 ";
    for (int64_t i = 0; i < state.range(0); ++i)
        rtf += "\\b a\\b0 b";
    rtf += "}";
    for (auto _ : state) {
        QTextDocument document;
        benchmark::DoNotOptimize(RtfReader::Read(rtf, document));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ReadManyFormatRuns)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    // Text documents measure their fonts through the GUI part of Qt.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
