// The "List of Bookmarks" report of a data file of 10,000 realistic entries made into a PDF
// document: the entries read, laid out on pages and painted (the goal is under 2 s).
#include "BenchCollection.h"
#include "tools/reports/ReportData.h"
#include "tools/reports/ReportExport.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

void BM_BookmarkListPdf(benchmark::State& state)
{
    const bench::Collection& collection = bench::collection(int(state.range(0)));
    EntryStore store;
    store.SetDataFile(collection.path);
    qint64 bytes = 0;
    int pages = 0;
    for (auto _ : state) {
        EntryReportData data(store);
        const PreparedReport report = BandEngine(QDateTime(QDate(2026, 12, 13), QTime(10, 11, 12)))
                                          .Prepare(BookmarkListTemplate(), data);
        const QByteArray pdf = ReportExport::PdfBytes(report);
        benchmark::DoNotOptimize(pdf.data());
        bytes = pdf.size();
        pages = int(report.pages.size());
    }
    state.counters["pages"] = pages;
    state.counters["pdf_bytes"] = double(bytes);
}

} // namespace

BENCHMARK(BM_BookmarkListPdf)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    // Text is measured and painted with the fonts of the desktop's font system.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
