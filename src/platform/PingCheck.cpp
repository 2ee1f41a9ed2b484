#include "platform/PingCheck.h"

#include "platform/Ticmp.h"

#include <QMetaObject>
#include <QThread>
#include <mutex>

// Shared by the check and its workers: a worker hands its outcome over only while the check is
// still there, and the check's destructor cuts the link under the same lock.
struct PingCheck::Link
{
    std::mutex mutex;
    PingCheck* check = nullptr;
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

    QThread* worker = QThread::create([link = m_link, ping = m_ping, host, timeOutMs] {
        const PingOutcome outcome = ping(host, timeOutMs);
        const std::lock_guard<std::mutex> lock(link->mutex);
        if (link->check == nullptr)
            return;
        // Posted while the lock holds the check alive; should the check go before the call runs,
        // its destructor removes the call with its other pending events.
        PingCheck* check = link->check;
        QMetaObject::invokeMethod(
            check,
            [check, outcome] {
                check->m_busy = false;
                emit check->finished(outcome);
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    return true;
}
