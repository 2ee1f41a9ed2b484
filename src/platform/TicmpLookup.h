// Host name look-ups for the ICMP echo: a name to its official name and first IPv4 address, and an
// IPv4 address back to its host name. Behind an interface so that tests can count look-ups and
// answer them without a name server.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class TicmpLookup
{
public:
    struct Host
    {
        QString officialName;
        quint32 address = 0; // network byte order
    };

    virtual ~TicmpLookup() = default;

    // The official name and the first IPv4 address of a host name; nothing when it does not resolve.
    virtual std::optional<Host> ByName(const QString& name) = 0;
    // The host name of an IPv4 address (network byte order); nothing when the address has none.
    virtual std::optional<QString> ByAddress(quint32 address) = 0;
    // Whether looking name up may wait for something outside the process, such as a name server
    // that does not answer; such a look-up is kept off a window's thread.
    virtual bool MayBlock(const QString& name) const
    {
        Q_UNUSED(name);
        return true;
    }
};

// The system's resolver (hosts file, DNS, ...), IPv4 only. Safe to use from any thread.
class TicmpSystemLookup : public TicmpLookup
{
public:
    std::optional<Host> ByName(const QString& name) override;
    std::optional<QString> ByAddress(quint32 address) override;
};
