// Work on a large buffer that splits into independent parts, done on several threads at once.
// Plain C++, header only: the cipher library, which has no Qt, uses it too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

// How many parts work on `size` units is worth cutting into: each of at least leastPerPart units
// (below that the threads cost more than they save), no more than mostParts, nor more than the
// processor runs at once. At least one.
inline std::size_t PartsWorthRunning(std::size_t size, std::size_t leastPerPart, std::size_t mostParts)
{
    const std::size_t processors = std::max(1U, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(size / leastPerPart, 1,
                                   std::max<std::size_t>(1, std::min(mostParts, processors)));
}

// Runs work(0) .. work(parts - 1), each part but the first on a thread of its own and the first on
// the caller's, and returns once all have ended. A part whose thread cannot be started (the
// system has none to give) runs on the caller's thread after the first, so no part may wait for
// another. An exception of a part is thrown on here, after every part has ended.
template <typename Work>
void RunInParts(std::size_t parts, const Work& work)
{
    std::vector<std::future<void>> others;
    others.reserve(parts);
    std::vector<std::size_t> here;
    here.reserve(parts);
    if (parts > 0)
        here.push_back(0);
    for (std::size_t part = 1; part < parts; ++part) {
        try {
            others.push_back(std::async(std::launch::async, work, part));
        } catch (const std::system_error&) {
            here.push_back(part);
        }
    }
    std::exception_ptr failed;
    for (const std::size_t part : here) {
        try {
            work(part);
        } catch (...) {
            if (!failed)
                failed = std::current_exception();
        }
    }
    for (std::future<void>& other : others) {
        try {
            other.get();
        } catch (...) {
            if (!failed)
                failed = std::current_exception();
        }
    }
    if (failed)
        std::rethrow_exception(failed);
}
