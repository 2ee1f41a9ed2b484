#include "platform/TicmpEchoSocket.h"

#include <QRandomGenerator>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int IcmpHeaderSize = 8;
constexpr int ReceiveBufferSize = 1500;

quint16 internetChecksum(const uchar* data, size_t size)
{
    quint32 sum = 0;
    size_t i = 0;
    for (; i + 1 < size; i += 2)
        sum += (quint32(data[i]) << 8) | data[i + 1];
    if (i < size)
        sum += quint32(data[i]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

quint16 readBigEndian16(const uchar* data)
{
    return quint16((data[0] << 8) | data[1]);
}

QByteArray echoRequest(quint16 identifier, quint16 sequence, const QByteArray& data)
{
    QByteArray packet(IcmpHeaderSize, '\0');
    packet[0] = char(ICMP_ECHO);
    packet[4] = char(identifier >> 8);
    packet[5] = char(identifier & 0xFF);
    packet[6] = char(sequence >> 8);
    packet[7] = char(sequence & 0xFF);
    packet += data;
    const quint16 checksum =
        internetChecksum(reinterpret_cast<const uchar*>(packet.constData()), size_t(packet.size()));
    packet[2] = char(checksum >> 8);
    packet[3] = char(checksum & 0xFF);
    return packet;
}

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

    bool IsOpen() const { return m_fd >= 0; }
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
    void receiveAll();
    void deliver(const uchar* packet, size_t length, quint32 source, int ttl);

    int m_fd = -1;
    int m_stop = -1; // an eventfd that ends the receiver
    bool m_datagram = false;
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
    m_fd = open(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    m_datagram = m_fd >= 0;
    if (m_fd < 0)
        m_fd = open(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (m_fd < 0) {
        m_error =
            QStringLiteral("Cannot open an ICMP socket: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    if (m_datagram) {
        // The kernel strips the IP header from datagram replies; the TTL comes as ancillary data.
        const int on = 1;
        setsockopt(m_fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    }
    m_stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stop < 0) {
        m_error =
            QStringLiteral("Cannot open an ICMP socket: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        ::close(m_fd);
        m_fd = -1;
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
    if (m_fd >= 0)
        ::close(m_fd);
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
    const QByteArray request = echoRequest(m_identifier, sequence, data);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;

    bool sent = false;
    {
        const std::lock_guard<std::mutex> lock(m_sendMutex);
        if (ttl != m_ttl && setsockopt(m_fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0)
            m_ttl = ttl;
        {
            const std::lock_guard<std::mutex> waitingLock(m_mutex);
            waiter.sent = Clock::now();
        }
        sent = ::sendto(m_fd, request.constData(), size_t(request.size()), 0,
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
        pollfd waiting[2] = {{m_fd, POLLIN, 0}, {m_stop, POLLIN, 0}};
        const int ready = ::poll(waiting, 2, -1);
        if (ready < 0 && errno != EINTR)
            return;
        if (waiting[1].revents != 0)
            return;
        if (waiting[0].revents != 0)
            receiveAll();
    }
}

void TicmpEchoSocket::Channel::receiveAll()
{
    uchar packet[ReceiveBufferSize];
    for (;;) {
        sockaddr_in source{};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        iovec buffer{packet, sizeof packet};
        msghdr message{};
        message.msg_name = &source;
        message.msg_namelen = sizeof source;
        message.msg_iov = &buffer;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;

        const ssize_t length = ::recvmsg(m_fd, &message, MSG_DONTWAIT);
        if (length < 0) {
            // Errors a datagram socket reports for earlier packets are read and passed over.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            continue;
        }
        int ttl = -1;
        for (cmsghdr* item = CMSG_FIRSTHDR(&message); item != nullptr; item = CMSG_NXTHDR(&message, item)) {
            if (item->cmsg_level == IPPROTO_IP && item->cmsg_type == IP_TTL)
                std::memcpy(&ttl, CMSG_DATA(item), sizeof ttl);
        }
        deliver(packet, size_t(length), source.sin_addr.s_addr, ttl);
    }
}

void TicmpEchoSocket::Channel::deliver(const uchar* packet, size_t length, quint32 source, int ttl)
{
    const Clock::time_point received = Clock::now();
    const uchar* icmp = packet;
    if (!m_datagram) {
        // A raw socket hands over the whole IP packet, and every ICMP packet the host receives,
        // our own requests on the loopback among them.
        if (length < sizeof(iphdr))
            return;
        const size_t headerLength = size_t(packet[0] & 0x0F) * 4;
        if (headerLength < sizeof(iphdr) || length < headerLength + IcmpHeaderSize)
            return;
        ttl = packet[8];
        icmp = packet + headerLength;
        length -= headerLength;
        if (internetChecksum(icmp, length) != 0 || readBigEndian16(icmp + 4) != m_identifier)
            return;
    }
    // A datagram socket's identifier is the kernel's, which also filters replies by it.
    if (length < size_t(IcmpHeaderSize) || icmp[0] != ICMP_ECHOREPLY || icmp[1] != 0)
        return;

    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_waiting.find(readBigEndian16(icmp + 6));
    if (found == m_waiting.end())
        return;
    Waiter& waiter = *found->second;
    if (waiter.address != source || waiter.echo)
        return;
    const auto roundTrip = std::chrono::duration_cast<std::chrono::milliseconds>(received - waiter.sent);
    waiter.echo = Echo{int(roundTrip.count()), quint8(std::max(0, ttl))};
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
