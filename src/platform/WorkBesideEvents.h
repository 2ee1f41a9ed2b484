// Work that takes long, done on a thread of its own while the caller's event loop runs on: its
// windows keep answering, painting and taking the user's input until the work's result is there.
#pragma once

#include <QEventLoop>
#include <QMetaObject>
#include <exception>
#include <optional>
#include <thread>
#include <type_traits>

// Runs work() on a thread of its own and returns what it returned (or throws on here what it
// threw). The work must not wait for the calling thread. A loop ended from outside (the program
// quitting) ends the wait for events, not the work: the call still returns once the work has ended.
template <typename Work>
std::invoke_result_t<Work&> RunBesideEvents(Work work)
{
    using Result = std::invoke_result_t<Work&>;
    std::optional<Result> result;
    std::exception_ptr failed;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            result.emplace(work());
        } catch (...) {
            failed = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failed)
        std::rethrow_exception(failed);
    return std::move(*result);
}
