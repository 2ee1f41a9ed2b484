// The report preview as it opens on a screen of 1280 x 1024 pixels, at the default scale and at
// 125 %: every tool of its rows shows, the report's own (Open, Save, Export, Find, Outline) and
// Qt's zoom, page and printer tools alike, and none is put away in an overflow menu.
#include "support/ProbeOnOwnDisplay.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class ReportPreviewToolsTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ReportPreviewToolsTest, EveryToolShowsAtTheSizeThePreviewOpensWith)
{
    const ProbeRun run =
        RunProbeOnOwnDisplay(QStringLiteral(QUILLABY_REPORT_TOOLS_PROBE), QStringLiteral("1280x1024x24"),
                             QString::fromLatin1(GetParam()));
    ASSERT_TRUE(run.problem.isEmpty()) << run.problem.toStdString();
    const QString& report = run.output;

    for (const char* tool : {"Open", "Save", "Export", "Find", "Outline", "Fit width", "Zoom in",
                             "First page", "Last page", "Show overview of all pages", "Page setup", "Print"})
        EXPECT_TRUE(report.contains(QStringLiteral("shown ") + QString::fromLatin1(tool) + QLatin1Char('\n')))
            << tool << "\n"
            << report.toStdString();
    const QStringList lines = report.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_TRUE(lines.value(0).startsWith(QStringLiteral("screen "))) << report.toStdString();
    for (const QString& line : lines.mid(1))
        EXPECT_TRUE(line.startsWith(QStringLiteral("shown "))) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Scales, ReportPreviewToolsTest, ::testing::Values("1", "1.25"));

} // namespace
