// The page capture engine: runs each capture in a capture thread of its own, either at once for a
// caller that waits (CapturePage) or from its queue, with a gate on the number of capture threads
// running together, and counts the results.
#pragma once

#include "capture/PageCaptureThread.h"
#include "capture/ThreadCount.h"

#include <QList>
#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TLog;
struct TPageCaptureInfo;

class TMultithreadedPageCaptureEngine : public QObject
{
    Q_OBJECT

public:
    using DoneProc = std::function<void(std::unique_ptr<TPageCaptureInfo>)>;
    using StartProc = std::function<void(TMultithreadedPageCaptureEngine*)>;

    static constexpr qint32 DefaultMaxCaptureThreads = 10;

    // The log must outlive the engine. The factory makes each capture's browser on the capture's
    // own thread.
    TMultithreadedPageCaptureEngine(TLog* log, CaptureBrowserFactory browserFactory,
                                    QObject* parent = nullptr);
    // Ends the queue thread, cancels running captures and waits for every thread to end.
    ~TMultithreadedPageCaptureEngine() override;
    TMultithreadedPageCaptureEngine(const TMultithreadedPageCaptureEngine&) = delete;
    TMultithreadedPageCaptureEngine& operator=(const TMultithreadedPageCaptureEngine&) = delete;

    // Runs one capture in a new thread and returns when it has ended, with the result in info. The
    // caller's event loop keeps running meanwhile; Cancel ends the capture with status 5.
    void CapturePage(TPageCaptureInfo& info);
    // Asks every running capture to end; each ends with status 5.
    void Cancel();
    // Places a request in the queue; its capture thread starts when a slot of the gate is free.
    void Enqueue(std::unique_ptr<TPageCaptureInfo> info);
    // Ends the queue thread (once; later calls do nothing).
    void Terminate();

    void CountResult(quint8 status);
    // A queued capture thread has ended.
    void ThreadDone(TPageCaptureThread* thread);

    void SetOnDone(DoneProc onDone) { m_onDone = std::move(onDone); }
    void SetOnStart(StartProc onStart) { m_onStart = std::move(onStart); }
    void SetMaxCaptureThreads(qint32 count) { m_maxCaptureThreads = count; }
    void SetClock(MonotonicClock clock) { m_clock = std::move(clock); }

    const DoneProc& OnDone() const { return m_onDone; }
    const StartProc& OnStart() const { return m_onStart; }
    TThreadCount& ThreadCount() { return m_threadCount; }
    TLog* Log() const { return m_log; }
    qint64 Now() const { return m_clock(); }
    std::unique_ptr<CaptureBrowser> MakeBrowser() const { return m_browserFactory(); }

    struct Counters
    {
        qint32 outstanding = 0;
        qint32 captured = 0;
        qint32 timedOut = 0;
        qint32 other = 0;
    };
    Counters Counts() const;
    qint32 RunningCount() const;
    qint32 QueuedCount() const;

signals:
    // True while at least one capture of CapturePage runs (for a dialog that waits for it).
    void captureRunningChanged(bool running);

private:
    void Execute();
    void reapFinished();

    TLog* m_log;
    CaptureBrowserFactory m_browserFactory;
    MonotonicClock m_clock;
    DoneProc m_onDone;
    StartProc m_onStart;

    mutable std::mutex m_listLock;
    std::condition_variable m_workEvent;
    bool m_workSignalled = false;
    bool m_terminating = false;
    QList<TPageCaptureInfo*> m_queue;       // owned
    QList<TPageCaptureThread*> m_running;   // queued threads still running
    QList<TPageCaptureThread*> m_finished;  // queued threads that ended, to be joined
    QList<TPageCaptureThread*> m_waitedFor; // threads of CapturePage, for Cancel
    qint32 m_runningCount = 0;
    qint32 m_queuedCount = 0;

    mutable std::mutex m_countLock;
    Counters m_counters;

    TThreadCount m_threadCount;
    qint32 m_maxCaptureThreads = DefaultMaxCaptureThreads;
    std::thread m_queueThread;
};
