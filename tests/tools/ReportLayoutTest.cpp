// The band engine and the entries it walks: wrapping, cells that stretch their band, page breaks,
// the title band's date and page numbers, and the values the data set gives.
#include "ReportFixtures.h"
#include "support/QtPrinters.h"
#include "support/TestApplication.h"
#include "tools/reports/BandEngine.h"
#include "tools/reports/PageCapacity.h"
#include "tools/reports/ReportData.h"
#include "tools/reports/ShapedPage.h"

#include <QImage>
#include <QMap>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <climits>
#include <gtest/gtest.h>

using namespace testsupport;
using namespace reportfixtures;

namespace {

const QDateTime Moment(QDate(2026, 12, 13), QTime(10, 11, 12));

// Rows of field values, walked as the engine walks the entries.
class RowsDataSet : public ReportDataSet
{
public:
    explicit RowsDataSet(QVector<QMap<QString, QString>> rows) : m_rows(std::move(rows)) {}
    void dsDataFirst() override { m_index = 0; }
    void dsDataNext() override { ++m_index; }
    void dsDataPrior() override { --m_index; }
    bool dsDataCheckEOF() override { return m_index >= m_rows.size(); }
    QString dsDataGetValue(const QString& varName) override { return m_rows.at(m_index).value(varName); }

private:
    QVector<QMap<QString, QString>> m_rows;
    int m_index = -1;
};

QVector<QMap<QString, QString>> namedRows(int count)
{
    QVector<QMap<QString, QString>> rows;
    for (int i = 0; i < count; ++i)
        rows.append({{"Name", QStringLiteral("Entry %1").arg(i)},
                     {"URL", QStringLiteral("https://e%1.example/").arg(i)}});
    return rows;
}

// A paint device of a sheet of A4 at 96 dots per inch that keeps each text drawn on it and where it
// was drawn, in the painter's own units.
class TextRecorder : public QPaintDevice
{
public:
    struct Drawn
    {
        QString text;
        QPointF at;
    };
    QVector<Drawn> drawn;

    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 794;
        case PdmHeight:
            return 1123;
        case PdmWidthMM:
            return 210;
        case PdmHeightMM:
            return 297;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(TextRecorder& device) : QPaintEngine(AllFeatures), m_device(device) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            m_device.drawn.append({item.text(), at});
        }
        Type type() const override { return User; }

    private:
        TextRecorder& m_device;
    };
    mutable Engine m_engine{*this};
};

class ReportLayoutTest : public ::testing::Test
{
protected:
    ReportLayoutTest() { TestApplication(); }
    BandEngine engine{Moment, QLocale::c()};
};

TEST_F(ReportLayoutTest, WrapsAtWordsBreaksLongWordsAndKeepsLineBreaks)
{
    const QString url = QStringLiteral("https://archive.example.net/") + QString(80, QChar('x'));
    const QStringList urlLines = BandEngine::WrapText(url, 150);
    ASSERT_GT(urlLines.size(), 2);
    EXPECT_EQ(urlLines.join(QString()), url);

    const QStringList words =
        BandEngine::WrapText(QStringLiteral("alpha beta gamma delta epsilon zeta eta"), 80);
    ASSERT_GT(words.size(), 1);
    for (const QString& line : words)
        EXPECT_FALSE(line.startsWith(' ') || line.endsWith(' ')) << line.toStdString();

    // Every kind of line break starts a new line; a final one starts no empty line after it.
    EXPECT_EQ(BandEngine::WrapText(QStringLiteral("a=1\r\nb=2\nc=3\r"), 300),
              QStringList({"a=1", "b=2", "c=3"}));
    EXPECT_EQ(BandEngine::WrapText(QStringLiteral("a\r\n\r\nb"), 300), QStringList({"a", "", "b"}));
    EXPECT_TRUE(BandEngine::WrapText(QString(), 300).isEmpty());
}

TEST_F(ReportLayoutTest, EmptyReportHasTheTitleBandWithDateAndPageOnly)
{
    RowsDataSet data({});
    const PreparedReport report = engine.Prepare(BookmarkListTemplate(), data);
    ASSERT_EQ(report.pages.size(), 1);
    ASSERT_EQ(report.pages[0].bands.size(), 1);
    QStringList texts;
    for (const PreparedCell& cell : report.pages[0].bands[0].cells)
        texts.append(cell.text);
    EXPECT_EQ(texts, QStringList({"List of Bookmarks", "Date/Time: 13 Dec 2026 10:11:12", "Page: 1/1"}));
    // Letter less 12.7 mm on each side, in 1/96 inch.
    EXPECT_NEAR(report.area.width(), 720.0, 0.01);
    EXPECT_NEAR(report.area.height(), 960.0, 0.01);
    EXPECT_EQ(report.paper, QPageSize::Letter);
    EXPECT_FALSE(report.secret);
}

