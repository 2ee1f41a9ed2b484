// The texts of a prepared report as the search sees them, and the steps of a search through its
// hits, on a small report made by hand.
#include "tools/reports/ReportTextIndex.h"

#include <gtest/gtest.h>

namespace {

PreparedCell cell(qreal left, const QString& text)
{
    return {QRectF(left, 3.78, 100, 18.9), text, {text}};
}

// Page 1: a title band and one entry; page 2: two entries, the second one's band lower down.
PreparedReport twoPages()
{
    PreparedReport report;
    PreparedBand title{0, 49.48, {cell(3.78, "List of Bookmarks"), cell(507, "Page: 1/2")}};
    PreparedBand first{
        49.48, 26.46, {cell(2.78, "Alpha Bank"), cell(209.65, ""), cell(384, "https://a.example")}};
    PreparedBand second{
        0, 26.46, {cell(2.78, "Beta"), cell(209.65, "/bank"), cell(384, "https://b.example")}};
    PreparedBand third{
        26.46, 26.46, {cell(2.78, "BANKING"), cell(209.65, "/x"), cell(384, "https://c.example")}};
    report.pages = {PreparedPage{{title, first}}, PreparedPage{{second, third}}};
    return report;
}

TEST(ReportTextIndexTest, KeepsEveryFilledCellWithItsPageAndItsPlaceOnThePage)
{
    const ReportTextIndex index(twoPages());
    const QVector<ReportTextSpot>& spots = index.Spots();
    // The empty folder of the first entry is no place to find anything.
    ASSERT_EQ(spots.size(), 10);
    EXPECT_EQ(spots[2], (ReportTextSpot{0, QRectF(2.78, 49.48 + 3.78, 100, 18.9), "Alpha Bank"}));
    EXPECT_EQ(spots[3].text, "https://a.example");
    EXPECT_EQ(spots[7], (ReportTextSpot{1, QRectF(2.78, 26.46 + 3.78, 100, 18.9), "BANKING"}));
}

TEST(ReportTextIndexTest, FindsTheCellsThatHoldTheTextInPageOrder)
{
    const ReportTextIndex index(twoPages());
    const struct
    {
        QString text;
        Qt::CaseSensitivity sensitivity;
        QVector<int> hits;
    } cases[] = {
        {"bank", Qt::CaseInsensitive, {2, 5, 7}},
        {"bank", Qt::CaseSensitive, {5}},
        {"BANK", Qt::CaseSensitive, {7}},
        {"example", Qt::CaseInsensitive, {3, 6, 9}},
        {"Page: 1/2", Qt::CaseInsensitive, {1}},
        {"nowhere", Qt::CaseInsensitive, {}},
        {"", Qt::CaseInsensitive, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index.Find(c.text, c.sensitivity), c.hits) << c.text.toStdString();
}

TEST(ReportTextIndexTest, SearchStepsThroughItsHitsRoundInBothDirections)
{
    const ReportTextIndex index(twoPages());
    ReportSearch search;
    EXPECT_FALSE(search.Started());
    search.Start(index, "bank", Qt::CaseInsensitive);
    EXPECT_TRUE(search.Started());
    QVector<int> steps;
    for (bool forward : {true, true, true, true, false, false, false})
        steps.append(search.Step(forward).value_or(-1));
    EXPECT_EQ(steps, QVector<int>({2, 5, 7, 2, 7, 5, 2}));

    // Backwards first: the last hit comes first.
    search.Start(index, "example", Qt::CaseInsensitive);
    EXPECT_EQ(search.Step(false), 9);

    // From the top of a later page: forward to the first hit on it or after it, back to the last
    // hit before it, round to the other end when there is none that way.
    const struct
    {
        QString text;
        int fromPage;
        bool forward;
        int hit;
    } starts[] = {
        {"bank", 1, true, 5},   {"bank", 1, false, 2}, {"Alpha", 1, true, 2},
        {"Alpha", 1, false, 2}, {"Beta", 1, false, 4}, {"example", 5, true, 3},
    };
    for (const auto& start : starts) {
        search.Start(index, start.text, Qt::CaseInsensitive, start.fromPage);
        EXPECT_EQ(search.Step(start.forward), start.hit) << start.text.toStdString() << " " << start.fromPage;
    }
    search.Start(index, "bank", Qt::CaseInsensitive, 1);
    steps.clear();
    for (bool forward : {true, true, true, false})
        steps.append(search.Step(forward).value_or(-1));
    EXPECT_EQ(steps, QVector<int>({5, 7, 2, 7}));

    search.Start(index, "nowhere", Qt::CaseInsensitive);
    EXPECT_EQ(search.Step(true), std::nullopt);
    EXPECT_EQ(search.Step(false), std::nullopt);
    search.Clear();
    EXPECT_FALSE(search.Started());
}

} // namespace
