#include "main/TQuillabyMain.h"
#include "main/TcsMainStyle.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QIcon>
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

    TcsMainStyle style;
    TQuillabyMain window;
    window.ListenForSecondInstance(&single);
    // The end of the desktop session, and any other way the program is asked to quit, closes the
    // window for good, so that the data file's admin values and the settings are written.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, &TQuillabyMain::WMQueryEndSession);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, [&window] {
        if (window.CloseMode != 0)
            window.WMQueryEndSession();
    });
    window.show();
    return QApplication::exec();
}
