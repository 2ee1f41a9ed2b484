#include "platform/TicmpEchoQueue.h"

#include <QRandomGenerator>
#include <QSocketNotifier>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = TicmpEchoBook::Clock;

// A queue's last holder may let go of it while one of its own notifications is being told;
// it goes once the event loop comes back.
std::shared_ptr<TicmpEchoQueue> heldUntilTheLoopComesBack(TicmpEchoQueue* queue)
{
    return std::shared_ptr<TicmpEchoQueue>(queue, [](TicmpEchoQueue* gone) { gone->deleteLater(); });
}

} // namespace

std::shared_ptr<TicmpEchoQueue> TicmpEchoQueue::OfThisThread(QString& error)
{
    thread_local std::weak_ptr<TicmpEchoQueue> shared;
    std::shared_ptr<TicmpEchoQueue> queue = shared.lock();
    if (queue)
        return queue;
    queue = Make([](int domain, int type, int protocol) { return ::socket(domain, type, protocol); });
    if (!queue->IsOpen()) {
        error = queue->Error();
        return nullptr;
    }
    shared = queue;
    return queue;
}

std::shared_ptr<TicmpEchoQueue> TicmpEchoQueue::Make(const TicmpEchoSocket::OpenSocket& openSocket)
{
    return heldUntilTheLoopComesBack(new TicmpEchoQueue(openSocket));
}

TicmpEchoQueue::TicmpEchoQueue(const TicmpEchoSocket::OpenSocket& openSocket)
    : m_socket(ticmpwire::Open(openSocket)),
      m_identifier(quint16(QRandomGenerator::global()->bounded(0x10000)))
{
    if (m_socket.fd < 0)
        return;
    m_readable = new QSocketNotifier(m_socket.fd, QSocketNotifier::Read, this);
    connect(m_readable, &QSocketNotifier::activated, this, [this] { readReplies(); });
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { expire(); });
}

TicmpEchoQueue::~TicmpEchoQueue()
{
    delete m_readable;
    if (m_socket.fd >= 0)
        ::close(m_socket.fd);
}

std::optional<quint16> TicmpEchoQueue::Send(quint32 address, const QByteArray& data, int ttl, int timeoutMs,
                                            Done done)
{
    if (m_socket.fd < 0)
        return std::nullopt;
    const Clock::time_point sent = Clock::now();
    const Clock::time_point deadline = sent + std::chrono::milliseconds(std::max(0, timeoutMs));
    const std::optional<quint16> echo = m_book.Add(address, sent, deadline, std::move(done));
    if (!echo)
        return std::nullopt;
    if (ttl != m_ttl && setsockopt(m_socket.fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0)
        m_ttl = ttl;
    const QByteArray request = ticmpwire::EchoRequest(m_identifier, *echo, data);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    if (::sendto(m_socket.fd, request.constData(), size_t(request.size()), MSG_DONTWAIT,
                 reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0) {
        m_book.Drop(*echo);
        return std::nullopt;
    }
    wakeBy(deadline);
    return echo;
}

void TicmpEchoQueue::readReplies()
{
    // Whoever is told may let go of the queue, or wait in an event loop of its own that reads on.
    const std::shared_ptr<TicmpEchoQueue> keep = weak_from_this().lock();
    if (!keep)
        return;
    ticmpwire::ReadReplies(m_socket, m_identifier, [this](const ticmpwire::EchoReply& reply) {
        std::optional<TicmpEchoBook::Answer> answer =
            m_book.Reply(reply.sequence, reply.source, reply.ttl, Clock::now());
        if (answer)
            answer->done(answer->echo);
    });
}

void TicmpEchoQueue::expire()
{
    const std::shared_ptr<TicmpEchoQueue> keep = weak_from_this().lock();
    if (!keep)
        return;
    const Clock::time_point now = Clock::now();
    for (;;) {
        std::optional<Done> done = m_book.TakeExpired(now);
        // Set for the next deadline before anyone is told: whoever is told may wait in an event
        // loop of its own, in which the other echoes still time out.
        m_timer.stop();
        if (const std::optional<Clock::time_point> next = m_book.NextDeadline())
            wakeAt(*next);
        if (!done)
            return;
        (*done)(std::nullopt);
    }
}

void TicmpEchoQueue::wakeBy(Clock::time_point deadline)
{
    // Echoes sent later mostly wait longer: the timer is set again only for an earlier deadline.
    if (!m_timer.isActive() || deadline < m_wakeAt)
        wakeAt(deadline);
}

void TicmpEchoQueue::wakeAt(Clock::time_point deadline)
{
    // Should the timer fire a little early, the echo is not yet given up and the timer is set anew.
    m_wakeAt = deadline;
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    m_timer.start(std::max(std::chrono::milliseconds(0), remaining));
}
