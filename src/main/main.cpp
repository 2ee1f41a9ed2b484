#include "main/TQuillabyMain.h"
#include "main/TcsMainStyle.h"
#include "platform/SingleInstance.h"

#include <QApplication>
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
    window.show();
    return QApplication::exec();
}
