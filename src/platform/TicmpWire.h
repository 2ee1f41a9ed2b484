// The ICMP echo on the wire: the socket as the system allows one, the request we send, and the
// reading of what the socket hands back, which on a raw socket is every ICMP packet the host
// receives, with its IP header.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace ticmpwire {

// What every echo of ours carries: the TTL and the data of a classic ping.
constexpr int RequestTtl = 64;
constexpr int RequestSize = 56;
constexpr char RequestFill = char(0xAA);

// Opens a socket as ::socket does (a descriptor, or -1 with errno set).
using OpenSocket = std::function<int(int domain, int type, int protocol)>;

struct Socket
{
    int fd = -1;
    // An unprivileged ICMP datagram socket: the kernel strips the IP header and picks the
    // identifier, and only our replies arrive. Otherwise a raw socket.
    bool datagram = false;
    QString error; // why no socket could be opened, with the system's reason
};

// The datagram socket where the system allows it, a raw one otherwise.
Socket Open(const OpenSocket& open);

// An echo request with the checksum filled in.
QByteArray EchoRequest(quint16 identifier, quint16 sequence, const QByteArray& data);

struct EchoReply
{
    quint32 source = 0; // network byte order
    quint16 sequence = 0;
    quint8 ttl = 0; // of the reply's IP header
};

// Reads every packet waiting on the socket without blocking and hands each echo reply to our
// identifier to each, as it is read.
void ReadReplies(const Socket& socket, quint16 identifier, const std::function<void(const EchoReply&)>& each);

} // namespace ticmpwire
