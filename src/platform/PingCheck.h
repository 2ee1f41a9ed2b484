// Pings one host on a worker thread, so that the window stays responsive for the whole time-out,
// and reports the outcome on the thread the check belongs to.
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
    // A ping still running finishes on its own; its outcome is dropped.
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

    PingFunction m_ping;
    std::shared_ptr<Link> m_link;
    bool m_busy = false;
};
