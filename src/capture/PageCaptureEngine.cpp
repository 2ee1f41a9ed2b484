/*
 * Runs page captures on capture threads of their own, either for a caller that waits or from an
 * owned request queue drained by a single queue thread. CapturePage starts a thread over the
 * caller's request and spins a local event loop until it ends. Enqueue hands the request to
 * m_queue; the queue thread takes a gate slot from m_threadCount before it starts each queued
 * thread. A queued thread reports through ThreadDone, which moves it to m_finished, and the queue
 * thread waits for and deletes it on its next pass. m_listLock guards the queue, the thread lists
 * and the wake flag, and m_countLock guards the result counters.
 */
#include "capture/PageCaptureEngine.h"

#include "capture/CaptureLog.h"
#include "capture/PageCaptureInfo.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>

namespace {

const QString NoAddress = QStringLiteral("00000000");

// The timer starts on first use as a function-local static, whose initialisation is thread-safe,
// so values are milliseconds since that first call. Only differences are meaningful, as in the
// capture thread's Now() - startTime.
qint64 steadyMs()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

} // namespace

// The queue thread starts in the body, after every member is initialised, so Execute never sees an
// unbuilt lock or list. If the thread cannot be made, the error is only logged and m_queueThread
// stays unjoinable; queued requests then stay in m_queue until the destructor deletes them.
TMultithreadedPageCaptureEngine::TMultithreadedPageCaptureEngine(TLog* log,
                                                                 CaptureBrowserFactory browserFactory,
                                                                 QObject* parent)
    : QObject(parent), m_log(log), m_browserFactory(std::move(browserFactory)), m_clock(steadyMs)
{
    try {
        m_queueThread = std::thread([this] { Execute(); });
    } catch (const std::exception& error) {
        m_log->WriteEntry(LogEntryType::Error,
                          NoAddress +
                              QStringLiteral(" Error creating TMultithreadedPageCaptureEngine thread - ") +
                              QString::fromLocal8Bit(error.what()));
    }
}

TMultithreadedPageCaptureEngine::~TMultithreadedPageCaptureEngine()
{
    // Joining the queue thread first means nothing starts a new capture thread or touches the
    // lists while they are emptied below.
    Terminate();
    // An interruption request only sets a flag, so asking again is harmless; the waits below need
    // every running capture to have been asked to stop.
    Cancel();
    QList<TPageCaptureThread*> threads;
    {
        std::lock_guard guard(m_listLock);
        // CapturePage's threads belong to a caller that is still waiting; the engine must outlive it.
        Q_ASSERT(m_waitedFor.isEmpty());
        threads = m_running + m_finished;
        m_running.clear();
        m_finished.clear();
        m_runningCount = 0;
        // m_queue holds owned requests that never got a thread, so they are deleted here.
        qDeleteAll(m_queue);
        m_queue.clear();
        m_queuedCount = 0;
    }
    // A running thread removes itself from m_running when it ends; it was taken out above, so it
    // must not find the list again: wait for each before deleting.
    for (TPageCaptureThread* thread : threads) {
        thread->wait();
        delete thread;
    }
    {
        // Threads that ended between the copy and their wait moved themselves to m_finished.
        std::lock_guard guard(m_listLock);
        threads = std::exchange(m_finished, {});
    }
    for (TPageCaptureThread* thread : threads) {
        thread->wait();
        delete thread;
    }
}

// Setting m_workSignalled lets the wait predicate in Execute pass; the queue thread then reads
// m_terminating under the lock and leaves its loop. A later call finds the thread unjoinable and
// only repeats the flags and Cancel.
void TMultithreadedPageCaptureEngine::Terminate()
{
    {
        std::lock_guard guard(m_listLock);
        m_terminating = true;
        m_workSignalled = true;
    }
    // Notifying after the lock is released keeps the woken thread from blocking on it at once.
    m_workEvent.notify_all();
    // A queue thread waiting for a slot of a full gate gets one when a cancelled capture ends.
    Cancel();
    if (m_queueThread.joinable())
        m_queueThread.join();
}

