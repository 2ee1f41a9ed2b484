#include "platform/TicmpWire.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <sys/socket.h>
// After the C library's network headers, which it leaves alone.
#include <linux/icmp.h>

namespace ticmpwire {

namespace {

constexpr size_t IcmpHeaderSize = 8;
constexpr size_t ReceiveBufferSize = 1500;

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

// The echo reply in packet, or nothing when it is none of ours. ancillaryTtl: the TTL a datagram
// socket hands over beside the packet (-1 when missing).
std::optional<EchoReply> readEchoReply(const uchar* packet, size_t length, bool datagram, quint16 identifier,
                                       quint32 source, int ancillaryTtl)
{
    const uchar* icmp = packet;
    int ttl = ancillaryTtl;
    if (!datagram) {
        // A raw socket hands over the whole IP packet, and every ICMP packet the host receives,
        // our own requests on the loopback among them.
        if (length < sizeof(iphdr))
            return std::nullopt;
        const size_t headerLength = size_t(packet[0] & 0x0F) * 4;
        if (headerLength < sizeof(iphdr) || length < headerLength + IcmpHeaderSize)
            return std::nullopt;
        ttl = packet[8];
        icmp = packet + headerLength;
        length -= headerLength;
        if (internetChecksum(icmp, length) != 0 || readBigEndian16(icmp + 4) != identifier)
            return std::nullopt;
    }
    // A datagram socket's identifier is the kernel's, which also filters replies by it.
    if (length < IcmpHeaderSize || icmp[0] != ICMP_ECHOREPLY || icmp[1] != 0)
        return std::nullopt;
    return EchoReply{source, readBigEndian16(icmp + 6), quint8(std::max(0, ttl))};
}

QString openError()
{
    return QStringLiteral("Cannot open an ICMP socket: %1").arg(QString::fromLocal8Bit(strerror(errno)));
}

} // namespace

Socket Open(const OpenSocket& open)
{
    Socket socket;
    socket.fd = open(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    socket.datagram = socket.fd >= 0;
    if (socket.fd < 0)
        socket.fd = open(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (socket.fd < 0) {
        socket.error = openError();
        return socket;
    }
    if (socket.datagram) {
        // The kernel strips the IP header from datagram replies; the TTL comes as ancillary data.
        const int on = 1;
        setsockopt(socket.fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    } else {
        // A raw socket would be handed every ICMP packet of the machine, our own requests on the
        // loopback among them; the kernel keeps back all but echo replies. Where it cannot, the
        // replies are still picked out as they are read.
        icmp_filter onlyReplies{};
        onlyReplies.data = ~(1U << ICMP_ECHOREPLY);
        setsockopt(socket.fd, SOL_RAW, ICMP_FILTER, &onlyReplies, sizeof onlyReplies);
    }
    return socket;
}

QByteArray EchoRequest(quint16 identifier, quint16 sequence, const QByteArray& data)
{
    QByteArray packet(int(IcmpHeaderSize), '\0');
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

void ReadReplies(const Socket& socket, quint16 identifier, const std::function<void(const EchoReply&)>& each)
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

        const ssize_t length = ::recvmsg(socket.fd, &message, MSG_DONTWAIT);
        if (length < 0) {
            // Errors a datagram socket reports for earlier packets are read and passed over.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EBADF || errno == ENOTSOCK)
                return;
            continue;
        }
        int ttl = -1;
        for (cmsghdr* item = CMSG_FIRSTHDR(&message); item != nullptr; item = CMSG_NXTHDR(&message, item)) {
            if (item->cmsg_level == IPPROTO_IP && item->cmsg_type == IP_TTL)
                std::memcpy(&ttl, CMSG_DATA(item), sizeof ttl);
        }
        if (const std::optional<EchoReply> reply = readEchoReply(packet, size_t(length), socket.datagram,
                                                                 identifier, source.sin_addr.s_addr, ttl))
            each(*reply);
    }
}

} // namespace ticmpwire
