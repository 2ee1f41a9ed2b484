// The one QApplication of a test program, made on first use and never destroyed: destroying it
// among the program's static objects at exit would run after parts of Qt are gone.
#pragma once

#include <gtest/gtest.h>

class QApplication;

namespace testsupport {

QApplication& TestApplication();

// For test programs whose every test needs the application: register it with
// ::testing::AddGlobalTestEnvironment. It makes the application when the tests run, not when the
// program is only asked to list its tests.
class ApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { TestApplication(); }
};

} // namespace testsupport
