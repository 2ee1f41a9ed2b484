// The privacy cleaner's read of a Netscape history file of 10 MB: one value dictionary holding
// every address, time and host name, then one row per visited page that refers to them, as the
// browser writes the file.
#include "tools/privacy/MorkHistory.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString writeHistory(const QTemporaryDir& dir, int pages)
{
    QByteArray mork = "// <!-- <mdb:mork:z v=\"1.4\"/> -->\r\n< <(a=c)> // (f=iso-8859-1)\r\n"
                      "  (8A=Typed)(8B=LastPageVisited)(8C=ByteOrder)\r\n"
                      "  (80=ns:history:db:row:scope:history:all)\r\n"
                      "  (81=ns:history:db:table:kind:history)(82=URL)(83=Referrer)\r\n"
                      "  (84=LastVisitDate)(85=FirstVisitDate)(86=VisitCount)(87=Name)\r\n"
                      "  (88=Hostname)(89=Hidden)>\r\n\r\n<(80=LE)";
    // Each page gets three value ids in a row, from 0x100 up, for its address, time and host: page
    // 2, field 1 gives 0x100 + 6 + 1, written "107".
    const auto id = [](int page, int field) {
        return QByteArray::number(0x100 + 3 * page + field, 16).toUpper();
    };
    for (int page = 0; page < pages; ++page) {
        // Host names repeat every 977 pages, yet each page still gets its own value for its host.
        const QByteArray host = "site" + QByteArray::number(page % 977) + ".example.org";
        // Each address ends in a backslash-escaped ")", and each time is 1200000000000000 plus
        // page × 7919000.
        mork += "(" + id(page, 0) + "=http://" + host + "/path/to/page" + QByteArray::number(page) +
                ".html?q=\\)x)\r\n  (" + id(page, 1) + "=" +
                QByteArray::number(1200000000000000 + page * 7919000LL) + ")(" + id(page, 2) + "=" + host +
                ")\r\n";
    }
    // The value dictionary closes here, and table 1 opens in scope ^80 with kind ^81.
    mork += ">\r\n{1:^80 {(k^81:c)(s=9)[1(^8C=LE)]}\r\n";
    for (int page = 0; page < pages; ++page) {
        // Row ids start at hex 2. Each row refers to its page's values: the address for URL, one
        // time value for both LastVisitDate and FirstVisitDate, and the host.
        mork += "  [" + QByteArray::number(page + 2, 16).toUpper() + "(^82^" + id(page, 0) + ")(^84^" +
                id(page, 1) + ")(^85^" + id(page, 1) + ")(^88^" + id(page, 2) + ")";
        // Pages 0, 3, 6 and so on have no VisitCount; the others carry it inline, as page % 13.
        if (page % 3 != 0)
            mork += "(^86=" + QByteArray::number(page % 13) + ")";
        mork += "]\r\n";
    }
    mork += "}\r\n";
    const QString path = dir.filePath("history.dat");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(mork);
    return path;
}

void BM_ReadMorkHistoryOfTenMegabytes(benchmark::State& state)
{
    QTemporaryDir dir;
    // 60,000 pages make a file of about 10 MB.
    const int pages = 60000;
    const QString path = writeHistory(dir, pages);
    qsizetype rows = 0;
    for (auto _ : state) {
        const MorkHistory history = ReadMorkHistory(path, QStringLiteral("Netscape"));
        benchmark::DoNotOptimize(history.rows.constData());
        rows = history.rows.size();
    }
    // Only the last read's row count is checked; it must equal the pages written.
    if (rows != pages)
        state.SkipWithError("the history was not read whole");
    state.counters["file_MB"] = QFileInfo(path).size() / 1e6;
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ReadMorkHistoryOfTenMegabytes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
