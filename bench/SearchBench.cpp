// One key release in the search box of the main window, on a 10,000-entry data file, through to
// the refilled entry grid.
#include "main/TQuillabyMain.h"
#include "main/TcsMainStyle.h"
#include "store/EntryStore.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString makeCollection(const QTemporaryDir& dir, int entries)
{
    const QString path = dir.filePath("search.qvkx");
    EntryStore store;
    store.SetDataFile(path);
    DataDocument document;
    pugi::xml_node root = document.Root();
    pugi::xml_node list = root.append_child("linkslist");
    const QByteArray note(1000, 'n');
    for (int i = 0; i < entries; ++i) {
        pugi::xml_node link = list.append_child("link");
        DataDocument::SetAttribute(link, "id", QString::number(2 * i + 1));
        DataDocument::SetAttribute(link, "name", QStringLiteral("Site number %1 Online Banking").arg(i));
        DataDocument::SetAttribute(link, "website", QStringLiteral("https://www.example%1.com/login").arg(i));
        DataDocument::SetAttribute(link, "pass",
                                   QStringLiteral("username=user%1|password=Xy7#pQ2!vL9|").arg(i));
        DataDocument::SetAttribute(link, "keywords", QStringLiteral("Bank, Group%1").arg(i % 20));
        DataDocument::SetAttribute(link, "comment", QString::fromLatin1(note));
        DataDocument::SetAttribute(link, "hint", QStringLiteral("Notes about account %1").arg(i));
    }
    store.SaveDocument(document);
    return path;
}

void BM_SearchKeyRelease(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("QUILLABY_HOME", home.path().toLocal8Bit());
    const QString path = makeCollection(home, static_cast<int>(state.range(0)));
    TcsMainStyle style;
    TQuillabyMain window;
    window.Store().SetDataFile(path);
    window.WMAfterShow();
    const QString searches[] = {QStringLiteral("9"), QStringLiteral("99"), QStringLiteral("")};
    int i = 0;
    for (auto _ : state) {
        window.edtSearch->setEditText(searches[i++ % 3]);
        window.edtSearchKeyUp();
        benchmark::DoNotOptimize(window.passgridModel);
    }
}

} // namespace

BENCHMARK(BM_SearchKeyRelease)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
