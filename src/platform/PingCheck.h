// Pings one host at a time without ever blocking the thread the check belongs to, and reports the
// outcome there, from its event loop. The echo goes out on that thread's shared ICMP socket and
// its reply is read there too; only what may block (the look-up of a host name, which can hang on
// a name server, or a ping function given to the check) runs on a worker thread of the check's
// own. The worker is made when first needed and serves every later ping, so that a tool keeping a
// few checks busy over many hosts keeps as few threads.
#pragma once

#include "platform/TicmpLookup.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Ticmp;
class TicmpEchoQueue;
struct TicmpReply;

struct PingOutcome
{
    QString host;
    bool answered = false; // a reply came and its TTL was not 0
    int roundTripMs = 0;
    QString setupError; // why no ICMP socket could be opened; empty when it could
};

// The outcome of one ping of host through icmp, which returned reply.
PingOutcome PingOutcomeOf(const QString& host, const Ticmp& icmp, const TicmpReply* reply);

class PingCheck : public QObject
{
    Q_OBJECT

public:
    // Pings host once with that time-out and tells how it went; runs on the worker thread.
    using PingFunction = std::function<PingOutcome(const QString& host, int timeOutMs)>;

    // How the check pings: by default an ICMP echo whose host name the system's resolver looks
    // up; an echo whose names lookup looks up (used from several threads at once); or whatever
    // ping makes of it, on the worker.
    struct Method
    {
        Method() = default;
        Method(PingFunction ping) : ping(std::move(ping)) {}
        Method(std::shared_ptr<TicmpLookup> lookup) : lookup(std::move(lookup)) {}

        PingFunction ping;
        std::shared_ptr<TicmpLookup> lookup;
    };

    explicit PingCheck(QObject* parent = nullptr, Method method = {});
    // A ping still running is dropped: its echo's reply, or the look-up or ping function still
    // running on the worker, reports to nobody, and the worker ends once that is done.
    ~PingCheck() override;

    // Starts the ping; finished follows, never before Start returns. False, and nothing started,
    // while a ping still runs.
    bool Start(const QString& host, int timeOutMs);
    bool Busy() const { return m_busy; }
    // How the pings from now on are made (empty: the ICMP echo); a window's own check can so be
    // given an echo that answers when a test says so.
    void SetPingFunction(PingFunction ping) { m_method.ping = std::move(ping); }

signals:
    void finished(const PingOutcome& outcome);

private:
    struct Link;
    // Work for the worker: runs there, and hands back what is then to run on the check's thread.
    using Job = std::function<std::function<void()>()>;

    // The worker's loop: takes each job the check hands over until the check is gone.
    static void Serve(const std::shared_ptr<Link>& link);
    void RunOnWorker(Job job);
    void Resolved(const QString& host, const std::optional<TicmpLookup::Host>& found, int timeOutMs);
    void Echo(const QString& host, quint32 address, int timeOutMs);
    void Finish(const PingOutcome& outcome);
    void FinishLater(const PingOutcome& outcome);

    Method m_method;
    std::shared_ptr<Link> m_link;
    bool m_workerStarted = false;
    bool m_busy = false;
    // The queue of the echo under way, held only while one is, so that the socket closes when
    // the pinging is over.
    std::shared_ptr<TicmpEchoQueue> m_queue;
    std::optional<quint16> m_echo;
};
