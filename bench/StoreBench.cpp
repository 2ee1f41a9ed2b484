// The entry store's operations on collections of 1,000 and 10,000 realistic entries, beside the
// bare cost of deciphering and enciphering the same file.
#include "platform/Windows1252.h"
#include "store/DataDocument.h"
#include "store/DataFile.h"
#include "store/EntryLists.h"
#include "store/EntryStore.h"
#include "store/ValueConversions.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QByteArray noteOfAbout1K(int seed)
{
    QByteArray rtf("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\pard\\plain\\f0\\fs20 ");
    while (rtf.size() < 1000)
        rtf += "Notes about account " + QByteArray::number(seed) +
               ": caf\xE9, r\xE9sum\xE9, \\'e9t\\'e9. \\par ";
    return rtf + "}";
}

caBlock realisticEntry(int i)
{
    caBlock block;
    InitBlock(block, QDate(2026, 12, 12));
    block.New = true;
    block.name = QStringLiteral("Site number %1 — Online Banking").arg(i);
    block.website = QStringLiteral("https://www.example%1.com/account/login?next=/home").arg(i);
    block.websiteF = QStringLiteral("https://www.example%1.com/").arg(i);
    block.pass = QStringLiteral("username=user%1@example.com|password=Xy7#pQ2!vL9$%1|remember=on|").arg(i);
    block.keywords = QStringLiteral("Bank, Finance, Group%1").arg(i % 20);
    block.comment = noteOfAbout1K(i);
    block.hint = QStringLiteral("Notes about account %1").arg(i);
    block.Browser = QStringLiteral("IE");
    block.Window = QStringLiteral("NORMAL");
    block.Count = i;
    block.dtLastV = QDateTime(QDate(2026, 11, 1), QTime(10, 11, 12));
    return block;
}

// A collection written once per size; each benchmark starts from its bytes.
struct Collection
{
    explicit Collection(int entries)
    {
        path = dir.filePath("bench.qvkx");
        EntryStore store;
        store.SetDataFile(path);
        caBlock first = realisticEntry(0);
        store.ReadWriteXMLBlock(first);
        // Fill the rest in one document, so that building the fixture stays linear.
        DataDocument document;
        DataFile file;
        file.SetPath(path);
        file.Read(document);
        pugi::xml_node list = DataDocument::FindChild(document.Root(), "linkslist");
        const pugi::xml_node templateLink = list.first_child();
        for (int i = 1; i < entries; ++i) {
            pugi::xml_node link = list.append_copy(templateLink);
            const caBlock block = realisticEntry(i);
            DataDocument::SetAttribute(link, "id", QString::number(2 * i + 1));
            DataDocument::SetAttribute(link, "name", block.name);
            DataDocument::SetAttribute(link, "website", block.website);
            DataDocument::SetAttribute(link, "pass", block.pass);
            DataDocument::SetAttribute(link, "keywords", block.keywords);
            DataDocument::SetAttribute(link, "comment", Windows1252ToText(block.comment));
        }
        DataDocument::SetChildText(DataDocument::FindChild(document.Root(), "autonumber"), "number",
                                   QString::number(2 * entries + 1));
        file.Write(document);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        image = f.readAll();
    }

    void restore() const
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(image);
    }

    QTemporaryDir dir;
    QString path;
    QByteArray image;
};

const Collection& collection(int entries)
{
    if (entries == 1000) {
        static const Collection small(1000);
        return small;
    }
    static const Collection large(10000);
    return large;
}

void BM_BareDecipherAndEncipher(benchmark::State& state)
{
    const Collection& c = collection(static_cast<int>(state.range(0)));
    DataFile file;
    for (auto _ : state) {
        QFile f(c.path);
        f.open(QIODevice::ReadOnly);
        const QByteArray plain = file.DecipherImage(f.readAll());
        benchmark::DoNotOptimize(file.EncipherImage(plain));
    }
    state.counters["file_MB"] = static_cast<double>(c.image.size()) / 1e6;
}

void BM_ReadById(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    const Collection& c = collection(entries);
    c.restore();
    EntryStore store;
    store.SetDataFile(c.path);
    for (auto _ : state) {
        caBlock block;
        block.Read = 1;
        block.NodeIndex = entries + 1; // an id in the middle of the file (ids are odd)
        benchmark::DoNotOptimize(store.ReadWriteXMLBlock(block));
    }
}

void BM_Append(benchmark::State& state)
{
    const Collection& c = collection(static_cast<int>(state.range(0)));
    EntryStore store;
    store.SetDataFile(c.path);
    for (auto _ : state) {
        state.PauseTiming();
        c.restore();
        caBlock block = realisticEntry(99999);
        state.ResumeTiming();
        store.ReadWriteXMLBlock(block);
    }
}

void BM_Update(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    const Collection& c = collection(entries);
    EntryStore store;
    store.SetDataFile(c.path);
    for (auto _ : state) {
        state.PauseTiming();
        c.restore();
        caBlock block;
        block.Read = 1;
        block.NodeIndex = entries + 1;
        store.ReadWriteXMLBlock(block);
        block.Read = 0;
        block.name = QStringLiteral("changed");
        state.ResumeTiming();
        store.ReadWriteXMLBlock(block);
    }
}

void BM_ReadXMLList(benchmark::State& state)
{
    const Collection& c = collection(static_cast<int>(state.range(0)));
    c.restore();
    EntryStore store;
    store.SetDataFile(c.path);
    EntryLists lists(store);
    for (auto _ : state) {
        lists.ReadXMLList(true);
        benchmark::DoNotOptimize(lists.Rows().size());
    }
}

} // namespace

BENCHMARK(BM_BareDecipherAndEncipher)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadById)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Append)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Update)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXMLList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
