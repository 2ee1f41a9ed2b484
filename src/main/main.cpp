#include "logon/BrowserAccess.h"
#include "main/TQuillabyMain.h"
#include "main/TcsMainStyle.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QProcessEnvironment>
#include <QSessionManager>
#include <QStyle>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillaby"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillaby"));
    QApplication::setWindowIcon(app.style()->standardIcon(QStyle::SP_DriveNetIcon));

    // A second start hands over to the running instance and ends without a window.
    SingleInstance single;
    single.CreateInstanceMutex(QStringLiteral("QVK"));
    if (!single.IsFirstInstance()) {
        single.ActivateFirstInstance();
        return 0;
    }

    BrowserAccess::Instance().SetLaunchOptions(
        ProgramLaunchOptions(QProcessEnvironment::systemEnvironment()));
    // The browsers end while the event loop still runs: ending one waits for its process, which
    // cannot be done once the application is gone.
    const auto endBrowsers = [] { BrowserAccess::Instance().Shutdown(); };
    QObject::connect(&app, &QCoreApplication::aboutToQuit, endBrowsers);

    TcsMainStyle style;
    TQuillabyMain window;
    window.ListenForSecondInstance(&single);
    // The end of the desktop session, and any other way the program is asked to quit, closes the
    // window for good, so that the data file's admin values and the settings are written.
    // The browsers end first: once the window has closed, the application no longer waits for them.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, endBrowsers);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, &TQuillabyMain::WMQueryEndSession);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, [&window] {
        if (window.CloseMode() != 0)
            window.WMQueryEndSession();
    });
    window.show();
    return QApplication::exec();
}