// The request is borrowed (queued is false), so the thread never deletes it and calls none of
// OnStart, OnDone, ThreadDone or the gate. Because the local event loop can dispatch a second
// CapturePage, two nested calls emit captureRunningChanged(true) once and (false) once.
void TMultithreadedPageCaptureEngine::CapturePage(TPageCaptureInfo& info)
{
    std::unique_ptr<TPageCaptureThread> thread;
    bool first = false;
    try {
        thread = std::make_unique<TPageCaptureThread>(m_log, this, false, &info);
        {
            std::lock_guard guard(m_countLock);
            // Counted before the thread starts, because the thread's CountResult decrements it.
            ++m_counters.outstanding;
        }
        {
            std::lock_guard guard(m_listLock);
            first = m_waitedFor.isEmpty();
            m_waitedFor.append(thread.get());
        }
        if (first)
            emit captureRunningChanged(true);
        QEventLoop loop;
        // Connected before start, so the finished signal cannot be missed; the isFinished test
        // skips exec when the thread has already ended.
        connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
        thread->start();
        // The caller's windows stay responsive; the capture ends by itself (its time-out) or by
        // Cancel.
        if (!thread->isFinished())
            loop.exec();
        // finished is emitted while the thread is still leaving run, so wait makes sure it has
        // returned before the thread object is deleted.
        thread->wait();
    } catch (const std::exception& error) {
        info.Status = CaptureStatus::Failed;
        info.Message = QStringLiteral("Error capturing page image for URL \"") + info.CapturePageURL +
                       QStringLiteral("\"; Exception Address = ") + NoAddress +
                       QStringLiteral("; Exception Message = ") + QString::fromLocal8Bit(error.what());
        m_log->WriteEntry(LogEntryType::Error, info.Message);
    }
    bool last = false;
    {
        std::lock_guard guard(m_listLock);
        // The removeAll test keeps a thread that never reached the list (its construction threw)
        // from emitting false without a matching true.
        last = m_waitedFor.removeAll(thread.get()) > 0 && m_waitedFor.isEmpty();
    }
    thread.reset();
    if (last)
        emit captureRunningChanged(false);
}

// Only threads that already exist are asked; requests still in m_queue are untouched and start
// later. Each thread reacts when it next checks isInterruptionRequested.
void TMultithreadedPageCaptureEngine::Cancel()
{
    std::lock_guard guard(m_listLock);
    for (TPageCaptureThread* thread : m_waitedFor + m_running)
        thread->requestInterruption();
}

// After Terminate the request is refused and deleted when info goes out of scope; otherwise
// ownership passes to m_queue through release.
void TMultithreadedPageCaptureEngine::Enqueue(std::unique_ptr<TPageCaptureInfo> info)
{
    {
        std::lock_guard guard(m_listLock);
        if (m_terminating)
            return;
        m_queue.append(info.release());
        ++m_queuedCount;
        m_workSignalled = true;
    }
    m_workEvent.notify_all();
}

// Called once per capture by its thread with the final status; Failed, Terminated and any other
// status fall into other, so status 5 counts as other.
void TMultithreadedPageCaptureEngine::CountResult(quint8 status)
{
    std::lock_guard guard(m_countLock);
    --m_counters.outstanding;
    if (status == CaptureStatus::Captured)
        ++m_counters.captured;
    else if (status == CaptureStatus::TimedOut)
        ++m_counters.timedOut;
    else
        ++m_counters.other;
}

// The last step of a queued thread's run. If the destructor has already cleared m_running,
// removeOne fails and the thread is not added to m_finished.
void TMultithreadedPageCaptureEngine::ThreadDone(TPageCaptureThread* thread)
{
    {
        std::lock_guard guard(m_listLock);
        if (!m_running.removeOne(thread))
            return;
        m_finished.append(thread);
        --m_runningCount;
        m_workSignalled = true;
    }
    m_workEvent.notify_all();
}

TMultithreadedPageCaptureEngine::Counters TMultithreadedPageCaptureEngine::Counts() const
{
    std::lock_guard guard(m_countLock);
    return m_counters;
}

qint32 TMultithreadedPageCaptureEngine::RunningCount() const
{
    std::lock_guard guard(m_listLock);
    return m_runningCount;
}

