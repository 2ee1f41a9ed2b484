// Sends one ICMP echo request to a host given by name or dotted IPv4 address and hands back the
// reply. A socket that cannot be opened is recorded, never fatal: the caller shows SetupError()
// under ErrorCaption and carries on, and every ping then fails as unanswered.
#pragma once

#include "platform/TicmpEchoSocket.h"
#include "platform/TicmpLookup.h"

#include <QString>
#include <memory>

// What callers read of one echo reply.
struct TicmpReply
{
    struct IpOptions
    {
        quint8 Ttl = 0;
    };

    quint32 RoundTripTime = 0; // milliseconds
    IpOptions Options;
};

class Ticmp
{
public:
    static constexpr quint32 NoAddress = 0xFFFFFFFF;
    static constexpr int StatusNoReply = 1;
    static constexpr int StatusNotResolved = 2;
    static inline const QString ErrorCaption = QStringLiteral("ICMP ERROR");

    // lookup null: the system's resolver; openSocket empty: the system's socket().
    explicit Ticmp(std::unique_ptr<TicmpLookup> lookup = nullptr,
                   const TicmpEchoSocket::OpenSocket& openSocket = {});
    Ticmp(const Ticmp&) = delete;
    Ticmp& operator=(const Ticmp&) = delete;

    // IPv4 address in network byte order; NoAddress while none is known. Writing it sets
    // HostName and HostIP to its dotted text.
    quint32 Address() const { return m_address; }
    void SetAddress(quint32 address);
    // After a successful resolution: the resolver's official name.
    QString HostName() const { return m_hostName; }
    void SetHostName(const QString& hostName);
    // Milliseconds one echo waits for its reply.
    int TimeOut() const { return m_timeOut; }
    void SetTimeOut(int milliseconds) { m_timeOut = milliseconds; }
    // Dotted text of Address after a resolution; empty before.
    QString HostIP() const { return m_hostIP; }
    // Why the last failed ping failed (StatusNoReply, StatusNotResolved); 0 until one failed. A
    // successful ping leaves it as it was.
    int status() const { return m_status; }
    // True: look the host up again before every ping.
    bool AlwaysResolve() const { return m_alwaysResolve; }
    void SetAlwaysResolve(bool always) { m_alwaysResolve = always; }

    bool SetupFailed() const { return !m_socket.IsOpen(); }
    QString SetupError() const { return m_socket.Error(); }

    // Makes Address valid for HostName; false when the host does not resolve.
    bool Resolve();
    // The reply, valid until the next Ping or the end of this object; nullptr when the host did
    // not resolve, no reply came within TimeOut, or the socket could not be opened.
    const TicmpReply* Ping();

    // The rule every caller applies: a ping counts as answered only when a reply came and its TTL
    // is not 0.
    static bool IsAnswered(const TicmpReply* reply) { return reply != nullptr && reply->Options.Ttl != 0; }

private:
    std::unique_ptr<TicmpLookup> m_lookup;
    TicmpEchoSocket m_socket;
    TicmpReply m_reply;
    bool m_resolveNeeded = true;
    int m_timeOut = 3000;
    quint32 m_address = NoAddress;
    QString m_hostName;
    QString m_hostIP;
    int m_status = 0;
    bool m_alwaysResolve = false;
};
