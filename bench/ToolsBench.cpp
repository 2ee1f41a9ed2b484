// The checking tools' runs over many entries, each on a file of its own: the dead-link check of
// 500 entries against a local server where one in twenty requests hangs past the time limit (the
// checks overlap, so the run should take about one time limit, not twenty-five), and the ping of
// 1,000 entries whose host is the loopback address beside a bare pinger that keeps as many echoes
// in flight on one socket.
#include "app/Session.h"
#include "support/LocalHttpServer.h"
#include "support/LoopbackPing.h"
#include "tools/deadlinks/DeadLinkRun.h"
#include "tools/ping/PingRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct SessionFile
{
    // A file of count entries; every hangEvery-th one (from the first) gets the hanging address.
    SessionFile(int count, const QString& address, const QString& hangAddress = {}, int hangEvery = 0)
    {
        qputenv("QUILLABY_HOME", home.path().toLocal8Bit());
        session.CreateFile(home.filePath("bench.qvd"), QStringLiteral("Secret1"));
        QVector<caBlock> blocks;
        for (int i = 0; i < count; ++i) {
            caBlock block;
            InitBlock(block);
            block.name = QStringLiteral("Entry %1").arg(i);
            block.website = hangEvery > 0 && i % hangEvery == 0 ? hangAddress : address;
            blocks << block;
        }
        session.Store().AppendXMLBlocks(blocks);
    }

    QTemporaryDir home;
    Session session;
};

void DeadLinkRunWithHangs(benchmark::State& state)
{
    const int timeLimitMs = int(state.range(0));
    testsupport::LocalHttpServer server;
    server.setResponse(QStringLiteral("/ok"), 200, "fine");
    testsupport::LocalHttpServer::Response hang;
    hang.held = true;
    server.setResponse(QStringLiteral("/hang"), hang);
    SessionFile file(500, server.url("/ok").toString(), server.url("/hang").toString(), 20);

    int dead = 0;
    for (auto _ : state) {
        DeadLinkRun run(file.session, {}, timeLimitMs);
        QSignalSpy finished(&run, &DeadLinkRun::Finished);
        run.Start();
        finished.wait(10 * timeLimitMs + 60000);
        dead = run.DeadCount();
        state.PauseTiming();
        server.release();
        state.ResumeTiming();
    }
    state.counters["dead"] = dead;
    state.counters["time_limit_s"] = timeLimitMs / 1000.0;
}
BENCHMARK(DeadLinkRunWithHangs)
    ->Arg(20000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

void PingRunOnLoopback(benchmark::State& state)
{
    SessionFile file(1000, QStringLiteral("http://") + testsupport::LoopbackWebName + QStringLiteral("/"));
    int answered = 0;
    double pingMs = 0;
    for (auto _ : state) {
        PingRun run(file.session, testsupport::LoopbackEcho());
        answered = 0;
        QElapsedTimer clock;
        qint64 firstStart = -1, lastAnswer = 0;
        QObject::connect(&run, &PingRun::EntryStarted, [&](int, const QString&) {
            if (firstStart < 0)
                firstStart = clock.nsecsElapsed();
        });
        QObject::connect(&run, &PingRun::EntryPinged, [&](int, const QString& text) {
            lastAnswer = clock.nsecsElapsed();
            if (text != PingRun::NoAnswerText)
                ++answered;
        });
        QSignalSpy finished(&run, &PingRun::Finished);
        clock.start();
        run.Start();
        finished.wait(600000);
        pingMs += (lastAnswer - firstStart) / 1e6;
    }
    state.counters["answered"] = answered;
    // The pings alone, from the first one sent to the last answer, without reading and saving the
    // file around them.
    state.counters["ping_ms"] = pingMs / double(state.iterations());
}
BENCHMARK(PingRunOnLoopback)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The peer: one ICMP socket (datagram where the system allows it, raw otherwise), count echoes to
// 127.0.0.1 with inFlight of them outstanding, each reply matched by identifier and sequence.
int barePings(int count, int inFlight)
{
    bool datagram = true;
    int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (fd < 0) {
        datagram = false;
        fd = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    }
    if (fd < 0)
        return -1;
    const quint16 identifier = quint16(::getpid());
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto send = [&](quint16 sequence) {
        unsigned char packet[64] = {};
        icmphdr header{};
        header.type = ICMP_ECHO;
        header.un.echo.id = htons(identifier);
        header.un.echo.sequence = htons(sequence);
        std::memcpy(packet, &header, sizeof header);
        std::memset(packet + sizeof header, 0xAA, sizeof packet - sizeof header);
        quint32 sum = 0;
        for (size_t i = 0; i < sizeof packet; i += 2)
            sum += quint32(packet[i]) << 8 | packet[i + 1];
        while (sum >> 16)
            sum = (sum & 0xFFFF) + (sum >> 16);
        const quint16 checksum = htons(quint16(~sum));
        std::memcpy(packet + 2, &checksum, 2);
        ::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    };
    int sent = 0, answered = 0;
    for (; sent < std::min(inFlight, count); ++sent)
        send(quint16(sent));
    unsigned char buffer[1500];
    while (answered < count) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 5000) <= 0)
            break;
        const ssize_t length = ::recv(fd, buffer, sizeof buffer, 0);
        const size_t offset = datagram ? 0 : size_t(buffer[0] & 0x0F) * 4;
        if (length < ssize_t(offset + sizeof(icmphdr)))
            continue;
        icmphdr reply;
        std::memcpy(&reply, buffer + offset, sizeof reply);
        if (reply.type != ICMP_ECHOREPLY || (!datagram && ntohs(reply.un.echo.id) != identifier) ||
            ntohs(reply.un.echo.sequence) >= sent)
            continue;
        ++answered;
        if (sent < count)
            send(quint16(sent++));
    }
    ::close(fd);
    return answered;
}

void BarePingerOnLoopback(benchmark::State& state)
{
    int answered = 0;
    double pingMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        answered = barePings(1000, PingRun::DefaultParallel);
        pingMs += clock.nsecsElapsed() / 1e6;
    }
    state.counters["answered"] = answered;
    state.counters["ping_ms"] = pingMs / double(state.iterations());
}
BENCHMARK(BarePingerOnLoopback)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
