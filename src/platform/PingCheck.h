// Pings one host at a time on a worker thread of its own, so that the window stays responsive for
// the whole time-out, and reports the outcome on the thread the check belongs to. The worker is
// made at the first ping and serves every later one, so that a tool keeping a few checks busy
// over many hosts keeps as few threads.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class Ticmp;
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

    // ping empty: one echo through Ticmp (PingOnce).
    explicit PingCheck(QObject* parent = nullptr, PingFunction ping = {});
    // A ping still running finishes on its own, its outcome is dropped and the worker ends then.
    ~PingCheck() override;

    // Starts the ping; finished follows. False, and nothing started, while a ping still runs.
    bool Start(const QString& host, int timeOutMs);
    bool Busy() const { return m_busy; }
    // How the pings from now on are made (empty: PingOnce); a window's own check can so be given
    // an echo that answers when a test says so.
    void SetPingFunction(PingFunction ping);

    static PingOutcome PingOnce(const QString& host, int timeOutMs);

signals:
    void finished(const PingOutcome& outcome);

private:
    struct Link;

    // The worker's loop: takes each ping the check hands over until the check is gone.
    static void Serve(const std::shared_ptr<Link>& link);
    void Delivered(const PingOutcome& outcome);

    PingFunction m_ping;
    std::shared_ptr<Link> m_link;
    bool m_busy = false;
    bool m_workerStarted = false;
};
