#include "platform/PingCheck.h"

#include "platform/Ticmp.h"
#include "platform/TicmpEchoQueue.h"
#include "platform/TicmpLookup.h"
#include "platform/TicmpWire.h"

#include <QMetaObject>
#include <QThread>
#include <arpa/inet.h>
#include <condition_variable>
#include <mutex>
#include <utility>

// Shared by the check and its worker: the worker takes the jobs the check hands it and hands their
// results over only while the check is still there; the check's destructor cuts the link under
// the same lock, which also tells the worker to end.
struct PingCheck::Link
{
    std::mutex mutex;
    std::condition_variable wake;
    PingCheck* check = nullptr;
    Job next;
};

namespace {

PingOutcome outcomeOf(const QString& host, const TicmpReply* reply, const QString& setupError)
{
    PingOutcome outcome;
    outcome.host = host;
    outcome.answered = Ticmp::IsAnswered(reply);
    outcome.roundTripMs = outcome.answered ? int(reply->RoundTripTime) : 0;
    outcome.setupError = setupError;
    return outcome;
}

std::shared_ptr<TicmpLookup> systemLookup()
{
    static const std::shared_ptr<TicmpLookup> lookup = std::make_shared<TicmpSystemLookup>();
    return lookup;
}

} // namespace

PingOutcome PingOutcomeOf(const QString& host, const Ticmp& icmp, const TicmpReply* reply)
{
    return outcomeOf(host, reply, icmp.SetupError());
}

PingCheck::PingCheck(QObject* parent, Method method)
    : QObject(parent), m_method(std::move(method)), m_link(std::make_shared<Link>())
{
    m_link->check = this;
}

PingCheck::~PingCheck()
{
    if (m_echo)
        m_queue->Cancel(*m_echo);
    const std::lock_guard<std::mutex> lock(m_link->mutex);
    m_link->check = nullptr;
    m_link->next = nullptr;
    m_link->wake.notify_all();
}

bool PingCheck::Start(const QString& host, int timeOutMs)
{
    if (m_busy)
        return false;
    m_busy = true;

    if (m_method.ping) {
        RunOnWorker([this, ping = m_method.ping, host, timeOutMs] {
            const PingOutcome outcome = ping(host, timeOutMs);
            return std::function<void()>([this, outcome] { Finish(outcome); });
        });
        return true;
    }

    QString setupError;
    m_queue = TicmpEchoQueue::OfThisThread(setupError);
    if (!m_queue) {
        FinishLater(outcomeOf(host, nullptr, setupError));
        return true;
    }
    // inet_addr keeps the classic forms of a dotted address ("127.1", octal and hex parts); such
    // an address needs no look-up.
    const quint32 address = inet_addr(host.toLocal8Bit().constData());
    if (address != Ticmp::NoAddress) {
        Echo(host, address, timeOutMs);
        return true;
    }
    const std::shared_ptr<TicmpLookup> lookup = m_method.lookup ? m_method.lookup : systemLookup();
    if (!lookup->MayBlock(host)) {
        Resolved(host, lookup->ByName(host), timeOutMs);
        return true;
    }
    RunOnWorker([this, lookup, host, timeOutMs] {
        const std::optional<TicmpLookup::Host> found = lookup->ByName(host);
        return std::function<void()>([this, found, host, timeOutMs] { Resolved(host, found, timeOutMs); });
    });
    return true;
}

void PingCheck::Resolved(const QString& host, const std::optional<TicmpLookup::Host>& found, int timeOutMs)
{
    if (found)
        Echo(host, found->address, timeOutMs);
    else
        FinishLater(outcomeOf(host, nullptr, QString()));
}

void PingCheck::Echo(const QString& host, quint32 address, int timeOutMs)
{
    static const QByteArray data(ticmpwire::RequestSize, ticmpwire::RequestFill);
    m_echo = m_queue->Send(address, data, ticmpwire::RequestTtl, timeOutMs,
                           [this, host](std::optional<TicmpEchoSocket::Echo> echo) {
                               m_echo.reset();
                               TicmpReply reply;
                               if (echo) {
                                   reply.RoundTripTime = quint32(echo->roundTripMs);
                                   reply.Options.Ttl = echo->ttl;
                               }
                               Finish(outcomeOf(host, echo ? &reply : nullptr, QString()));
                           });
    if (!m_echo)
        FinishLater(outcomeOf(host, nullptr, QString()));
}

void PingCheck::Finish(const PingOutcome& outcome)
{
    // The queue stays open while the outcome is told, so that a check started again from it
    // finds the socket still there.
    const std::shared_ptr<TicmpEchoQueue> queue = std::exchange(m_queue, nullptr);
    m_busy = false;
    emit finished(outcome);
}

void PingCheck::FinishLater(const PingOutcome& outcome)
{
    QMetaObject::invokeMethod(
        this, [this, outcome] { Finish(outcome); }, Qt::QueuedConnection);
}

void PingCheck::RunOnWorker(Job job)
{
    if (!m_workerStarted) {
        m_workerStarted = true;
        QThread* worker = QThread::create([link = m_link] { Serve(link); });
        connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        worker->start();
    }
    const std::lock_guard<std::mutex> lock(m_link->mutex);
    m_link->next = std::move(job);
    m_link->wake.notify_all();
}

void PingCheck::Serve(const std::shared_ptr<Link>& link)
{
    std::unique_lock<std::mutex> lock(link->mutex);
    for (;;) {
        link->wake.wait(lock, [&] { return link->next || link->check == nullptr; });
        if (link->check == nullptr)
            return;
        const Job job = std::exchange(link->next, nullptr);
        lock.unlock();
        std::function<void()> then = job();
        lock.lock();
        if (link->check == nullptr)
            return;
        // Posted while the lock holds the check alive; should the check go before the call runs,
        // its destructor removes the call with its other pending events.
        QMetaObject::invokeMethod(link->check, std::move(then), Qt::QueuedConnection);
    }
}
