// The start of the program on data files of 10,000 and 100,000 realistic entries: the main window
// made, shown, and its list of the file filled and painted. Beside it, its floor: a plain Qt window
// that reads, deciphers and parses the same file and lists the entries' names.
#include "BenchCollection.h"
#include "cipher/DataFileCipher.h"
#include "main/TQuillabyMain.h"
#include "main/TcsMainStyle.h"
#include "platform/LargePages.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QStringListModel>
#include <QTableView>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

void BM_StartUpToShownList(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("QUILLABY_HOME", home.path().toLocal8Bit());
    const bench::Collection& c = bench::collection(static_cast<int>(state.range(0)));
    c.restore();
    TcsMainStyle style;
    int rows = 0;
    for (auto _ : state) {
        TQuillabyMain window;
        window.Store().SetDataFile(c.path);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            state.SkipWithError("the window was not shown");
            return;
        }
        window.WMAfterShow();
        QApplication::processEvents();
        rows = window.findChild<QTableView*>(QStringLiteral("passgrid"))->model()->rowCount();
        state.PauseTiming();
        window.hide();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void BM_PlainWindowListingTheNames(benchmark::State& state)
{
    const bench::Collection& c = bench::collection(static_cast<int>(state.range(0)));
    int rows = 0;
    for (auto _ : state) {
        QTableView window;
        QStringListModel model;
        window.setModel(&model);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            state.SkipWithError("the window was not shown");
            return;
        }
        QFile f(c.path);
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
        rows = model.rowCount();
        state.PauseTiming();
        window.hide();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

} // namespace

BENCHMARK(BM_PlainWindowListingTheNames)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartUpToShownList)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainWindowListingTheNames)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_StartUpToShownList)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(4);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
