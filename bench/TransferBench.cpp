// The bookmark import and the comma-separated export at the sizes users meet: 20,000 bookmarks
// into a data file of 1,000 entries, and 10,000 entries out to a file.
#include "BenchCollection.h"
#include "store/EntryStore.h"
#include "tools/transfer/BookmarkImport.h"
#include "tools/transfer/EntryExport.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A Netscape bookmark file as a browser writes it: folders of 100 links, every 20th link one the
// data file already has (the collection's entries are at www.example<n>.com).
QString writeBookmarkFile(const QTemporaryDir& dir, int links)
{
    QByteArray html =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
        "charset=UTF-8\">\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
    for (int i = 0; i < links; ++i) {
        if (i % 100 == 0)
            html += "    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000000\">Folder " +
                    QByteArray::number(i / 100) + " &amp; more</H3>\n    <DL><p>\n";
        const QByteArray address =
            i % 20 == 0
                ? "https://www.example" + QByteArray::number(i % 1000) + ".com/account/login?next=/home"
                : "https://site" + QByteArray::number(i) + ".example.org/page?a=1&amp;b=2";
        html += "        <DT><A HREF=\"" + address +
                "\" ADD_DATE=\"1700000000\" "
                "ICON=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQ\">Bookmark "
                "№" +
                QByteArray::number(i) + " &#8230; Новости</A>\n";
        if (i % 100 == 99)
            html += "    </DL><p>\n";
    }
    html += "</DL><p>\n";
    const QString path = dir.filePath("bookmarks.html");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(html);
    return path;
}

// From the click on "Import" to the data file saved: every row of the 20,000 marked.
void BM_ImportTwentyThousandBookmarks(benchmark::State& state)
{
    const bench::Collection& data = bench::collection(1000);
    QTemporaryDir dir;
    const QString bookmarks = writeBookmarkFile(dir, 20000);
    EntryStore store;
    store.SetDataFile(data.path);
    for (auto _ : state) {
        state.PauseTiming();
        data.restore();
        BookmarkRead read = BookmarkReader::ReadFirefoxFile(bookmarks);
        BookmarkImport::SelectAll(read.rows);
        state.ResumeTiming();
        const ImportResult result = BookmarkImport::Import(store, read.rows, ImportSource::Firefox);
        benchmark::DoNotOptimize(result.count);
    }
}
BENCHMARK(BM_ImportTwentyThousandBookmarks)->Unit(benchmark::kMillisecond);

// Reading the file and marking the rows that are entries already (the "Read" button).
void BM_ReadAndMarkTwentyThousandBookmarks(benchmark::State& state)
{
    const bench::Collection& data = bench::collection(1000);
    QTemporaryDir dir;
    const QString bookmarks = writeBookmarkFile(dir, 20000);
    data.restore();
    EntryStore store;
    store.SetDataFile(data.path);
    for (auto _ : state) {
        BookmarkRead read = BookmarkReader::ReadFirefoxFile(bookmarks);
        BookmarkImport::MarkExisting(read.rows, BookmarkImport::ExistingAddresses(store));
        benchmark::DoNotOptimize(read.rows.size());
    }
}
BENCHMARK(BM_ReadAndMarkTwentyThousandBookmarks)->Unit(benchmark::kMillisecond);

// The comma-separated export of 10,000 entries, from reading the data file to the file written.
void BM_ExportTenThousandEntriesToCsv(benchmark::State& state)
{
    const bench::Collection& data = bench::collection(10000);
    data.restore();
    QTemporaryDir dir;
    const QString target = dir.filePath("export.csv");
    for (auto _ : state) {
        // A store of its own each time, so that the file is deciphered and parsed every time.
        EntryStore store;
        store.SetDataFile(data.path);
        const QByteArray bytes = EntryExport::ExportBytes(store, ExportFormat::Csv);
        benchmark::DoNotOptimize(EntryExport::WriteExportFile(target, bytes, true).outcome);
    }
}
BENCHMARK(BM_ExportTenThousandEntriesToCsv)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
