/*
 * Counts running capture threads under one mutex. Increment blocks until the count is below the
 * caller's limit, and Decrement lowers it and wakes one waiter. AllIdle turns true when the count
 * falls to zero and false when it leaves zero.
 */
#include "capture/ThreadCount.h"

#include <chrono>
#include <limits>
#include <utility>

bool TThreadCount::Increment(qint32 limit)
{
    if (limit <= 0)
        return false;
    std::unique_lock guard(m_lock);
    for (;;) {
        if (m_count < limit && m_count < std::numeric_limits<qint32>::max()) {
            if (m_count == 0)
                m_allIdle = false;
            ++m_count;
            return true;
        }
        if (m_onWait)
            m_onWait();
        // A slice that times out just loops to recheck the count, so a missed wake-up costs at
        // most WaitSliceMs.
        if (m_slotFreedSignal.wait_for(guard, std::chrono::milliseconds(WaitSliceMs),
                                       [this] { return m_slotFreed; }))
            m_slotFreed = false;
    }
}

void TThreadCount::Decrement()
{
    {
        std::lock_guard guard(m_lock);
        if (m_count <= 0)
            return;
        --m_count;
        m_slotFreed = true;
        if (m_count == 0)
            m_allIdle = true;
    }
    m_slotFreedSignal.notify_one();
}

qint32 TThreadCount::Count() const
{
    std::lock_guard guard(m_lock);
    return m_count;
}

bool TThreadCount::AllIdle() const
{
    std::lock_guard guard(m_lock);
    return m_allIdle;
}
