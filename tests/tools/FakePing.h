// An echo for the ping tool's tests: answers each host as a table says, and, while the gate is
// closed (or for a held host), holds its pings until the test opens it, so a test looks at a run
// certainly under way.
#pragma once

#include "platform/PingCheck.h"

#include <QHash>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class FakePing
{
public:
    FakePing() : m_state(std::make_shared<State>()) {}
    // Pings still held are let go, so that their workers end.
    ~FakePing() { open(); }
    FakePing(const FakePing&) = delete;
    FakePing& operator=(const FakePing&) = delete;

    // A host missing from the table goes unanswered.
    void answer(const QString& host, int roundTripMs)
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->answers.insert(host, roundTripMs);
    }
    void close()
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->open = false;
    }
    // Holds only the pings of this host until open().
    void hold(const QString& host)
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->held << host;
    }
    void open()
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->open = true;
        m_state->held.clear();
        m_state->changed.notify_all();
    }
    // How many pings wait at the closed gate.
    int waiting() const
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->waiting;
    }
    QStringList hosts() const
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->hosts;
    }

    PingCheck::PingFunction function() const
    {
        return [state = m_state](const QString& host, int) {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->hosts << host;
            ++state->waiting;
            state->changed.wait_for(lock, std::chrono::seconds(30),
                                    [&] { return state->open && !state->held.contains(host); });
            --state->waiting;
            const auto found = state->answers.constFind(host);
            const bool answered = found != state->answers.constEnd();
            return PingOutcome{host, answered, answered ? *found : 0, QString()};
        };
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        QHash<QString, int> answers;
        QStringList hosts;
        QStringList held;
        bool open = true;
        int waiting = 0;
    };
    std::shared_ptr<State> m_state;
};
