// One key typed into the search box of the shown main window, on data files of 10,000 and 100,000
// realistic entries, through to the refilled and repainted entry grid. The keys go round "9",
// "99", "9", "": a narrowing, a widening and the whole list. The first key after the program
// changed an entry is measured beside a key on an unchanged file, its floor.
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

// The main window on the collection, shown with its list, and the search box holding the focus.
class ShownWindow
{
public:
    explicit ShownWindow(const bench::Collection& c)
    {
        qputenv("QUILLABY_HOME", m_home.path().toLocal8Bit());
        c.restore();
        m_window.Store().SetDataFile(c.path);
        m_window.show();
        m_shown = QTest::qWaitForWindowExposed(&m_window);
        m_window.WMAfterShow();
        QApplication::processEvents();
        m_box = m_window.findChild<QComboBox*>(QStringLiteral("edtSearch"))->lineEdit();
        m_box->setFocus();
    }

    bool Shown() const { return m_shown; }
    EntryStore& Store() { return m_window.Store(); }

    // The next of the keys "9", "9", backspace, backspace, with what it leads to.
    void TypeKey()
    {
        static const Qt::Key keys[] = {Qt::Key_9, Qt::Key_9, Qt::Key_Backspace, Qt::Key_Backspace};
        QTest::keyClick(m_box, keys[m_typed++ % 4]);
        QApplication::processEvents();
    }

    int RowsShown() const
    {
        return m_window.findChild<QTableView*>(QStringLiteral("passgrid"))->model()->rowCount();
    }

private:
    QTemporaryDir m_home;
    TcsMainStyle m_style;
    TQuillabyMain m_window;
    QLineEdit* m_box = nullptr;
    bool m_shown = false;
    int m_typed = 0;
};

void BM_SearchKeyRelease(benchmark::State& state)
{
    ShownWindow window(bench::collection(static_cast<int>(state.range(0))));
    if (!window.Shown()) {
        state.SkipWithError("the window was not shown");
        return;
    }
    for (auto _ : state)
        window.TypeKey();
    state.counters["rows_last"] = window.RowsShown();
}

// Before each key the program changes the file as the list's commands do: an entry renamed, an
// entry added, the added entry removed, in turn.
void BM_FirstSearchKeyAfterChange(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    ShownWindow window(bench::collection(entries));
    if (!window.Shown()) {
        state.SkipWithError("the window was not shown");
        return;
    }
    caBlock renamed;
    renamed.Read = 1;
    renamed.NodeIndex = bench::IdInTheMiddle(entries);
    window.Store().ReadWriteXMLBlock(renamed);
    renamed.Read = 0;
    int added = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        switch (round++ % 3) {
        case 0:
            renamed.name = QStringLiteral("Renamed site %1").arg(round);
            window.Store().ReadWriteXMLBlock(renamed);
            break;
        case 1: {
            caBlock block = bench::realisticEntry(90000 + round);
            window.Store().ReadWriteXMLBlock(block);
            added = block.id;
            break;
        }
        default: {
            caBlock block;
            block.Deleted = true;
            block.NodeIndex = added;
            window.Store().ReadWriteXMLBlock(block);
            break;
        }
        }
        state.ResumeTiming();
        window.TypeKey();
    }
    state.counters["rows_last"] = window.RowsShown();
}

} // namespace

BENCHMARK(BM_SearchKeyRelease)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_FirstSearchKeyAfterChange)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(24);
BENCHMARK(BM_SearchKeyRelease)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_FirstSearchKeyAfterChange)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(12);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
