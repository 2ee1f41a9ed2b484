// An echo for PingCheck that answers only when the test releases it, so that a test looks at the
// program while a ping is certainly still under way, with no race against a clock.
#pragma once

#include "platform/PingCheck.h"

#include <QPointer>
#include <QString>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace testsupport {

class HeldPing
{
public:
    // The echo answers with this round trip once released.
    explicit HeldPing(int roundTripMs = 3) : m_state(std::make_shared<State>())
    {
        m_state->roundTripMs = roundTripMs;
    }
    // A ping still held is let go, so that its worker can end.
    ~HeldPing() { release(); }
    HeldPing(const HeldPing&) = delete;
    HeldPing& operator=(const HeldPing&) = delete;

    // For PingCheck: runs on the check's worker thread. Should the release never come (a check
    // that waits for its ping on the caller's thread), it gives up after a limit that only
    // matters then, and says so through answeredUnreleased().
    PingCheck::PingFunction function() const
    {
        return [state = m_state](const QString& host, int timeOutMs) {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->host = host;
            state->timeOutMs = timeOutMs;
            state->thread = QThread::currentThread();
            state->started = true;
            state->changed.notify_all();
            const bool released =
                state->changed.wait_for(lock, std::chrono::seconds(30), [&] { return state->released; });
            state->answeredUnreleased = !released;
            state->answered = true;
            return PingOutcome{host, released, released ? state->roundTripMs : 0, QString()};
        };
    }

    void release()
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }

    bool started() const { return read(&State::started); }
    bool answered() const { return read(&State::answered); }
    bool answeredUnreleased() const { return read(&State::answeredUnreleased); }
    QString host() const { return read(&State::host); }
    int timeOutMs() const { return read(&State::timeOutMs); }
    // The worker thread the ping ran on; null before it started.
    QThread* thread() const { return read(&State::thread).data(); }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool started = false;
        bool released = false;
        bool answered = false;
        bool answeredUnreleased = false;
        QString host;
        int timeOutMs = 0;
        int roundTripMs = 0;
        QPointer<QThread> thread;
    };

    template <typename T>
    T read(T State::*member) const
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        return (*m_state).*member;
    }

    std::shared_ptr<State> m_state;
};

} // namespace testsupport
