// The dialogs with the longest captions for their controls, and the first-start page, shown on an X
// server of the test's own at the default font and at 125 % scaling: every caption fits its control
// and lies over no other, and the captions of labels and owner-drawn buttons are judged by what is
// drawn: all of their ink and lines shown, drawn at the screen's pixel ratio.
#include "support/OwnXServer.h"
#include "support/TempHome.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class CaptionFitTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(CaptionFitTest, EveryCaptionShowsWholeAndOverNoOtherControl)
{
    OwnXServer server(QStringLiteral("1600x1200x24"));
    ASSERT_FALSE(server.Display().isEmpty());
    TempHome home;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("DISPLAY"), server.Display());
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(GetParam()));
    environment.insert(QStringLiteral("QUILLABY_HOME"), home.path());
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(QUILLABY_CAPTION_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(120000));
    const QString report = QString::fromUtf8(probe.readAllStandardOutput());
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();

    // The captions that were too long for their controls before, or drawn cut or at 1x and scaled,
    // are among those checked, and the judge of what is drawn passed its own check.
    for (const char* caption :
         {"PasswordGenerator#0/lblP1 \"Min. Chars:\"", "PasswordGenerator#0/lblP2 \"Max. Chars:\"",
          "Privacy#0/btnClearNSCookie \"Clear |Netscape Cookies\"",
          "Privacy#0/btnClearCookie \"Clear |Selected Cookie\"",
          "Privacy#1/btnClearNS \"Clear |Netscape History\"", "WebCapture#0/lblTimeOut \"Time Out Seconds\"",
          "Backup#0/cbCombo \"No Drives\"", "FileNew#0/btnApply \"Create Database\"",
          "FileNew#0/lblDisclaimerText", "Report#0/btnPrintPreview \"Print Preview\"",
          "Report#1/btnPrintPreviewA \"Print Preview\"", "Rename#0/btnOK \"OK\"",
          "FirstStart#0/btnApply \"Start using Quillaby\"", "FirstStart#0/QLabel \"Make sure you use",
          "HandOver#0/lblHandOver \"The file ", "the judge"})
        EXPECT_TRUE(report.contains(QStringLiteral("checked ") + QString::fromUtf8(caption))) << caption;
    for (const QString& line : report.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith(QStringLiteral("checked "))) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Scales, CaptionFitTest, ::testing::Values("1", "1.25"));

} // namespace
