/*
 * As a gtest environment, starts an Xvfb server, points Qt's xcb platform at it, and then creates
 * the application. When every test is done, it closes all windows and stops the server.
 */
#include "support/OwnDisplay.h"

#include "support/TestApplication.h"

#include <QApplication>

namespace testsupport {

void OwnDisplay::SetUp()
{
    server = std::make_unique<OwnXServer>(QStringLiteral("1280x900x24"));
    ASSERT_FALSE(server->Display().isEmpty()) << "Xvfb did not start";
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", server->Display().toLocal8Bit());
    // The environment variables must be set before this call, because the application reads them
    // once when it is created.
    TestApplication();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
}

void OwnDisplay::TearDown()
{
    QApplication::closeAllWindows();
    server.reset();
}

} // namespace testsupport
