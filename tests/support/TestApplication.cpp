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

void DeliverPostedEvents()
{
    // A few rounds take the events that the delivered ones post; deferred deletes count too.
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace testsupport
