// A real ICMP echo in which one made-up web name stands for 127.0.0.1: the ping tool pings only
// hosts that look like web addresses, and the loopback address itself does not look like one.
#pragma once

#include "platform/PingCheck.h"
#include "platform/TicmpLookup.h"

#include <arpa/inet.h>
#include <memory>

namespace testsupport {

inline const QString LoopbackWebName = QStringLiteral("www.loopback.quillaby.com");

// The system's resolver, except for LoopbackWebName.
class LoopbackLookup : public TicmpLookup
{
public:
    std::optional<Host> ByName(const QString& name) override
    {
        if (name == LoopbackWebName)
            return Host{name, htonl(INADDR_LOOPBACK)};
        return m_system.ByName(name);
    }
    std::optional<QString> ByAddress(quint32 address) override { return m_system.ByAddress(address); }
    // The made-up name needs no name server.
    bool MayBlock(const QString& name) const override { return name != LoopbackWebName; }

private:
    TicmpSystemLookup m_system;
};

// The real echo with the lookup above, for PingCheck.
inline PingCheck::Method LoopbackEcho()
{
    return PingCheck::Method(std::shared_ptr<TicmpLookup>(std::make_shared<LoopbackLookup>()));
}

} // namespace testsupport
