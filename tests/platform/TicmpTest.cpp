/*
 * Tests Ticmp, which resolves a host and pings it over an ICMP socket. It runs either with the
 * system resolver or with FakeLookup, which answers from tables and counts its calls. The fixture
 * can pass a socket opener: refusingSockets makes every open fail so that setup errors can be
 * checked, while tests that need a real socket skip when setup failed. The tests check how
 * HostName, HostIP and Address follow from SetHostName, SetAddress and Resolve, when look-ups
 * repeat, the status after failures, the sharing of one socket, and replies reaching the right
 * ping across threads.
 */
#include "platform/Ticmp.h"

#include <QDir>
#include <QHash>
#include <QHostInfo>
#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

const quint32 Loopback = htonl(INADDR_LOOPBACK);

// Answers look-ups from tables and counts them.
class FakeLookup : public TicmpLookup
{
public:
    // Every call is counted, found or not, so tests can tell how often Ticmp looked a name up.
    std::optional<Host> ByName(const QString& name) override
    {
        ++byNameCount;
        if (!names.contains(name))
            return std::nullopt;
        return names.value(name);
    }

    std::optional<QString> ByAddress(quint32 address) override
    {
        ++byAddressCount;
        if (!addresses.contains(address))
            return std::nullopt;
        return addresses.value(address);
    }

    QHash<QString, Host> names;
    // Addresses are keyed in network byte order, the same order as Loopback.
    QHash<quint32, QString> addresses;
    int byNameCount = 0;
    int byAddressCount = 0;
};

struct SocketCall
{
    int domain;
    int type;
    int protocol;
};

// Refuses every socket, as a system without ping rights does, and notes what was asked for.
TicmpEchoSocket::OpenSocket refusingSockets(std::vector<SocketCall>& calls)
{
    // The calls vector is captured by reference, so it must outlive the Ticmp that calls this
    // opener.
    return [&calls](int domain, int type, int protocol) {
        calls.push_back({domain, type, protocol});
        // errno is set before returning -1, so that the setup error text names the cause.
        errno = EPERM;
        return -1;
    };
}

class TicmpTest : public ::testing::Test
{
protected:
    // A Ticmp on the system's sockets with a fake resolver; lookup stays valid while icmp lives.
    void makeWithFakeLookup(const TicmpEchoSocket::OpenSocket& openSocket = {})
    {
        // Ticmp takes ownership of the fake; the raw pointer is kept so the tests can fill its
        // tables and read its counts.
        auto fake = std::make_unique<FakeLookup>();
        lookup = fake.get();
        // Both names map to the official name, so resolving site.quillaby.test renames the host,
        // and a later look-up of the new name gives the same result.
        lookup->names.insert(QStringLiteral("site.quillaby.test"),
                             {QStringLiteral("official.quillaby.test"), Loopback});
        lookup->names.insert(QStringLiteral("official.quillaby.test"),
                             {QStringLiteral("official.quillaby.test"), Loopback});
        icmp = std::make_unique<Ticmp>(std::move(fake), openSocket);
    }

    void skipWithoutSocket()
    {
        if (icmp->SetupFailed())
            GTEST_SKIP() << "no ICMP socket on this machine: " << icmp->SetupError().toStdString();
    }

    std::unique_ptr<Ticmp> icmp;
    FakeLookup* lookup = nullptr;
};

TEST_F(TicmpTest, StartsWithTheDocumentedDefaults)
{
    makeWithFakeLookup();
    EXPECT_EQ(icmp->Address(), Ticmp::NoAddress);
    EXPECT_TRUE(icmp->HostName().isEmpty());
    EXPECT_TRUE(icmp->HostIP().isEmpty());
    EXPECT_EQ(icmp->TimeOut(), 3000);
    EXPECT_EQ(icmp->status(), 0);
    EXPECT_FALSE(icmp->AlwaysResolve());
}

