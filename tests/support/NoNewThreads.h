// While it lives, no thread can be started in this process: the system cannot give a new thread
// its stack, as when the machine has run out of threads or memory. Starting one fails as it then
// does (std::thread and std::async throw std::system_error); threads that run already go on.
#pragma once

#include <cstddef>
#include <pthread.h>

namespace testsupport {

class NoNewThreads
{
public:
    NoNewThreads()
    {
        m_saved = ::pthread_getattr_default_np(&m_before) == 0;
        pthread_attr_t impossible;
        ::pthread_attr_init(&impossible);
        // More than the address space holds: the stack can never be mapped.
        ::pthread_attr_setstacksize(&impossible, std::size_t{1} << 50);
        m_active = ::pthread_setattr_default_np(&impossible) == 0;
        ::pthread_attr_destroy(&impossible);
    }
    ~NoNewThreads()
    {
        if (m_saved) {
            ::pthread_setattr_default_np(&m_before);
            ::pthread_attr_destroy(&m_before);
        }
    }
    NoNewThreads(const NoNewThreads&) = delete;
    NoNewThreads& operator=(const NoNewThreads&) = delete;

    // Whether starting a thread now fails.
    bool Active() const { return m_active; }

private:
    pthread_attr_t m_before{};
    bool m_saved = false;
    bool m_active = false;
};

} // namespace testsupport
