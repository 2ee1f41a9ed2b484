/*
 * Turns a host name into its canonical name and first IPv4 address with getaddrinfo, and an IPv4
 * address back into a name with getnameinfo; any resolver failure gives nothing.
 */
#include "platform/TicmpLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

std::optional<TicmpLookup::Host> TicmpSystemLookup::ByName(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One fixed socket type keeps getaddrinfo from returning the same address once per socket
    // type.
    hints.ai_socktype = SOCK_RAW;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.toLocal8Bit().constData(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;

    Host host;
    // Only the first record's address is used; AF_INET in the hints makes it a sockaddr_in.
    host.address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    // Only the first record carries the canonical name.
    host.officialName = found->ai_canonname ? QString::fromLocal8Bit(found->ai_canonname) : name;
    freeaddrinfo(found);
    return host;
}

std::optional<QString> TicmpSystemLookup::ByAddress(quint32 address)
{
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_addr.s_addr = address;
    char name[NI_MAXHOST] = {};
    // NI_NAMEREQD makes an address without a name fail rather than come back as its numeric form.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress, name,
                    sizeof name, nullptr, 0, NI_NAMEREQD) != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(name);
}
