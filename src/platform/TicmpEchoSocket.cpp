#include "platform/TicmpEchoSocket.h"

#include <QRandomGenerator>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int IcmpHeaderSize = 8;
constexpr int ReceiveBufferSize = 1500;

quint16 internetChecksum(const QByteArray& bytes)
{
    quint32 sum = 0;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    qsizetype i = 0;
    for (; i + 1 < bytes.size(); i += 2)
        sum += (quint32(data[i]) << 8) | data[i + 1];
    if (i < bytes.size())
        sum += quint32(data[i]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

quint16 readBigEndian16(const QByteArray& bytes, qsizetype at)
{
    return quint16((quint8(bytes[at]) << 8) | quint8(bytes[at + 1]));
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
    const quint16 checksum = internetChecksum(packet);
    packet[2] = char(checksum >> 8);
    packet[3] = char(checksum & 0xFF);
    return packet;
}

} // namespace

TicmpEchoSocket::TicmpEchoSocket(const OpenSocket& openSocket)
    : m_identifier(quint16(QRandomGenerator::global()->bounded(0x10000)))
{
    const OpenSocket open = openSocket ? openSocket : OpenSocket([](int domain, int type, int protocol) {
        return ::socket(domain, type, protocol);
    });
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
}

TicmpEchoSocket::~TicmpEchoSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<TicmpEchoSocket::Echo> TicmpEchoSocket::Send(quint32 address, const QByteArray& data, int ttl,
                                                           int timeoutMs)
{
    if (m_fd < 0)
        return std::nullopt;
    setsockopt(m_fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);

    const quint16 sequence = ++m_sequence;
    const QByteArray request = echoRequest(m_identifier, sequence, data);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point sent = Clock::now();
    const Clock::time_point deadline = sent + std::chrono::milliseconds(std::max(0, timeoutMs));
    if (::sendto(m_fd, request.constData(), size_t(request.size()), 0,
                 reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0)
        return std::nullopt;

    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd waiting{m_fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, int(std::max<qint64>(0, left.count())));
        if (ready < 0 && errno != EINTR)
            return std::nullopt;
        if (ready > 0) {
            // Errors a datagram socket reports for earlier packets are read and passed over too.
            if (const std::optional<Received> received = receive()) {
                if (const std::optional<quint8> replyTtl = matchReply(*received, address, sequence)) {
                    const auto roundTrip =
                        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
                    return Echo{int(roundTrip.count()), *replyTtl};
                }
            }
        }
        if (Clock::now() >= deadline)
            return std::nullopt;
    }
}

std::optional<TicmpEchoSocket::Received> TicmpEchoSocket::receive()
{
    Received received;
    received.packet.resize(ReceiveBufferSize);
    sockaddr_in source{};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    iovec buffer{received.packet.data(), size_t(received.packet.size())};
    msghdr message{};
    message.msg_name = &source;
    message.msg_namelen = sizeof source;
    message.msg_iov = &buffer;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;

    const ssize_t length = ::recvmsg(m_fd, &message, MSG_DONTWAIT);
    if (length < 0)
        return std::nullopt;
    received.packet.resize(length);
    received.source = source.sin_addr.s_addr;
    for (cmsghdr* item = CMSG_FIRSTHDR(&message); item != nullptr; item = CMSG_NXTHDR(&message, item)) {
        if (item->cmsg_level == IPPROTO_IP && item->cmsg_type == IP_TTL) {
            int ttl = 0;
            std::memcpy(&ttl, CMSG_DATA(item), sizeof ttl);
            received.ttl = ttl;
        }
    }
    return received;
}

// The reply's TTL when the packet is the echo reply to our request, nothing for any other packet.
std::optional<quint8> TicmpEchoSocket::matchReply(const Received& received, quint32 address,
                                                  quint16 sequence) const
{
    if (received.source != address)
        return std::nullopt;
    QByteArray icmp = received.packet;
    int ttl = received.ttl;
    if (!m_datagram) {
        // A raw socket hands over the whole IP packet, and every ICMP packet the host receives.
        if (icmp.size() < int(sizeof(iphdr)))
            return std::nullopt;
        const int headerLength = (quint8(icmp[0]) & 0x0F) * 4;
        if (headerLength < int(sizeof(iphdr)) || icmp.size() < headerLength + IcmpHeaderSize)
            return std::nullopt;
        ttl = quint8(icmp[8]);
        icmp = icmp.mid(headerLength);
        if (internetChecksum(icmp) != 0 || readBigEndian16(icmp, 4) != m_identifier)
            return std::nullopt;
    }
    // A datagram socket's identifier is the kernel's, which also filters replies by it.
    if (icmp.size() < IcmpHeaderSize || quint8(icmp[0]) != ICMP_ECHOREPLY || quint8(icmp[1]) != 0 ||
        readBigEndian16(icmp, 6) != sequence)
        return std::nullopt;
    return quint8(std::max(0, ttl));
}
