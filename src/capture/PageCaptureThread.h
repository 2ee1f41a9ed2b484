// One capture on a thread of its own: the browser is made on this thread and runs its event loop
// here, the page is waited for with a time-out, rendered, encoded and saved, and the result is
// left in the request.
#pragma once

#include "capture/CaptureBrowser.h"

#include <QThread>
#include <functional>
#include <memory>

class TLog;
class TMultithreadedPageCaptureEngine;
struct TPageCaptureInfo;

using CaptureBrowserFactory = std::function<std::unique_ptr<CaptureBrowser>()>;
// Milliseconds on a clock that never goes back (time-outs must not follow changes of the date).
using MonotonicClock = std::function<qint64()>;

class TPageCaptureThread : public QThread
{
    Q_OBJECT

public:
    // A queued thread owns its request and hands it to the engine's OnDone when it ends.
    TPageCaptureThread(TLog* log, TMultithreadedPageCaptureEngine* engine, bool queued,
                       TPageCaptureInfo* info);
    ~TPageCaptureThread() override;

    bool Queued() const { return m_queued; }
    TPageCaptureInfo* Info() const { return m_info; }

protected:
    void run() override;

private:
    void Execute();
    bool capture(CaptureBrowser& browser);
    bool waitForPage(CaptureBrowser& browser, qint64 startTime);
    bool renderAndSave(CaptureBrowser& browser);
    void finish(quint8 status, const QString& message, quint8 logType);
    void release(std::unique_ptr<CaptureBrowser> browser);
    QString quotedUrl() const;

    TLog* m_log;
    TMultithreadedPageCaptureEngine* m_engine;
    const bool m_queued;
    TPageCaptureInfo* m_info;
};
