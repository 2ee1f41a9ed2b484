// The one QApplication of a test program, made on first use and never destroyed: destroying it
// among the program's static objects at exit would run after parts of Qt are gone.
#pragma once

#include <gtest/gtest.h>

class QApplication;

namespace testsupport {

QApplication& TestApplication();

// Delivers every event posted to this thread so far, and the ones those post in turn, without
// waiting for anything new: a signal that a queued call would send has come when this returns,
// so a test can see that it did not, without waiting "long enough" for it.
void DeliverPostedEvents();

// For test programs whose every test needs the application: register it with
// ::testing::AddGlobalTestEnvironment. It makes the application when the tests run, not when the
// program is only asked to list its tests.
class ApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { TestApplication(); }
};

} // namespace testsupport