TEST_F(ReportLayoutTest, TallestCellStretchesItsBandAndPushesTheNextDown)
{
    RowsDataSet data({{{"Name", "one"}, {"URL", "https://one.example/"}, {"Pass", "a=1\r\nb=2\r\nc=3\r\n"}},
                      {{"Name", "two"}, {"URL", "https://two.example/"}, {"Pass", "a=1\r\n"}}});
    const PreparedReport report = engine.Prepare(PasswordListTemplate(), data);
    ASSERT_EQ(report.pages.size(), 1);
    const QVector<PreparedBand>& bands = report.pages[0].bands;
    ASSERT_EQ(bands.size(), 3);
    EXPECT_NEAR(bands[0].height, 64.02, 0.001);
    EXPECT_NEAR(bands[1].top, 64.02, 0.001);

    const PreparedBand& three = bands[1];
    EXPECT_EQ(three.cells[2].lines, QStringList({"a=1", "b=2", "c=3"}));
    const qreal needed = 3 * BandEngine::LineHeight() + 2 * BandEngine::GapY;
    EXPECT_NEAR(three.cells[2].rect.height(), needed, 0.001);
    // Every cell of the band is as tall as the tallest; the band keeps its gap below it.
    EXPECT_NEAR(three.cells[0].rect.height(), needed, 0.001);
    EXPECT_NEAR(three.height, 26.46 + (4.78 + needed) - (4.78 + 18.90), 0.001);
    EXPECT_NEAR(bands[2].top, three.top + three.height, 0.001);

    // A single line keeps the designed heights.
    EXPECT_NEAR(bands[2].height, 26.46, 0.001);
    EXPECT_NEAR(bands[2].cells[1].rect.height(), 18.90, 0.001);
}

TEST_F(ReportLayoutTest, BandThatNoLongerFitsStartsANewPageAndEveryPageKnowsTheTotal)
{
    // The first page takes the title band and as many rows as fit below it.
    const int perFirstPage = int((960.0 - 49.48) / 26.46);
    RowsDataSet data(namedRows(perFirstPage + 1));
    const PreparedReport report = engine.Prepare(BookmarkListTemplate(), data);
    ASSERT_EQ(report.pages.size(), 2);
    EXPECT_EQ(report.pages[0].bands.size(), perFirstPage + 1);
    ASSERT_EQ(report.pages[1].bands.size(), 1);
    EXPECT_EQ(report.pages[1].bands[0].top, 0);
    EXPECT_EQ(report.pages[1].bands[0].cells[0].text, QStringLiteral("Entry %1").arg(perFirstPage));
    EXPECT_EQ(report.pages[0].bands[0].cells[2].text, "Page: 1/2");
    const PreparedBand& last = report.pages[0].bands.last();
    EXPECT_LE(last.top + last.height, report.area.height());
}

TEST_F(ReportLayoutTest, EntriesGiveTheirFieldsInFileOrderPrivateOnesIncluded)
{
    TempHome home;
    Session session;
    OpenWithEntries(session, home, SampleEntries());
    EntryReportData data(session.Store());
    EXPECT_EQ(data.RecordIndex, -1);
    EXPECT_EQ(data.RecordCount, 3);

    QStringList names;
    for (data.dsDataFirst(); !data.dsDataCheckEOF(); data.dsDataNext())
        names.append(data.dsDataGetValue("Name"));
    EXPECT_EQ(names, QStringList({"Bank; Main", "Mail \"Work\"", "Archive"}));

    data.dsDataFirst();
    data.dsDataNext();
    EXPECT_EQ(data.dsDataGetValue("URL"), "https://mail.example.org/");
    EXPECT_EQ(data.dsDataGetValue("Pass"), "login=anna@example.org\r\npasswd=S3cret!\r\nremember=on\r\n");
    data.dsDataPrior();
    EXPECT_EQ(data.dsDataGetValue("Folder"), "/home/user/Bank");
    // Names are compared with their case; "ID" has no value.
    EXPECT_EQ(data.dsDataGetValue("ID"), QString());
    EXPECT_EQ(data.dsDataGetValue("name"), QString());
}

