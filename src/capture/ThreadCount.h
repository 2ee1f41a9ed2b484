// The gate that limits how many capture threads run at once: a thread takes a slot before it
// starts and gives it back when it ends.
#pragma once

#include <QtGlobal>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

class TThreadCount
{
public:
    static constexpr int WaitSliceMs = 200;

    // Runs on the waiting thread, under the gate's lock, each time an Increment starts a slice of
    // its wait for a slot: it must not call the gate.
    using WaitHook = std::function<void()>;

    explicit TThreadCount(WaitHook onWait = {}) : m_onWait(std::move(onWait)) {}
    TThreadCount(const TThreadCount&) = delete;
    TThreadCount& operator=(const TThreadCount&) = delete;

    // Takes a slot, waiting (in slices of WaitSliceMs) while `limit` slots are taken. False at once
    // for a limit of 0 or less.
    bool Increment(qint32 limit);
    // Gives a slot back and wakes one waiting Increment.
    void Decrement();

    qint32 Count() const;
    bool AllIdle() const;

private:
    const WaitHook m_onWait;
    mutable std::mutex m_lock;
    std::condition_variable m_slotFreedSignal;
    qint32 m_count = 0;
    bool m_slotFreed = false;
    bool m_allIdle = true;
};
