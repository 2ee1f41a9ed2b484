/*
 * Turns a host name or dotted IPv4 address into an address and a display name through the lookup,
 * then sends one echo through the socket and copies its round trip and TTL into a reply this
 * object keeps. The setters only record the target and mark it for resolution; Ping calls Resolve
 * first, and Resolve repeats the lookup only when the target changed or AlwaysResolve is set.
 */
#include "platform/Ticmp.h"

#include "platform/TicmpWire.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

QString dottedText(quint32 address)
{
    in_addr in{};
    in.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    return QString::fromLatin1(inet_ntop(AF_INET, &in, text, sizeof text));
}

} // namespace

Ticmp::Ticmp(std::unique_ptr<TicmpLookup> lookup, const TicmpEchoSocket::OpenSocket& openSocket)
    : m_lookup(lookup ? std::move(lookup) : std::make_unique<TicmpSystemLookup>()), m_socket(openSocket)
{
}

void Ticmp::SetAddress(quint32 address)
{
    m_resolveNeeded = true;
    m_address = address;
    m_hostName = dottedText(address);
    m_hostIP = m_hostName;
}

void Ticmp::SetHostName(const QString& hostName)
{
    m_resolveNeeded = true;
    m_hostName = hostName;
    m_hostIP.clear();
    m_address = NoAddress;
}

bool Ticmp::Resolve()
{
    if (m_hostName.isEmpty() && m_address == 0)
        return false;
    if (!m_alwaysResolve && !m_resolveNeeded)
        return true;

    // inet_addr keeps the classic forms of a dotted address ("127.1", octal and hex parts).
    m_address = inet_addr(m_hostName.toLocal8Bit().constData());
    if (m_address != NoAddress) {
        // A dotted address is pinged even when it has no name.
        m_hostName = m_lookup->ByAddress(m_address).value_or(QStringLiteral("Name unavailable"));
        m_resolveNeeded = false;
        m_hostIP = dottedText(m_address);
        return true;
    }

    const std::optional<TicmpLookup::Host> host = m_lookup->ByName(m_hostName);
    if (!host)
        return false;
    m_resolveNeeded = false;
    m_address = host->address;
    m_hostName = host->officialName;
    m_hostIP = dottedText(m_address);
    return true;
}

const TicmpReply* Ticmp::Ping()
{
    // A failed resolution sends nothing; status is never reset on success.
    if (!Resolve()) {
        m_status = StatusNotResolved;
        return nullptr;
    }
    const std::optional<TicmpEchoSocket::Echo> echo =
        m_socket.Send(m_address, QByteArray(ticmpwire::RequestSize, ticmpwire::RequestFill),
                      ticmpwire::RequestTtl, m_timeOut);
    if (!echo) {
        m_status = StatusNoReply;
        return nullptr;
    }
    // Reset so that any field not set below starts at zero; a pointer from an earlier Ping now
    // sees these values.
    m_reply = TicmpReply{};
    m_reply.RoundTripTime = quint32(echo->roundTripMs);
    m_reply.Options.Ttl = echo->ttl;
    return &m_reply;
}
