#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillaby"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quillaby "));
    window.resize(800, 600);
    window.show();
    return QApplication::exec();
}
