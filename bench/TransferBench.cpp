// The bookmark import and the comma-separated export at the sizes users meet: 20,000 bookmarks
// into a data file of 1,000 entries, a Favorites folder of 5,000 shortcut files, and 10,000
// entries out to a file.
#include "BenchCollection.h"
#include "store/EntryStore.h"
#include "tools/transfer/BookmarkImport.h"
#include "tools/transfer/EntryExport.h"

#include <QDir>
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

// A Favorites folder as the browser keeps it: 50 subfolders of 100 shortcut files each, every file
// with the property sections the browser writes around its address.
QString writeFavorites(const QTemporaryDir& dir, int files)
{
    const QString root = dir.filePath("Favorites");
    for (int i = 0; i < files; ++i) {
        const QString folder = root + QStringLiteral("/Folder %1").arg(i / 100);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        const QByteArray address =
            "https://site" + QByteArray::number(i) + ".example.org/start?from=favorites";
        QFile file(folder + QStringLiteral("/Bookmark %1.url").arg(i));
        file.open(QIODevice::WriteOnly);
        file.write("[DEFAULT]\r\nBASEURL=" + address + "\r\n[InternetShortcut]\r\nURL=" + address +
                   "\r\nIDList=\r\nIconFile=https://site" + QByteArray::number(i) +
                   ".example.org/favicon.ico\r\nIconIndex=1\r\n[{000214A0-0000-0000-C000-000000000046}]\r\n"
                   "Prop3=19,2\r\n");
    }
    return root;
}

// The "Read" of the Favorites page: every shortcut file below the folder read into the grid's rows,
// and the rows that are entries already marked.
void BM_ReadFavoritesOfFiveThousandShortcuts(benchmark::State& state)
{
    const bench::Collection& data = bench::collection(1000);
    data.restore();
    EntryStore store;
    store.SetDataFile(data.path);
    QTemporaryDir dir;
    const QString favorites = writeFavorites(dir, 5000);
    qsizetype rows = 0;
    for (auto _ : state) {
        BookmarkRead read = BookmarkReader::LoadDataToGrid(favorites);
        BookmarkImport::MarkExisting(read.rows, BookmarkImport::ExistingAddresses(store));
        benchmark::DoNotOptimize(read.rows.constData());
        rows = read.rows.size();
    }
    if (rows != 5000)
        state.SkipWithError(("not every shortcut was read: " + std::to_string(rows)).c_str());
}
BENCHMARK(BM_ReadFavoritesOfFiveThousandShortcuts)->Unit(benchmark::kMillisecond);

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
