// The "Web Capture" dialog end to end: the user's address and choices, through the capture engine
// and a real headless Chromium, to an image file of a page served on 127.0.0.1.
#include "capture/ChromiumCaptureBrowser.h"
#include "support/FakeDialogService.h"
#include "support/LocalHttpServer.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/DialogService.h"
#include "toolkit/TvaButton.h"
#include "tools/MruList.h"
#include "tools/screenshot/TcsToolsScreenShot.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Both halves are position:fixed, so they cover the viewport whatever the scroll, while the
// 3000-pixel block makes the page taller than it. At a width of 640, x = 10 falls in the red left
// half and x = 630 in the blue right half.
const QByteArray kHalves = R"(<html><head><title>Two Halves</title></head><body style="margin:0">
<div style="position:fixed;left:0;top:0;width:50%;height:100%;background:#ff0000"></div>
<div style="position:fixed;left:50%;top:0;width:50%;height:100%;background:#0000ff"></div>
<div style="height:3000px"></div></body></html>)";

void type(QWidget* box, const QString& text)
{
    box->setFocus();
    // Ctrl+A selects what the box holds, so the typed text replaces it rather than adding to it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

TEST(ScreenShotBrowserTest, TheDialogCapturesALocalPageToTheChosenFile)
{
    TestApplication();
    TempHome home;
    FakeDialogService dialogs;
    LocalHttpServer server;
    LocalHttpServer::Response page;
    page.body = kHalves;
    page.contentType = "text/html; charset=utf-8";
    server.setResponse(QStringLiteral("/halves"), page);
    ASSERT_TRUE(server.isListening());

    TcsToolsScreenShot form([] {
        BrowserLaunchOptions options;
        // The browser is launched for local addresses only, and the page is served on 127.0.0.1.
        options.localAddressesOnly = true;
        return std::make_unique<ChromiumCaptureBrowser>(options);
    });
    form.ReadSettings(home.file("options.ini"));
    form.show();
    QApplication::setActiveWindow(&form);
    form.activateWindow();

    const QString url = server.url(QStringLiteral("/halves")).toString();
    const QString target = home.file("halves.png");
    type(form.edtURL, url);
    type(form.edtFileName, home.file("halves.jpg"));
    form.edtFormat->setFocus();
    // The format list starts on JPG, and each Down moves one format on. Reaching PNG also swaps
    // the typed name's ".jpg" for ".png", which is what the assert checks.
    QTest::keyClick(form.edtFormat, Qt::Key_Down); // BMP
    QTest::keyClick(form.edtFormat, Qt::Key_Down); // PNG
    ASSERT_EQ(form.edtFileName->currentText(), target);
    type(form.edtWidth, "640");
    type(form.edtHeight, "480");
    type(form.edtTimeOut, "30");

    QTest::mouseClick(form.btnMakeScreenShot, Qt::LeftButton);

    // On failure, the capture's own message is printed with the status.
    ASSERT_EQ(form.Capture().LastRequest().Status, CaptureStatus::Captured)
        << form.Capture().LastRequest().Message.toStdString();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.at(0).line1,
              HtmlText("Captured page image for URL \"" + url + "\" saved to \"" + target + "\""));
    const QImage image(target, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 480));
    // Pixels at the left and right edge of the 640 × 480 image must keep the colours of the two
    // halves.
    EXPECT_EQ(QColor(image.pixel(10, 240)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(630, 240)), QColor(0, 0, 255));
    EXPECT_EQ(MruList::Items(form.edtFileName), QStringList({target}));
    EXPECT_TRUE(form.edtURL->isEnabled());
}

} // namespace
