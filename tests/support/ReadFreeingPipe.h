// A read of a path that may name a named pipe, done on a thread of its own: a read that still
// waits after a generous time fails the test and is freed by a writer that comes and goes on the
// path, so that the test goes on instead of waiting for ever.
#pragma once

#include <QFile>
#include <QString>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <unistd.h>

namespace testsupport {

template <typename Read>
auto ReadFreeingPipe(const QString& path, Read read)
{
    auto reading = std::async(std::launch::async, std::move(read));
    if (reading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << path.toStdString() << ": the read still waits";
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    return reading.get();
}

} // namespace testsupport
