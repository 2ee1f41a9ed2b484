// For test programs whose windows live on an X server of their own: register it with
// ::testing::AddGlobalTestEnvironment. The application connects to its display once and for good,
// so the server starts first, and the application is made on it.
#pragma once

#include "support/OwnXServer.h"

#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

class OwnDisplay : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

    // The running server, for a keyboard of its own.
    static inline std::unique_ptr<OwnXServer> server;
};

} // namespace testsupport