TEST_F(ReportLayoutTest, ACellTallerThanThePaperDrawsTheLinesOnThePaperWhereTheyStandAndNoOthers)
{
    // One cell of 300 lines in a row at the page's top, as a very long entry makes it, and the same
    // in a row that starts far above the paper.
    const qreal lineHeight = BandEngine::LineHeight();
    PreparedCell cell;
    cell.rect = QRectF(3.78, 4.78, 294.53, 300 * lineHeight + 2 * BandEngine::GapY);
    for (int i = 0; i < 300; ++i)
        cell.lines << QStringLiteral("line %1").arg(i);
    cell.text = cell.lines.join('\n');
    PreparedReport report;
    report.paper = QPageSize::A4;
    report.marginMm = 12.7;
    report.pages.append(PreparedPage{
        {PreparedBand{0, cell.rect.height(), {cell}}, PreparedBand{-2000, cell.rect.height(), {cell}}}});

    TextRecorder device;
    QPainter painter(&device);
    BandEngine::PaintPage(painter, report, 0, 96);
    painter.end();

    // The paper, from the printable area's top: the margin above it, 297 mm down from there.
    const qreal paperTop = -12.7 / 25.4 * 96;
    const qreal paperBottom = paperTop + 297 / 25.4 * 96;
    QStringList expected;
    QVector<qreal> tops;
    for (const PreparedBand& band : report.pages[0].bands) {
        for (int i = 0; i < 300; ++i) {
            const qreal top = band.top + cell.rect.top() + BandEngine::GapY + i * lineHeight;
            if (top + lineHeight > paperTop && top < paperBottom) {
                expected << cell.lines[i];
                tops << top;
            }
        }
    }
    // Each row shows some seventy lines of its three hundred.
    ASSERT_GT(expected.size(), 100);
    ASSERT_LT(expected.size(), 180);
    QStringList drawn;
    for (const TextRecorder::Drawn& text : device.drawn)
        drawn << text.text;
    EXPECT_EQ(drawn, expected);
    // Each at its own line's place: the same height above every line's baseline (text is placed
    // in 64ths of a unit).
    ASSERT_EQ(device.drawn.size(), tops.size());
    const qreal placing = 1.0 / 32;
    for (int i = 0; i < tops.size(); ++i) {
        EXPECT_NEAR(device.drawn[i].at.x(), cell.rect.left() + BandEngine::GapX, placing) << i;
        EXPECT_NEAR(device.drawn[i].at.y() - tops[i], device.drawn[0].at.y() - tops[0], placing) << i;
    }
    EXPECT_GT(device.drawn[0].at.y(), tops[0]);
    EXPECT_LT(device.drawn[0].at.y(), tops[0] + lineHeight);
}

// A sheet of A4 at 96 dots per inch, white, with its painter's origin at the printable area's corner.
QImage blankSheet()
{
    QImage sheet(794, 1123, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    return sheet;
}

TEST_F(ReportLayoutTest, APageShapedOnceDrawsWhatThePrintedPageDrawsAndNoMoreThanThePaperShows)
{
    // Lines of every kind of script a list holds, one cell of them down the page, and a line far
    // longer than the paper is wide.
    const QStringList lines = {
        QStringLiteral("Online Banking — account 42"),
        QStringLiteral("بسم الله الرحمن الرحيم، مرحبا بكم"),
        QStringLiteral("नमस्ते दुनिया, यह ऑनलाइन बैंकिंग है"),
        QStringLiteral("欢迎访问我们的网上银行"),
        QStringLiteral("👨‍👩‍👧‍👦 🇩🇪 👍🏿 Family"),
        QString(4, QChar(0xFDFA)),
        QString(5000, QChar('i')),
    };
    PreparedCell cell;
    cell.rect = QRectF(3.78, 4.78, 294.53, lines.size() * BandEngine::LineHeight() + 2 * BandEngine::GapY);
    cell.lines = lines;
    cell.text = lines.join('\n');
    PreparedReport report;
    report.paper = QPageSize::A4;
    report.marginMm = 12.7;
    report.pages.append(PreparedPage{{PreparedBand{100, cell.rect.height(), {cell}}}});
    const QPointF corner(12.7 / 25.4 * 96, 12.7 / 25.4 * 96);

    QImage printed = blankSheet();
    {
        QPainter painter(&printed);
        painter.translate(corner);
        BandEngine::PaintPage(painter, report, 0, 96);
    }
    const ShapedPage shaped(report, 0);
    QImage shown = blankSheet();
    {
        QPainter painter(&shown);
        painter.translate(corner);
        shaped.Paint(painter, PageCapacity(report).Paper());
    }
    qint64 inked = 0;
    qint64 differing = 0;
    for (int y = 0; y < printed.height(); ++y) {
        for (int x = 0; x < printed.width(); ++x) {
            const QColor p = printed.pixelColor(x, y);
            const QColor q = shown.pixelColor(x, y);
            inked += p.lightness() < 160;
            differing += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                             std::abs(p.blue() - q.blue()) >
                         48;
        }
    }
    // Every line has drawn something, and the two agree to a few pixels.
    EXPECT_GT(inked, 2000);
    EXPECT_LT(differing, inked / 50) << differing << " of " << inked;
    // Of the long line, what reaches past the paper's edge was never shaped: some hundreds of its
    // thousands of letters were.
    EXPECT_LT(shaped.Glyphs(), 2000);
    EXPECT_GT(shaped.Glyphs(), 200);
}

} // namespace
