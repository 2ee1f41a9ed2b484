// The one QApplication of a test program, made on first use and never destroyed: destroying it
// among the program's static objects at exit would run after parts of Qt are gone.
#pragma once

class QApplication;

namespace testsupport {

QApplication& TestApplication();

} // namespace testsupport
