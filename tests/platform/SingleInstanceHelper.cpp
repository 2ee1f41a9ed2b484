// A second program for the single-instance tests: it becomes an instance of "QVK" and prints
// "first" or "second". As a second instance it asks the first to come to the front (with --open
// PATH: to open the file) as the program does, waiting as long as the program does or --wait MS:
// it exits with 0 when that was confirmed, or writes why not to stderr and exits with 1. As a first instance
// it exits at once, or with --serve waits to be activated (prints "activated") or handed a file (prints
// "opened" and the path), or with --crash ends without cleaning up, as a crash would.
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

    const auto valueOf = [&arguments](const QString& option) {
        const qsizetype at = arguments.indexOf(option);
        return at > 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
    };
    SingleInstance instance;
    instance.CreateInstanceMutex("QVK");
    if (!instance.IsFirstInstance()) {
        out << "second" << Qt::endl;
        const QString wait = valueOf("--wait");
        return wait.isEmpty() ? instance.RunAsLaterInstance(valueOf("--open"))
                              : instance.RunAsLaterInstance(valueOf("--open"), wait.toInt());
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
    QObject::connect(&instance, &SingleInstance::fileHandedOver, &app, [&](const QString& path) {
        out << "opened " << path << Qt::endl;
        app.exit(0);
    });
    QTimer::singleShot(20000, &app, [&] { app.exit(2); });
    return app.exec();
}