TEST_F(TicmpTest, FailedSetupIsReportedAndPingSendsNothing)
{
    std::vector<SocketCall> calls;
    makeWithFakeLookup(refusingSockets(calls));

    // Setup tries two sockets in order: an ICMP datagram socket, then a raw one. SOCK_CLOEXEC is
    // masked out because it may be or'ed into the type.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].domain, AF_INET);
    EXPECT_EQ(calls[0].type & ~SOCK_CLOEXEC, SOCK_DGRAM);
    EXPECT_EQ(calls[0].protocol, IPPROTO_ICMP);
    EXPECT_EQ(calls[1].type & ~SOCK_CLOEXEC, SOCK_RAW);
    EXPECT_EQ(calls[1].protocol, IPPROTO_ICMP);

    EXPECT_TRUE(icmp->SetupFailed());
    EXPECT_EQ(icmp->SetupError(), QStringLiteral("Cannot open an ICMP socket: Operation not permitted"));

    icmp->SetHostName(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(icmp->Ping(), nullptr);
    // The status is StatusNoReply, not StatusNotResolved, because the dotted address resolved.
    EXPECT_EQ(icmp->status(), Ticmp::StatusNoReply);
    // The host itself was fine; only the sending was impossible.
    EXPECT_EQ(icmp->HostIP(), QStringLiteral("127.0.0.1"));
}

TEST_F(TicmpTest, PingsTheLoopbackAddressAndNamesIt)
{
    icmp = std::make_unique<Ticmp>();
    skipWithoutSocket();
    icmp->SetHostName(QStringLiteral("127.0.0.1"));

    const TicmpReply* reply = icmp->Ping();

    ASSERT_NE(reply, nullptr);
    EXPECT_NE(reply->Options.Ttl, 0);
    EXPECT_LT(reply->RoundTripTime, 1000u);
    EXPECT_EQ(icmp->status(), 0);
    EXPECT_EQ(icmp->Address(), Loopback);
    EXPECT_EQ(icmp->HostIP(), QStringLiteral("127.0.0.1"));
    // The reverse look-up's name, as Qt's own resolver finds it in the hosts file.
    EXPECT_EQ(icmp->HostName(), QHostInfo::fromName(QStringLiteral("127.0.0.1")).hostName());
    // The name must come from the reverse look-up, not be the dotted text handed back.
    EXPECT_NE(icmp->HostName(), QStringLiteral("127.0.0.1"));
}

TEST_F(TicmpTest, PingsAHostByNameAndTakesItsOfficialName)
{
    icmp = std::make_unique<Ticmp>();
    skipWithoutSocket();
    icmp->SetHostName(QStringLiteral("localhost"));

    ASSERT_NE(icmp->Ping(), nullptr);
    EXPECT_EQ(icmp->HostName(), QStringLiteral("localhost"));
    EXPECT_EQ(icmp->Address(), Loopback);
    EXPECT_EQ(icmp->HostIP(), QStringLiteral("127.0.0.1"));
}

TEST_F(TicmpTest, DottedAddressWithoutNameIsStillPinged)
{
    makeWithFakeLookup();
    icmp->SetHostName(QStringLiteral("127.0.0.1"));

    const TicmpReply* reply = icmp->Ping();

    // A dotted address needs only a reverse look-up, never a name look-up; the fake's empty
    // address table makes that reverse look-up fail.
    EXPECT_EQ(lookup->byAddressCount, 1);
    EXPECT_EQ(lookup->byNameCount, 0);
    EXPECT_EQ(icmp->HostName(), QStringLiteral("Name unavailable"));
    EXPECT_EQ(icmp->HostIP(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(icmp->Address(), Loopback);
    // Resolution is checked before this skip, so those checks still run where no socket opens.
    if (icmp->SetupFailed())
        GTEST_SKIP() << "resolution checked; no ICMP socket to ping with: "
                     << icmp->SetupError().toStdString();
    EXPECT_NE(reply, nullptr);
}

TEST_F(TicmpTest, WritingTheAddressNamesItByItsDottedText)
{
    makeWithFakeLookup();
    lookup->addresses.insert(Loopback, QStringLiteral("loopback.quillaby.test"));
    icmp->SetAddress(Loopback);
    // SetAddress alone sets the name to the dotted text; the reverse look-up runs only on Resolve.
    EXPECT_EQ(icmp->HostName(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(icmp->HostIP(), QStringLiteral("127.0.0.1"));

    ASSERT_TRUE(icmp->Resolve());
    EXPECT_EQ(icmp->HostName(), QStringLiteral("loopback.quillaby.test"));
    EXPECT_EQ(lookup->byAddressCount, 1);
}

TEST_F(TicmpTest, UnresolvableNameSendsNothing)
{
    makeWithFakeLookup();
    icmp->SetHostName(QStringLiteral("nowhere.quillaby.test"));

    EXPECT_EQ(icmp->Ping(), nullptr);
    EXPECT_EQ(icmp->status(), Ticmp::StatusNotResolved);
    EXPECT_EQ(icmp->Address(), Ticmp::NoAddress);
    EXPECT_TRUE(icmp->HostIP().isEmpty());
    // The name as written is kept, while the address and IP stay unset.
    EXPECT_EQ(icmp->HostName(), QStringLiteral("nowhere.quillaby.test"));

    // Still unresolved, so the next ping looks the name up again.
    EXPECT_EQ(icmp->Ping(), nullptr);
    EXPECT_EQ(lookup->byNameCount, 2);
}

TEST_F(TicmpTest, SuccessKeepsTheStatusOfAnEarlierFailure)
{
    makeWithFakeLookup();
    skipWithoutSocket();
    icmp->SetHostName(QStringLiteral("nowhere.quillaby.test"));
    ASSERT_EQ(icmp->Ping(), nullptr);
    ASSERT_EQ(icmp->status(), Ticmp::StatusNotResolved);

    icmp->SetHostName(QStringLiteral("127.0.0.1"));
    ASSERT_NE(icmp->Ping(), nullptr);
    // A successful ping does not reset the status to 0; the earlier failure's status remains.
    EXPECT_EQ(icmp->status(), Ticmp::StatusNotResolved);
}

// Descriptors this process holds open.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

TEST_F(TicmpTest, PingsAtOnceShareOneSocket)
{
    icmp = std::make_unique<Ticmp>();
    skipWithoutSocket();
    // Counted after the first Ticmp has opened its socket, so if the 20 later ones add no
    // descriptor, they share that socket.
    const int before = openDescriptors();

    std::vector<std::unique_ptr<Ticmp>> more;
    for (int i = 0; i < 20; ++i)
        more.push_back(std::make_unique<Ticmp>());

    EXPECT_EQ(openDescriptors(), before);
    for (const auto& other : more)
        EXPECT_FALSE(other->SetupFailed());
}

TEST_F(TicmpTest, PingsAtOnceEachGetTheReplyOfTheirOwnHost)
{
    icmp = std::make_unique<Ticmp>();
    skipWithoutSocket();
    // Every 127.x address answers on the loopback, from itself: a reply handed to another
    // host's ping, or a sequence given to two pings at once, leaves a ping unanswered.
    constexpr int Pings = 48;
    constexpr int Hosts = 12;
    std::vector<int> answered(Pings, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < Pings; ++i) {
        // Each thread uses its own Ticmp and writes only its own slot of answered, so the vector
        // needs no lock; join makes those writes visible before the checks.
        threads.emplace_back([i, &answered] {
            Ticmp own(std::make_unique<FakeLookup>());
            own.SetTimeOut(20000);
            // i % Hosts spreads the 48 pings over 12 addresses, four per address; for example,
            // ping 13 goes to 127.0.0.2.
            own.SetAddress(htonl(INADDR_LOOPBACK + quint32(i % Hosts)));
            for (int round = 0; round < 5; ++round)
                answered[size_t(i)] += Ticmp::IsAnswered(own.Ping()) ? 1 : 0;
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (int i = 0; i < Pings; ++i)
        EXPECT_EQ(answered[size_t(i)], 5) << "ping " << i;
}

struct LookupCase
{
    // Whether every ping looks the name up again, and how many name look-ups two pings then make:
    // one when resolving once, two when always resolving.
    bool alwaysResolve;
    int lookupsForTwoPings;
};

class TicmpLookupCountTest : public TicmpTest, public ::testing::WithParamInterface<LookupCase>
{
};

TEST_P(TicmpLookupCountTest, LooksUpOnlyWhenNeeded)
{
    makeWithFakeLookup();
    icmp->SetAlwaysResolve(GetParam().alwaysResolve);
    icmp->SetHostName(QStringLiteral("site.quillaby.test"));

    icmp->Ping();
    EXPECT_EQ(icmp->HostName(), QStringLiteral("official.quillaby.test"));
    EXPECT_EQ(icmp->HostIP(), QStringLiteral("127.0.0.1"));
    icmp->Ping();
    EXPECT_EQ(lookup->byNameCount, GetParam().lookupsForTwoPings);

    // Writing the host name, even the same one, asks for a fresh look-up.
    icmp->SetHostName(icmp->HostName());
    // Writing the name clears the address and IP until the next ping resolves the name again.
    EXPECT_EQ(icmp->Address(), Ticmp::NoAddress);
    EXPECT_TRUE(icmp->HostIP().isEmpty());
    icmp->Ping();
    EXPECT_EQ(lookup->byNameCount, GetParam().lookupsForTwoPings + 1);
    EXPECT_EQ(icmp->Address(), Loopback);
}

INSTANTIATE_TEST_SUITE_P(ResolveMode, TicmpLookupCountTest,
                         ::testing::Values(LookupCase{false, 1}, LookupCase{true, 2}),
                         [](const ::testing::TestParamInfo<LookupCase>& info) {
                             // Naming the instances by mode shows in a failure which mode ran.
                             return info.param.alwaysResolve ? "AlwaysResolve" : "ResolveOnce";
                         });

} // namespace
