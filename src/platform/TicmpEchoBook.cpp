/*
 * Every waiting echo lives in two containers: a map from sequence to its waiter, and an ordered
 * set of (deadline, sequence) pairs, so that the set's first element is the earliest deadline. Add
 * inserts into both, and take is the one path that removes from both.
 */
#include "platform/TicmpEchoBook.h"

std::optional<quint16> TicmpEchoBook::Add(quint32 address, Clock::time_point sent, Clock::time_point deadline,
                                          Done done)
{
    // A sequence still waiting for its reply is never handed out twice.
    for (int tries = 0; tries <= 0xFFFF; ++tries) {
        // The quint16 wraps: after 0xFFFF comes 0. The loop tries all 65536 values, so it gives up
        // only when every sequence is waiting.
        const quint16 sequence = ++m_lastSequence;
        if (m_waiting.count(sequence) != 0)
            continue;
        m_waiting.emplace(sequence, Waiter{address, sent, deadline, std::move(done)});
        m_deadlines.emplace(deadline, sequence);
        return sequence;
    }
    return std::nullopt;
}

std::optional<TicmpEchoBook::Answer> TicmpEchoBook::Reply(quint16 sequence, quint32 source, quint8 ttl,
                                                          Clock::time_point received)
{
    const auto found = m_waiting.find(sequence);
    // A reply at the deadline or later is late: the echo is given up then, whichever comes first.
    if (found == m_waiting.end() || found->second.address != source || received >= found->second.deadline)
        return std::nullopt;
    // Truncated to whole milliseconds: 2.7 ms counts as 2.
    const auto roundTrip =
        std::chrono::duration_cast<std::chrono::milliseconds>(received - found->second.sent);
    const TicmpEchoSocket::Echo echo{int(roundTrip.count()), ttl};
    return Answer{echo, take(sequence)};
}

void TicmpEchoBook::Drop(quint16 sequence)
{
    // An unknown sequence is ignored, since take expects it to be present.
    if (m_waiting.count(sequence) != 0)
        take(sequence);
}

std::optional<TicmpEchoBook::Done> TicmpEchoBook::TakeExpired(Clock::time_point now)
{
    // A deadline equal to now counts as expired, matching Reply's refusal at the deadline.
    if (m_deadlines.empty() || m_deadlines.begin()->first > now)
        return std::nullopt;
    return take(m_deadlines.begin()->second);
}

std::optional<TicmpEchoBook::Clock::time_point> TicmpEchoBook::NextDeadline() const
{
    if (m_deadlines.empty())
        return std::nullopt;
    return m_deadlines.begin()->first;
}

TicmpEchoBook::Done TicmpEchoBook::take(quint16 sequence)
{
    const auto found = m_waiting.find(sequence);
    Done done = std::move(found->second.done);
    // The set's key needs the waiter's deadline, so this runs before the waiter is erased.
    m_deadlines.erase({found->second.deadline, sequence});
    m_waiting.erase(found);
    return done;
}
