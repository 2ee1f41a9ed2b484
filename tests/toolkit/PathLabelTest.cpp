/*
 * Checks that PathLabel shows a long path whole when it fits and, when it does not, shortens it
 * with an ellipsis while keeping its start and its file name. The tooltip always holds the full
 * path. The fixture sets one deep path on a shown label, and each test resizes it and reads the
 * text back. Between the resize and the reads, pending events are processed so the label can refit
 * its text first.
 */
#include "toolkit/PathLabel.h"

#include "support/TestApplication.h"

#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Registers the shared application environment with gtest, which takes ownership of it. The
// pointer is kept only so that the call runs during static initialisation, before any test.
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new testsupport::ApplicationEnvironment);

// Long enough that every narrow width tried below cuts it.
const QString kDeepPath = QStringLiteral(
    "/home/ann/Documents/Quillaby/Shared with the family/Household and utilities/Passwords of 2023.qvkx");

class PathLabelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        label.SetPath(kDeepPath);
        label.show();
        // A failed assertion here ends the test before its body runs. Resizes are only made on a
        // window that is really exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    }

    // The width of the whole path as the label draws it.
    int WholeWidth() const { return QFontMetrics(label.font()).horizontalAdvance(kDeepPath); }

    void ResizeTo(int width)
    {
        // Keeps the current height so that only the width affects the elision.
        label.resize(width, label.height());
        // Delivers the resize event now, so that text() already reflects the new width.
        QCoreApplication::processEvents();
    }

    PathLabel label;
};

} // namespace

TEST_F(PathLabelTest, ShowsTheWholePathWhereItFits)
{
    ResizeTo(WholeWidth() + 20);
    EXPECT_EQ(label.text(), kDeepPath);
    EXPECT_EQ(label.toolTip(), kDeepPath);
}

TEST_F(PathLabelTest, ANarrowLabelKeepsTheFilesNameAndTheStartAndDrawsWithinItsWidth)
{
    // Tries three widths: 40 pixels short of the whole path, half of it, and a fixed 220.
    // SCOPED_TRACE tags each failure with the width that caused it.
    for (const int width : {WholeWidth() - 40, WholeWidth() / 2, 220}) {
        SCOPED_TRACE(width);
        ResizeTo(width);
        const QString shown = label.text();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("2023.qvkx"))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("/home"))) << shown.toStdString();
        // contentsRect leaves out the frame and margins, so the shortened text must fit inside
        // what is left.
        EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(shown), label.contentsRect().width());
        EXPECT_EQ(label.toolTip(), kDeepPath) << "the whole path is a hover away";
    }
    // Wide again, the whole path comes back.
    ResizeTo(WholeWidth() + 20);
    EXPECT_EQ(label.text(), kDeepPath);
}

TEST_F(PathLabelTest, ALongPathDoesNotWidenWhatHoldsIt)
{
    // With the Ignored policy, the layout may make the label narrower than the path.
    EXPECT_LT(label.minimumSizeHint().width(), WholeWidth());
    EXPECT_EQ(label.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
}

TEST_F(PathLabelTest, AnEmptyPathShowsNothing)
{
    // A null path must clear both the text and the tooltip.
    label.SetPath(QString());
    EXPECT_EQ(label.text(), "");
    EXPECT_EQ(label.toolTip(), "");
}
