// The echo requests of one socket that still wait for their reply: each gets a sequence no other
// waiting one holds, is answered only by a reply with that sequence from the address it went to
// and before its deadline, and is given up at its deadline. Time is given by the caller.
#pragma once

#include "platform/TicmpEchoSocket.h"

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

class TicmpEchoBook
{
public:
    using Clock = std::chrono::steady_clock;
    // Told how the echo went: its reply, or nothing at its deadline.
    using Done = std::function<void(std::optional<TicmpEchoSocket::Echo>)>;

    struct Answer
    {
        TicmpEchoSocket::Echo echo;
        Done done;
    };

    // Notes an echo sent to address (network byte order) at sent, waiting until deadline; its
    // sequence. Nothing when every sequence is taken.
    std::optional<quint16> Add(quint32 address, Clock::time_point sent, Clock::time_point deadline,
                               Done done);
    // The reply with sequence from source, received at received: the echo it answers, which no
    // longer waits. Nothing for a reply nobody waits for (late, given up, or from another host).
    std::optional<Answer> Reply(quint16 sequence, quint32 source, quint8 ttl, Clock::time_point received);
    // The echo no longer waits and is told nothing.
    void Drop(quint16 sequence);
    // One echo whose deadline has come at now, which no longer waits; nothing when none has.
    std::optional<Done> TakeExpired(Clock::time_point now);
    // The earliest deadline of the echoes still waiting.
    std::optional<Clock::time_point> NextDeadline() const;
    int Waiting() const { return int(m_waiting.size()); }

private:
    struct Waiter
    {
        quint32 address = 0;
        Clock::time_point sent;
        Clock::time_point deadline;
        Done done;
    };

    using Deadline = std::pair<Clock::time_point, quint16>;

    Done take(quint16 sequence);

    quint16 m_lastSequence = 0;
    std::unordered_map<quint16, Waiter> m_waiting;
    std::set<Deadline> m_deadlines;
};