qint32 TMultithreadedPageCaptureEngine::QueuedCount() const
{
    std::lock_guard guard(m_listLock);
    return m_queuedCount;
}

// The list is taken under the lock, but waiting and deleting happen outside it, so a thread that
// still has to call ThreadDone can take the lock. ThreadDone is the last thing run does, so each
// wait returns soon.
void TMultithreadedPageCaptureEngine::reapFinished()
{
    QList<TPageCaptureThread*> finished;
    {
        std::lock_guard guard(m_listLock);
        finished = std::exchange(m_finished, {});
    }
    for (TPageCaptureThread* thread : finished) {
        thread->wait();
        delete thread;
    }
}

// The queue thread: waits for work, takes a slot of the gate, and starts a capture thread for the
// first waiting request.
void TMultithreadedPageCaptureEngine::Execute()
{
    // Only one request starts per pass, so while more are queued the next pass skips the wait.
    bool moreWaiting = false;
    for (;;) {
        try {
            if (!moreWaiting) {
                std::unique_lock guard(m_listLock);
                // The predicate covers spurious wake-ups and signals sent before the thread began
                // waiting.
                m_workEvent.wait(guard, [this] { return m_workSignalled; });
                m_workSignalled = false;
            }
            reapFinished();
            // When Increment refuses, moreWaiting is cleared so the next pass waits; a ThreadDone
            // signal wakes it again once a capture ends.
            if (!m_threadCount.Increment(m_maxCaptureThreads)) {
                moreWaiting = false;
                continue;
            }
            // Counted before the thread can count its result; given back when nothing starts.
            {
                std::lock_guard counts(m_countLock);
                ++m_counters.outstanding;
            }
            bool started = false;
            bool terminating = false;
            std::unique_ptr<TPageCaptureInfo> failed;
            {
                std::lock_guard guard(m_listLock);
                terminating = m_terminating;
                if (!terminating && !m_queue.isEmpty()) {
                    TPageCaptureInfo* request = m_queue.takeFirst();
                    --m_queuedCount;
                    try {
                        // A queued thread owns its request; it deletes it in its destructor unless
                        // OnDone has taken it.
                        auto thread = std::make_unique<TPageCaptureThread>(m_log, this, true, request);
                        m_running.append(thread.get());
                        ++m_runningCount;
                        // From here the thread is owned through m_running and later m_finished,
                        // and deleted by reapFinished or the destructor. It is in m_running before
                        // it starts, so its ThreadDone always finds it.
                        thread.release()->start();
                        started = true;
                    } catch (const std::exception& error) {
                        // The request goes back under a unique_ptr, so it is either handed to
                        // OnDone or deleted at the end of the pass.
                        failed.reset(request);
                        failed->Status = CaptureStatus::Failed;
                        failed->Message =
                            QStringLiteral("Error creating TPageCaptureThread for URL \"") +
                            failed->CapturePageURL + QStringLiteral("\"; Exception Address = ") + NoAddress +
                            QStringLiteral("; Exception Message = ") + QString::fromLocal8Bit(error.what());
                    }
                }
                moreWaiting = !terminating && !m_queue.isEmpty();
            }
            if (!started) {
                std::lock_guard counts(m_countLock);
                --m_counters.outstanding;
            }
            if (failed) {
                m_log->WriteEntry(LogEntryType::Error, failed->Message);
                // For a request that never got a thread, OnDone runs on the queue thread instead
                // of a capture thread.
                if (m_onDone)
                    m_onDone(std::move(failed));
            }
            // The slot taken above goes back whenever no thread started, including when the queue
            // was empty or the engine is terminating.
            if (!started)
                m_threadCount.Decrement();
            // Requests left in m_queue are deleted by the destructor.
            if (terminating)
                break;
        } catch (const std::exception& error) {
            m_log->WriteEntry(
                LogEntryType::Error,
                NoAddress +
                    QStringLiteral(" Error in TMultithreadedPageCaptureEngine queue processing thread - ") +
                    QString::fromLocal8Bit(error.what()));
            // Any exception ends the queue thread for good; later Enqueue calls still append
            // requests, but nothing starts them.
            break;
        }
    }
}
