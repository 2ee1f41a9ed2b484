// The "List of Bookmarks" report of a data file of 10,000 realistic entries (416 pages): made into
// a PDF document (the entries read, laid out on pages and painted; the goal is under 2 s), searched
// in the preview once prepared (the goal is under 50 ms a search, and under 50 ms a step of the find
// box, the page it goes to drawn with the mark), and opened from its saved file with what the
// preview needs to find and outline it (the goal is under 1 s). A crafted report file that declares
// far more than it holds, or a page more crowded than its paper can show (on the paper or beyond
// it: nine million lines below it), a named pipe and a link to a device named as reports are
// refused in under 100 ms. The fullest page a report file may hold is drawn in under 100 ms.
#include "BenchCollection.h"
#include "support/CraftedReports.h"
#include "support/FakeDialogService.h"
#include "tools/reports/PageCapacity.h"
#include "tools/reports/ReportData.h"
#include "tools/reports/ReportExport.h"
#include "tools/reports/ReportFile.h"
#include "tools/reports/ReportOutline.h"
#include "tools/reports/ReportPreview.h"
#include "tools/reports/ReportTextIndex.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void BM_BookmarkListPdf(benchmark::State& state)
{
    const bench::Collection& collection = bench::collection(int(state.range(0)));
    EntryStore store;
    store.SetDataFile(collection.path);
    qint64 bytes = 0;
    int pages = 0;
    for (auto _ : state) {
        EntryReportData data(store);
        const PreparedReport report = BandEngine(QDateTime(QDate(2026, 12, 13), QTime(10, 11, 12)))
                                          .Prepare(BookmarkListTemplate(), data);
        const QByteArray pdf = ReportExport::PdfBytes(report);
        benchmark::DoNotOptimize(pdf.data());
        bytes = pdf.size();
        pages = int(report.pages.size());
    }
    state.counters["pages"] = pages;
    state.counters["pdf_bytes"] = double(bytes);
}

PreparedReport prepareBookmarkList(int entries)
{
    EntryStore store;
    store.SetDataFile(bench::collection(entries).path);
    EntryReportData data(store);
    return BandEngine(QDateTime(QDate(2026, 12, 13), QTime(10, 11, 12)))
        .Prepare(BookmarkListTemplate(), data);
}

// The preview of a report, shown, on a printer of the report's own paper.
class ShownPreview
{
public:
    explicit ShownPreview(const PreparedReport& report, ReportPreviewFiles files = {})
    {
        m_printer.setPageLayout(BandEngine::PageLayoutOf(report));
        m_preview =
            std::make_unique<ReportPreview>(report, &m_printer, std::move(files), std::nullopt, nullptr);
        m_preview->show();
        QApplication::processEvents();
    }
    ReportPreview& operator*() { return *m_preview; }
    ReportPreview* operator->() { return m_preview.get(); }

private:
    QPrinter m_printer;
    std::unique_ptr<ReportPreview> m_preview;
};

