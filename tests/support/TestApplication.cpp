#include "support/TestApplication.h"

#include <QApplication>

namespace testsupport {

QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "quillaby-test";
    static char* argv[] = {name, nullptr};
    static auto* application = new QApplication(argc, argv);
    return *application;
}

} // namespace testsupport
