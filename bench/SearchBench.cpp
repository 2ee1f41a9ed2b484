// One key typed into the search box of the shown main window, on data files of 10,000 and 100,000
// realistic entries, through to the refilled and repainted entry grid. The keys go round "9",
// "99", "9", "": a narrowing, a widening and the whole list.
#include "BenchCollection.h"
#include "main/TQuillabyMain.h"
#include "main/TcsMainStyle.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

void BM_SearchKeyRelease(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("QUILLABY_HOME", home.path().toLocal8Bit());
    const bench::Collection& c = bench::collection(static_cast<int>(state.range(0)));
    c.restore();
    TcsMainStyle style;
    TQuillabyMain window;
    window.Store().SetDataFile(c.path);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    window.WMAfterShow();
    QApplication::processEvents();
    QLineEdit* box = window.findChild<QComboBox*>(QStringLiteral("edtSearch"))->lineEdit();
    box->setFocus();
    const Qt::Key keys[] = {Qt::Key_9, Qt::Key_9, Qt::Key_Backspace, Qt::Key_Backspace};
    int i = 0;
    for (auto _ : state) {
        QTest::keyClick(box, keys[i++ % 4]);
        QApplication::processEvents();
    }
    state.counters["rows_last"] = window.findChild<QTableView*>(QStringLiteral("passgrid"))->model()->rowCount();
}

} // namespace

BENCHMARK(BM_SearchKeyRelease)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_SearchKeyRelease)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(12);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
