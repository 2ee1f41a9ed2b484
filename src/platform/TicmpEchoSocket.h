// Sends ICMP echo requests and waits for their replies. It prefers the unprivileged ICMP datagram
// socket and falls back to a raw socket where that is allowed. Every object made with the system's
// socket() shares one socket of the process, read by one receiver that hands each reply to the
// request it answers (by identifier and sequence), so that many pings at once neither open a
// socket each nor each see every other one's traffic.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

class TicmpEchoSocket
{
public:
    // Opens a socket as ::socket does (a descriptor, or -1 with errno set).
    using OpenSocket = std::function<int(int domain, int type, int protocol)>;

    struct Echo
    {
        int roundTripMs = 0;
        quint8 ttl = 0; // of the reply's IP header
    };

    // openSocket empty: the process's shared socket, opened with the system's socket() when no
    // other object holds it. Given: a socket of this object's own.
    explicit TicmpEchoSocket(const OpenSocket& openSocket = {});
    ~TicmpEchoSocket();
    TicmpEchoSocket(const TicmpEchoSocket&) = delete;
    TicmpEchoSocket& operator=(const TicmpEchoSocket&) = delete;

    bool IsOpen() const { return m_channel != nullptr; }
    // Why no socket could be opened, with the system's reason; empty when open.
    QString Error() const { return m_error; }

    // Sends one echo request with data and the given TTL to address (network byte order) and waits
    // up to timeoutMs for its reply, passing over any other ICMP traffic meanwhile. Nothing when
    // no reply came in time or the request could not be sent. Safe to call from several threads.
    std::optional<Echo> Send(quint32 address, const QByteArray& data, int ttl, int timeoutMs);

    class Channel;

private:
    std::shared_ptr<Channel> m_channel;
    QString m_error;
};
