#include "platform/TicmpEchoSocket.h"

#include "platform/TicmpWire.h"

#include <QRandomGenerator>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

// One ICMP socket, the requests sent on it that still wait for their reply, and the thread that
// reads every reply and wakes the request it belongs to. A request that times out leaves the table,
// so a late reply to it finds nobody and is dropped.
class TicmpEchoSocket::Channel
{
public:
    explicit Channel(const OpenSocket& open);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    bool IsOpen() const { return m_socket.fd >= 0; }
    QString Error() const { return m_error; }

    std::optional<Echo> Send(quint32 address, const QByteArray& data, int ttl, int timeoutMs);

private:
    struct Waiter
    {
        quint32 address = 0;
        Clock::time_point sent;
        std::condition_variable answered;
        std::optional<Echo> echo;
    };

    void receiveLoop();
    void deliver(const ticmpwire::EchoReply& reply);

    ticmpwire::Socket m_socket;
    int m_stop = -1; // an eventfd that ends the receiver
    quint16 m_identifier = 0;
    QString m_error;

    std::mutex m_sendMutex; // one request at a time on the wire, with its TTL
    int m_ttl = -1;

    std::mutex m_mutex;
    quint16 m_nextSequence = 0;
    std::unordered_map<quint16, Waiter*> m_waiting;

    std::thread m_receiver;
};

TicmpEchoSocket::Channel::Channel(const OpenSocket& open)
    : m_identifier(quint16(QRandomGenerator::global()->bounded(0x10000)))
{
    m_socket = ticmpwire::Open(open);
    m_error = m_socket.error;
    if (m_socket.fd < 0)
        return;
    m_stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stop < 0) {
        m_error =
            QStringLiteral("Cannot open an ICMP socket: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        ::close(m_socket.fd);
        m_socket.fd = -1;
        return;
    }
    m_receiver = std::thread([this] { receiveLoop(); });
}

TicmpEchoSocket::Channel::~Channel()
{
    if (m_receiver.joinable()) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stop, &one, sizeof one);
        m_receiver.join();
    }
    if (m_stop >= 0)
        ::close(m_stop);
    if (m_socket.fd >= 0)
        ::close(m_socket.fd);
}

std::optional<TicmpEchoSocket::Echo> TicmpEchoSocket::Channel::Send(quint32 address, const QByteArray& data,
                                                                    int ttl, int timeoutMs)
{
    Waiter waiter;
    waiter.address = address;
    quint16 sequence = 0;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // A sequence still waiting for its reply is never handed out twice.
        do
            sequence = ++m_nextSequence;
        while (m_waiting.count(sequence) != 0);
        m_waiting.emplace(sequence, &waiter);
    }
    const QByteArray request = ticmpwire::EchoRequest(m_identifier, sequence, data);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;

    bool sent = false;
    {
        const std::lock_guard<std::mutex> lock(m_sendMutex);
        if (ttl != m_ttl && setsockopt(m_socket.fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0)
            m_ttl = ttl;
        {
            const std::lock_guard<std::mutex> waitingLock(m_mutex);
            waiter.sent = Clock::now();
        }
        sent = ::sendto(m_socket.fd, request.constData(), size_t(request.size()), 0,
                        reinterpret_cast<const sockaddr*>(&target), sizeof target) >= 0;
    }

    std::unique_lock<std::mutex> lock(m_mutex);
    if (sent) {
        const Clock::time_point deadline = waiter.sent + std::chrono::milliseconds(std::max(0, timeoutMs));
        waiter.answered.wait_until(lock, deadline, [&] { return waiter.echo.has_value(); });
    }
    m_waiting.erase(sequence);
    return waiter.echo;
}

void TicmpEchoSocket::Channel::receiveLoop()
{
    for (;;) {
        pollfd waiting[2] = {{m_socket.fd, POLLIN, 0}, {m_stop, POLLIN, 0}};
        const int ready = ::poll(waiting, 2, -1);
        if (ready < 0 && errno != EINTR)
            return;
        if (waiting[1].revents != 0)
            return;
        if (waiting[0].revents != 0)
            ticmpwire::ReadReplies(m_socket, m_identifier,
                                   [this](const ticmpwire::EchoReply& reply) { deliver(reply); });
    }
}

void TicmpEchoSocket::Channel::deliver(const ticmpwire::EchoReply& reply)
{
    const Clock::time_point received = Clock::now();
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_waiting.find(reply.sequence);
    if (found == m_waiting.end())
        return;
    Waiter& waiter = *found->second;
    if (waiter.address != reply.source || waiter.echo)
        return;
    const auto roundTrip = std::chrono::duration_cast<std::chrono::milliseconds>(received - waiter.sent);
    waiter.echo = Echo{int(roundTrip.count()), reply.ttl};
    waiter.answered.notify_one();
}

namespace {

// The process's shared channel while some object uses it; it closes with the last one, so that no
// raw socket is left reading all of the machine's ICMP traffic once the pings are over. A failure
// is tried again the next time, as the system's permissions may have changed meanwhile.
std::shared_ptr<TicmpEchoSocket::Channel> systemChannel(QString& error)
{
    static std::mutex mutex;
    static std::weak_ptr<TicmpEchoSocket::Channel> shared;
    const std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<TicmpEchoSocket::Channel> channel = shared.lock();
    if (!channel) {
        channel = std::make_shared<TicmpEchoSocket::Channel>(
            [](int domain, int type, int protocol) { return ::socket(domain, type, protocol); });
        if (!channel->IsOpen()) {
            error = channel->Error();
            return nullptr;
        }
        shared = channel;
    }
    return channel;
}

} // namespace

TicmpEchoSocket::TicmpEchoSocket(const OpenSocket& openSocket)
{
    if (!openSocket) {
        m_channel = systemChannel(m_error);
        return;
    }
    auto own = std::make_shared<Channel>(openSocket);
    if (own->IsOpen())
        m_channel = std::move(own);
    else
        m_error = own->Error();
}

TicmpEchoSocket::~TicmpEchoSocket() = default;

std::optional<TicmpEchoSocket::Echo> TicmpEchoSocket::Send(quint32 address, const QByteArray& data, int ttl,
                                                           int timeoutMs)
{
    if (!m_channel)
        return std::nullopt;
    return m_channel->Send(address, data, ttl, timeoutMs);
}
