// The start of the program on data files of 10,000 and 100,000 realistic entries: the main window
// made, shown, and its list of the file filled and painted. Beside it, its floor: a plain Qt window
// that reads, deciphers and parses the same file and lists the entries' names.
#include "BenchCollection.h"
#include "Median.h"
#include "cipher/DataFileCipher.h"
#include "main/TQuillabyMain.h"
#include "main/TcsMainStyle.h"
#include "platform/LargePages.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QStringListModel>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One start of the program's main window on the file, until its list is filled and painted; the
// milliseconds it took and the rows it showed, or -1 ms when the window was not shown.
std::pair<double, int> startUpToShownList(const QString& path)
{
    const Clock::time_point start = Clock::now();
    TQuillabyMain window;
    window.Store().SetDataFile(path);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return {-1, 0};
    window.WMAfterShow();
    QApplication::processEvents();
    const int rows = window.findChild<QTableView*>(QStringLiteral("passgrid"))->model()->rowCount();
    const double ms = msSince(start);
    window.hide();
    return {ms, rows};
}

// The floor: a plain Qt window that reads, deciphers and parses the same file and lists the
// entries' names.
std::pair<double, int> plainWindowListingTheNames(const QString& path)
{
    const Clock::time_point start = Clock::now();
    QTableView window;
    QStringListModel model;
    window.setModel(&model);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return {-1, 0};
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    // Backed by large pages where the system has them, as any reader of a file this size is.
    QByteArray image = LargeByteArray(f.size());
    f.read(image.data(), image.size());
    auto* text = reinterpret_cast<std::uint8_t*>(image.data()) + DataFile::kHeaderLength;
    const std::size_t textSize = static_cast<std::size_t>(image.size() - DataFile::kHeaderLength);
    dec::DecryptDataInPlace(text, textSize, dec::kDefaultDataFileKeyPhrase);
    // The document's own parser: its conversion of the text to UTF-8 is faster than pugixml's.
    DataDocument document;
    document.Load(QByteArrayView(text, static_cast<qsizetype>(textSize)));
    QStringList names;
    const pugi::xml_node list = document.Root().child("linkslist");
    for (pugi::xml_node link = list.child("link"); link; link = link.next_sibling("link"))
        names.push_back(QString::fromUtf8(link.attribute("name").value()));
    model.setStringList(names);
    QApplication::processEvents();
    const double ms = msSince(start);
    window.hide();
    return {ms, model.rowCount()};
}

template <typename Start>
void timeStarts(benchmark::State& state, Start&& start)
{
    const bench::Collection& c = bench::collection(static_cast<int>(state.range(0)));
    c.restore();
    int rows = 0;
    for (auto _ : state) {
        const auto [ms, shown] = start(c.path);
        if (ms < 0) {
            state.SkipWithError("the window was not shown");
            return;
        }
        state.SetIterationTime(ms / 1e3);
        rows = shown;
    }
    state.counters["rows"] = rows;
}

void BM_StartUpToShownList(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("QUILLABY_HOME", home.path().toLocal8Bit());
    TcsMainStyle style;
    timeStarts(state, startUpToShownList);
}

void BM_PlainWindowListingTheNames(benchmark::State& state)
{
    timeStarts(state, plainWindowListingTheNames);
}

// The two in turns, so that a change in the machine's load falls on both alike: the iteration
// time is the program's; start_ms and floor_ms are medians, and ratio is theirs.
void BM_StartUpBesideItsFloor(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("QUILLABY_HOME", home.path().toLocal8Bit());
    TcsMainStyle style;
    const bench::Collection& c = bench::collection(static_cast<int>(state.range(0)));
    c.restore();
    std::vector<double> floorTimes;
    std::vector<double> startTimes;
    bool floorFirst = true;
    for (auto _ : state) {
        // Each goes first in every other round, so that neither always finds the other's pages.
        std::pair<double, int> floor;
        std::pair<double, int> start;
        if (floorFirst) {
            floor = plainWindowListingTheNames(c.path);
            start = startUpToShownList(c.path);
        } else {
            start = startUpToShownList(c.path);
            floor = plainWindowListingTheNames(c.path);
        }
        floorFirst = !floorFirst;
        if (floor.first < 0 || start.first < 0 || floor.second != start.second) {
            state.SkipWithError("a window was not shown, or the two listed different numbers of rows");
            return;
        }
        state.SetIterationTime(start.first / 1e3);
        floorTimes.push_back(floor.first);
        startTimes.push_back(start.first);
    }
    state.counters["floor_ms"] = bench::median(floorTimes);
    state.counters["start_ms"] = bench::median(startTimes);
    state.counters["ratio"] = bench::median(startTimes) / bench::median(floorTimes);
}

} // namespace

BENCHMARK(BM_PlainWindowListingTheNames)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_StartUpToShownList)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainWindowListingTheNames)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);
BENCHMARK(BM_StartUpToShownList)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_StartUpBesideItsFloor)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_StartUpBesideItsFloor)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