// One search of the preview's find box, case-insensitive: for the name of one entry near the end
// (range 1 = 0), or for a word that is nowhere (range 1 = 1), so every cell is looked at.
void BM_BookmarkListFind(benchmark::State& state)
{
    const PreparedReport report = prepareBookmarkList(int(state.range(0)));
    const ReportTextIndex index(report);
    const QString text =
        state.range(1) == 0 ? QStringLiteral("site NUMBER 9990 ") : QStringLiteral("zephyrus");
    for (auto _ : state) {
        ReportSearch search;
        search.Start(index, text, Qt::CaseInsensitive);
        const std::optional<int> hit = search.Step(true);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["cells"] = double(index.Spots().size());
    state.counters["hits"] = double(index.Find(text, Qt::CaseInsensitive).size());
}

// Opening the saved list: the file read and checked, its pages unpacked, and the find index and the
// outline made, as the preview does before it shows the pages.
void BM_BookmarkListOpenSaved(benchmark::State& state)
{
    const PreparedReport report = prepareBookmarkList(int(state.range(0)));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.qvkr"));
    if (ReportFile::Write(path, report, true).outcome != FileWriteOutcome::Written) {
        state.SkipWithError("the report could not be saved");
        return;
    }
    int pages = 0;
    for (auto _ : state) {
        const ReportReadResult read = ReportFile::Read(path);
        if (!read.report) {
            state.SkipWithError("the saved report could not be read");
            return;
        }
        const ReportTextIndex index(*read.report);
        const QStringList outline = ReportOutline::Captions(*read.report);
        benchmark::DoNotOptimize(index.Spots().data());
        pages = int(outline.size());
    }
    state.counters["pages"] = pages;
    state.counters["file_bytes"] = double(QFileInfo(path).size());
}

// One step of the preview's find box (F3) over the list shown: the next hit looked up, marked and
// gone to, and the events that follow handled, the page gone to drawn with the mark among them.
void BM_BookmarkListPreviewFindStep(benchmark::State& state)
{
    const PreparedReport report = prepareBookmarkList(int(state.range(0)));
    ShownPreview preview(report);
    QApplication::setActiveWindow(&*preview);
    preview->actFind->trigger();
    // In the names of entries 1000, 2000, ... 9000: nine hits, each on a page of its own.
    QTest::keyClicks(preview->edtFind, QStringLiteral("000 "));
    QApplication::processEvents();
    for (auto _ : state) {
        QTest::keyClick(preview->edtFind, Qt::Key_F3);
        QApplication::processEvents();
    }
    state.counters["pages"] = double(preview->PreviewWidget()->pageCount());
    state.counters["page_at_end"] = double(preview->PreviewWidget()->currentPage());
}

// A crafted report file, as small as it is made: 16,777,216 pages of no rows (range 0 = 0), one
// page of one row that declares 16,777,216 cells (range 0 = 1), one page of 60 lines down the
// paper of 150,000 letters each, far more text than it can show (range 0 = 2), or one page of
// 9,000,000 one-letter lines, nearly all of them below the paper (range 0 = 5).
QByteArray craftedReport(int kind)
{
    if (kind == 0)
        return testsupport::PageBombFile(16'777'216);
    testsupport::CraftedReportBody body;
    body.Count(1).Count(1).Number(0).Number(30);
    if (kind == 1)
        body.Count(16'777'216).Raw(QByteArray(qsizetype(16'777'216) * 4, '\0'));
    else if (kind == 5)
        body.Count(1).CellOfLines(4, 9'000'000, QStringLiteral("x"));
    else
        body.Count(1).CellOfLines(4, 60, QString(150'000, QChar('i')));
    return body.File();
}

// The crafted file of the kind (as craftedReport makes them), or in its place a named pipe no one
// writes into (kind = 3) or a link to /dev/zero (kind = 4). Nothing when it could not be made.
QString writeCraftedReport(const QTemporaryDir& folder, int kind)
{
    const QString path = folder.filePath(QStringLiteral("crafted.qvkr"));
    const QByteArray native = QFile::encodeName(path);
    if (kind == 3)
        return ::mkfifo(native.constData(), 0600) == 0 ? path : QString();
    if (kind == 4)
        return ::symlink("/dev/zero", native.constData()) == 0 ? path : QString();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(craftedReport(kind)) < 0)
        return QString();
    return path;
}

// Reading the crafted file: read, its hash checked, and refused with the reason.
void BM_CraftedReportRefused(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = writeCraftedReport(folder, int(state.range(0)));
    if (path.isEmpty()) {
        state.SkipWithError("the crafted file could not be made");
        return;
    }
    for (auto _ : state) {
        const ReportReadResult read = ReportFile::Read(path);
        if (read.report) {
            state.SkipWithError("the crafted report was accepted");
            return;
        }
        benchmark::DoNotOptimize(read.message.data());
    }
    state.counters["file_bytes"] = double(QFileInfo(path).size());
}

// The crafted file opened with the preview's Open: read beside the window and refused with a
// message (recorded here in place of the message box), the report shown kept.
void BM_CraftedReportRefusedInPreview(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = writeCraftedReport(folder, int(state.range(0)));
    if (path.isEmpty()) {
        state.SkipWithError("the crafted file could not be made");
        return;
    }
    const PreparedReport report = prepareBookmarkList(100);
    ReportPreviewFiles files;
    files.openFile = [&](QWidget*) { return path; };
    ShownPreview preview(report, files);
    testsupport::FakeDialogService messages;
    QWidget* openTool = preview->tbReport->widgetForAction(preview->actOpen);
    for (auto _ : state)
        QTest::mouseClick(openTool, Qt::LeftButton);
    if (messages.messages.size() != qsizetype(state.iterations()) || preview->Report().title != report.title)
        state.SkipWithError("the crafted report was not refused with a message");
}

// The text that fills a page, by script (range 1): Latin (0), the wide Arabic ligature U+FDFA alone
// (1), Arabic words (2), Devanagari words (3), Chinese (4) and emoji joined into families and flags
// (5). Each is longer than a cell's share of the page.
QString pageText(int script)
{
    switch (script) {
    case 1:
        return QString(80, QChar(0xFDFA));
    case 2:
        return QStringLiteral("بسم الله الرحمن الرحيم، مرحبا بكم في موقعنا. الحساب المصرفي عبر الإنترنت ");
    case 3:
        return QStringLiteral("नमस्ते दुनिया, यह ऑनलाइन बैंकिंग का पृष्ठ है। खाते में प्रवेश करें ");
    case 4:
        return QStringLiteral("欢迎访问我们的网上银行，请登录您的账户查看余额和最近的交易记录。");
    case 5:
        return QStringLiteral(
            "👨‍👩‍👧‍👦 🏴󠁧󠁢󠁳󠁣󠁴󠁿 👩🏽‍💻 🇩🇪 ❤️ "
            "👍🏿 ");
    default:
        return QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit. ");
    }
}

// The fullest page a report file may hold on A4, read from its file: as many lines on the paper as
// fit, each a cell of its own with its share of the characters that fit, spread over the paper
// (range 0 = 0); or lines down the whole paper, each as long as its share of those characters
// (range 0 = 1); the text of either is the script's of range 1. Range 0 = 2 is the first page of the
// list of 10,000 entries, for comparison.
PreparedReport fullestPage(int kind, int script)
{
    if (kind == 2) {
        PreparedReport report = prepareBookmarkList(10000);
        report.pages.resize(1);
        return report;
    }
    const PageCapacity capacity(QPageSize::A4, testsupport::CraftedReportBody::Margin);
    QString text = pageText(script);
    testsupport::CraftedReportBody body;
    if (kind == 0) {
        // A grid of cells over the paper: so many across, each row a line's height below the last.
        const qint64 cells = capacity.MostLines();
        const qsizetype share = capacity.MostCharacters() / cells;
        while (text.size() <= share)
            text += text;
        const int across = 100;
        body.Count(1).Count(1).Number(0).Number(1000).Count(quint32(cells));
        for (qint64 i = 0; i < cells; ++i) {
            const QString line = text.mid(i % (text.size() - share), share);
            body.Number(double(i % across) * 7)
                .Number(double(i / across % 70) * 15 - 40)
                .Number(7)
                .Number(15);
            body.Text(line).Count(1).Text(line);
        }
    } else {
        const int lines = 73;
        const qsizetype share = capacity.MostCharacters() / lines;
        const QString line = text.repeated(int(share / text.size()) + 1).left(share);
        body.Count(1).Count(1).Number(0).Number(1000).Count(1).CellOfLines(-40, lines, line);
    }
    QString why;
    std::optional<PreparedReport> report = ReportFile::FromBytes(body.File(), &why);
    if (!report)
        qFatal("the fullest page was refused: %s", qPrintable(why));
    return *report;
}

// The page drawn on a picture of the paper at the screen's 96 dots per inch, as a window shows it at
// 100 %.
void BM_FullestPageDrawn(benchmark::State& state)
{
    const PreparedReport report = fullestPage(int(state.range(0)), int(state.range(1)));
    const QPageLayout layout = BandEngine::PageLayoutOf(report);
    const QRect paper = layout.fullRectPixels(96);
    QImage picture(paper.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.translate(layout.paintRectPixels(96).topLeft());
        BandEngine::PaintPage(painter, report, 0, 96);
    }
    qint64 lines = 0;
    for (const PreparedBand& band : report.pages[0].bands)
        for (const PreparedCell& cell : band.cells)
            lines += cell.lines.size();
    state.counters["lines"] = double(lines);
}

// The page shown in the preview again: its pages made again (as a change of printer makes them) and
// the preview's view drawn.
void BM_FullestPageShownInPreview(benchmark::State& state)
{
    const PreparedReport report = fullestPage(int(state.range(0)), int(state.range(1)));
    ShownPreview preview(report);
    for (auto _ : state) {
        preview->PreviewWidget()->updatePreview();
        const QImage shown = preview->PreviewWidget()->grab().toImage();
        benchmark::DoNotOptimize(shown.constBits());
    }
}

// Each page of a report of 64 such pages shown in the preview in turn, as the user goes from one to
// the next: each is drawn for the first time since it was last shown 64 pages before, long after the
// preview let go of its shapes.
void BM_FullestPagesTurned(benchmark::State& state)
{
    PreparedReport report = fullestPage(int(state.range(0)), int(state.range(1)));
    report.pages = QVector<PreparedPage>(64, report.pages.first());
    ShownPreview preview(report);
    QPrintPreviewWidget* pages = preview->PreviewWidget();
    for (auto _ : state) {
        pages->setCurrentPage(pages->currentPage() % pages->pageCount() + 1);
        const QImage shown = pages->grab().toImage();
        benchmark::DoNotOptimize(shown.constBits());
    }
}

// The 416 pages of the list of 10,000 entries shown all at once, as the preview's "Show overview of
// all pages" shows them, and the view drawn again.
void BM_BookmarkListAllPagesShown(benchmark::State& state)
{
    const PreparedReport report = prepareBookmarkList(10000);
    ShownPreview preview(report);
    QPrintPreviewWidget* pages = preview->PreviewWidget();
    pages->setViewMode(QPrintPreviewWidget::AllPagesView);
    QApplication::processEvents();
    for (auto _ : state) {
        const QImage shown = pages->grab().toImage();
        benchmark::DoNotOptimize(shown.constBits());
    }
}

} // namespace

BENCHMARK(BM_CraftedReportRefused)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CraftedReportRefusedInPreview)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullestPageDrawn)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5}})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullestPageShownInPreview)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5}})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullestPagesTurned)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5}})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookmarkListAllPagesShown)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BookmarkListPreviewFindStep)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BookmarkListFind)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookmarkListOpenSaved)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BookmarkListPdf)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    // Text is measured and painted with the fonts of the desktop's font system.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
