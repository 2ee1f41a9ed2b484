// The entry store's operations on collections of 1,000, 10,000 and 100,000 realistic entries,
// beside the bare cost of deciphering and enciphering the same file. An append or an update is
// measured on a store that has worked on the file before, as the program's store has.
#include "BenchCollection.h"
#include "platform/AtomicFile.h"
#include "store/EntryLists.h"

#include <benchmark/benchmark.h>

namespace {

using bench::collection;
using bench::IdInTheMiddle;
using bench::realisticEntry;

void BM_BareDecipherAndEncipher(benchmark::State& state)
{
    const bench::Collection& c = collection(static_cast<int>(state.range(0)));
    DataFile file;
    for (auto _ : state) {
        QFile f(c.path);
        f.open(QIODevice::ReadOnly);
        const QByteArray plain = file.DecipherImage(f.readAll());
        benchmark::DoNotOptimize(file.EncipherImage(plain));
    }
    state.counters["file_MB"] = static_cast<double>(c.image.size()) / 1e6;
}

// The same with the enciphered image written whole, as safely as every save writes it (to a file
// beside the target, flushed to the disk, renamed over it): the floor of any change that must
// survive a crash, were nothing of the work overlapped.
void BM_BareDecipherEncipherAndSyncedWrite(benchmark::State& state)
{
    const bench::Collection& c = collection(static_cast<int>(state.range(0)));
    c.restore();
    DataFile file;
    for (auto _ : state) {
        QFile f(c.path);
        f.open(QIODevice::ReadOnly);
        const QByteArray plain = file.DecipherImage(f.readAll());
        f.close();
        if (!ReplaceFileAtomically(c.path, file.EncipherImage(plain), nullptr)) {
            state.SkipWithError("the image could not be written");
            return;
        }
    }
}

// A store that has read the file before, as the program's store has when the list is shown.
void openStore(EntryStore& store, const bench::Collection& c)
{
    c.restore();
    store.SetDataFile(c.path);
    benchmark::DoNotOptimize(store.ReadXMLCount());
}

void BM_ReadById(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    const bench::Collection& c = collection(entries);
    EntryStore store;
    openStore(store, c);
    for (auto _ : state) {
        caBlock block;
        block.Read = 1;
        block.NodeIndex = IdInTheMiddle(entries);
        benchmark::DoNotOptimize(store.ReadWriteXMLBlock(block));
    }
}

void BM_Append(benchmark::State& state)
{
    const bench::Collection& c = collection(static_cast<int>(state.range(0)));
    EntryStore store;
    openStore(store, c);
    int appended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Back to the collection's size now and then: a thousand appends would double it.
        if (++appended % 10 == 0)
            openStore(store, c);
        caBlock block = realisticEntry(99999);
        state.ResumeTiming();
        store.ReadWriteXMLBlock(block);
    }
}

void BM_Update(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    const bench::Collection& c = collection(entries);
    EntryStore store;
    openStore(store, c);
    caBlock block;
    block.Read = 1;
    block.NodeIndex = IdInTheMiddle(entries);
    store.ReadWriteXMLBlock(block);
    block.Read = 0;
    int round = 0;
    for (auto _ : state) {
        block.name = QStringLiteral("changed %1").arg(++round);
        store.ReadWriteXMLBlock(block);
    }
}

void BM_ReadXMLList(benchmark::State& state)
{
    const bench::Collection& c = collection(static_cast<int>(state.range(0)));
    EntryStore store;
    openStore(store, c);
    EntryLists lists(store);
    // The list as shown once: each key of the search box fills it again.
    lists.ReadXMLList(true);
    for (auto _ : state) {
        lists.ReadXMLList(true);
        benchmark::DoNotOptimize(lists.Rows().size());
    }
}

} // namespace

// A run at 100,000 entries takes seconds per iteration; a few give a stable median.
#define SIZES ->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)
#define LARGE                                                                                                \
    ->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly()
BENCHMARK(BM_BareDecipherAndEncipher) SIZES;
BENCHMARK(BM_BareDecipherAndEncipher) LARGE;
BENCHMARK(BM_BareDecipherEncipherAndSyncedWrite) SIZES;
BENCHMARK(BM_ReadById) SIZES;
BENCHMARK(BM_ReadById) LARGE;
BENCHMARK(BM_Append) SIZES;
BENCHMARK(BM_Append) LARGE;
BENCHMARK(BM_Update) SIZES;
BENCHMARK(BM_Update) LARGE;
BENCHMARK(BM_ReadXMLList) SIZES;
BENCHMARK(BM_ReadXMLList) LARGE;

BENCHMARK_MAIN();
