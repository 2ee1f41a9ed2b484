#include "platform/PingCheck.h"

#include "platform/Ticmp.h"

#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <optional>

// Shared by the check and its worker: the worker takes the pings the check hands it and hands its
// outcome over only while the check is still there; the check's destructor cuts the link under
// the same lock, which also tells the worker to end.
struct PingCheck::Link
{
    struct Ping
    {
        PingFunction ping;
        QString host;
        int timeOutMs = 0;
    };

    std::mutex mutex;
    std::condition_variable wake;
    PingCheck* check = nullptr;
    std::optional<Ping> next;
};

PingOutcome PingOutcomeOf(const QString& host, const Ticmp& icmp, const TicmpReply* reply)
{
    PingOutcome outcome;
    outcome.host = host;
    outcome.answered = Ticmp::IsAnswered(reply);
    outcome.roundTripMs = outcome.answered ? int(reply->RoundTripTime) : 0;
    outcome.setupError = icmp.SetupError();
    return outcome;
}

PingCheck::PingCheck(QObject* parent, PingFunction ping)
    : QObject(parent), m_ping(ping ? std::move(ping) : PingFunction(&PingCheck::PingOnce)),
      m_link(std::make_shared<Link>())
{
    m_link->check = this;
}

PingCheck::~PingCheck()
{
    const std::lock_guard<std::mutex> lock(m_link->mutex);
    m_link->check = nullptr;
    m_link->next.reset();
    m_link->wake.notify_all();
}

void PingCheck::SetPingFunction(PingFunction ping)
{
    m_ping = ping ? std::move(ping) : PingFunction(&PingCheck::PingOnce);
}

PingOutcome PingCheck::PingOnce(const QString& host, int timeOutMs)
{
    Ticmp icmp;
    icmp.SetTimeOut(timeOutMs);
    icmp.SetHostName(host);
    const TicmpReply* reply = icmp.Ping();
    return PingOutcomeOf(host, icmp, reply);
}

bool PingCheck::Start(const QString& host, int timeOutMs)
{
    if (m_busy)
        return false;
    m_busy = true;
    if (!m_workerStarted) {
        m_workerStarted = true;
        QThread* worker = QThread::create([link = m_link] { Serve(link); });
        connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        worker->start();
    }
    const std::lock_guard<std::mutex> lock(m_link->mutex);
    m_link->next = Link::Ping{m_ping, host, timeOutMs};
    m_link->wake.notify_all();
    return true;
}

void PingCheck::Serve(const std::shared_ptr<Link>& link)
{
    std::unique_lock<std::mutex> lock(link->mutex);
    for (;;) {
        link->wake.wait(lock, [&] { return link->next || link->check == nullptr; });
        if (link->check == nullptr)
            return;
        const Link::Ping ping = std::move(*link->next);
        link->next.reset();
        lock.unlock();
        const PingOutcome outcome = ping.ping(ping.host, ping.timeOutMs);
        lock.lock();
        if (link->check == nullptr)
            return;
        // Posted while the lock holds the check alive; should the check go before the call runs,
        // its destructor removes the call with its other pending events.
        PingCheck* check = link->check;
        QMetaObject::invokeMethod(
            check, [check, outcome] { check->Delivered(outcome); }, Qt::QueuedConnection);
    }
}

void PingCheck::Delivered(const PingOutcome& outcome)
{
    m_busy = false;
    emit finished(outcome);
}
