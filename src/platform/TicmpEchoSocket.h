// One socket that sends ICMP echo requests and waits for their replies. It prefers the
// unprivileged ICMP datagram socket and falls back to a raw socket where that is allowed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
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

    // openSocket empty: the system's socket().
    explicit TicmpEchoSocket(const OpenSocket& openSocket = {});
    ~TicmpEchoSocket();
    TicmpEchoSocket(const TicmpEchoSocket&) = delete;
    TicmpEchoSocket& operator=(const TicmpEchoSocket&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // Why no socket could be opened, with the system's reason; empty when open.
    QString Error() const { return m_error; }

    // Sends one echo request with data and the given TTL to address (network byte order) and waits
    // up to timeoutMs for its reply, passing over any other ICMP traffic meanwhile. Nothing when
    // no reply came in time or the request could not be sent.
    std::optional<Echo> Send(quint32 address, const QByteArray& data, int ttl, int timeoutMs);

private:
    struct Received
    {
        QByteArray packet;
        quint32 source = 0;
        int ttl = -1; // -1 when the packet did not tell
    };

    std::optional<Received> receive();
    std::optional<quint8> matchReply(const Received& received, quint32 address, quint16 sequence) const;

    int m_fd = -1;
    bool m_datagram = false;
    quint16 m_identifier = 0;
    quint16 m_sequence = 0;
    QString m_error;
};
