// A second program for the single-instance tests: it becomes an instance of "QVK" and prints
// "first" or "second". As a second instance it asks the first to come to the front (with --open
// PATH: to open the file) and exits with 0 when that was confirmed. As a first instance it exits at once, or
// with --serve waits to be activated (prints "activated"), or with --crash ends without cleaning up, as a
// crash would.
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTextStream out(stdout);

    SingleInstance instance;
    instance.CreateInstanceMutex("QVK");
    if (!instance.IsFirstInstance()) {
        out << "second" << Qt::endl;
        const int open = static_cast<int>(arguments.indexOf("--open"));
        if (open > 0 && open + 1 < arguments.size())
            return instance.HandOverFile(arguments.at(open + 1)) ? 0 : 1;
        return instance.ActivateFirstInstance() ? 0 : 1;
    }
    out << "first" << Qt::endl;

    if (arguments.contains("--crash"))
        std::_Exit(0);
    if (!arguments.contains("--serve"))
        return 0;

    QObject::connect(&instance, &SingleInstance::activationRequested, &app, [&] {
        out << "activated" << Qt::endl;
        app.exit(0);
    });
    QTimer::singleShot(20000, &app, [&] { app.exit(2); });
    return app.exec();
}
