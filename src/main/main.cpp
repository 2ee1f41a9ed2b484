#include "logon/BrowserAccess.h"
#include "main/FileCommands.h"
#include "main/TQuillabyMain.h"
#include "main/TcsMainStyle.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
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

    // The one parameter: a data file to open (the file type's association passes it). A relative
    // path is made whole here, since a running instance that takes it works in another folder.
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The Quillaby data file to open."),
                                 QStringLiteral("[file]"));
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    const QString file = files.isEmpty() ? QString() : QFileInfo(files.first()).absoluteFilePath();

    // A second start hands over to the running instance (its file too) and ends without a window;
    // one that could not says why and ends with an error.
    SingleInstance single;
    single.CreateInstanceMutex(QStringLiteral("QVK"));
    if (!single.IsFirstInstance())
        return single.RunAsLaterInstance(file);

    BrowserAccess::Instance().SetLaunchOptions(
        ProgramLaunchOptions(QProcessEnvironment::systemEnvironment()));
    // The browsers end while the event loop still runs: ending one waits for its process, which
    // cannot be done once the application is gone.
    const auto endBrowsers = [] { BrowserAccess::Instance().Shutdown(); };
    QObject::connect(&app, &QCoreApplication::aboutToQuit, endBrowsers);

    TcsMainStyle style;
    TQuillabyMain window;
    window.Files().ListenForSecondInstance(single);
    if (!file.isEmpty())
        window.OpenFileOnStart(file);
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
