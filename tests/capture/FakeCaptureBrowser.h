// A capture browser for tests of the engine and its threads: the page "completes" when the test
// says so, time passes only on the test's clock, and the rendered page is a known picture.
#pragma once

#include "capture/CaptureBrowser.h"
#include "capture/PageCaptureInfo.h"

#include <QImage>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

// The time the engine sees, moved only by the fakes.
struct FakeClock
{
    std::atomic<qint64> ms{0};
    qint64 operator()() const { return ms.load(); }
};

// What a test sets for its fakes and learns from them. Shared by every fake of one factory.
struct FakeScript
{
    FakeClock* clock = nullptr;
    int percent = 100;
    bool completes = true;   // the document completes on the first wait
    QString navigationError; // the navigation fails on the first wait with this error
    CaptureSetupResult setup;
    QString title = QStringLiteral("Fake Page");
    // What rendering gives instead of the picture: no document, or no image with this error.
    bool noDocument = false;
    QString renderError;
    std::function<void()> onFirstWait; // runs on the capture thread

    // A page that completes only when released (or when its capture is asked to end).
    bool held = false;
    std::mutex lock;
    std::condition_variable changed;
    int entered = 0;  // held waits begun so far
    int released = 0; // how many held waits may complete
    std::atomic<int> made{0};
    std::atomic<int> destroyed{0};

    void release()
    {
        std::lock_guard guard(lock);
        ++released;
        changed.notify_all();
    }
    // Waits (up to a limit that matters only on failure) until n held waits have begun.
    bool waitUntilEntered(int n)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(30), [&] { return entered >= n; });
    }
};

class FakeCaptureBrowser : public CaptureBrowser
{
public:
    explicit FakeCaptureBrowser(FakeScript* script) : m_script(script) { ++m_script->made; }
    ~FakeCaptureBrowser() override { ++m_script->destroyed; }

    CaptureSetupResult SetUp(const TPageCaptureInfo& info) override
    {
        m_size = QSize(info.CapturePageWidth, info.CapturePageHeight);
        return m_script->setup;
    }
    void Navigate(const QString&) override {}
    DocumentWait WaitForDocument(int waitMs) override
    {
        if (!m_waited && m_script->onFirstWait)
            m_script->onFirstWait();
        m_waited = true;
        if (!m_script->navigationError.isEmpty()) {
            // Time goes on, so that a capture that waited on regardless would time out.
            if (m_script->clock)
                m_script->clock->ms += waitMs;
            return DocumentWait::Failed;
        }
        if (m_script->held)
            return heldWait();
        if (m_script->completes)
            return DocumentWait::Done;
        if (m_script->clock)
            m_script->clock->ms += waitMs;
        return DocumentWait::Pending;
    }
    void ProcessPending() override {}
    QString NavigationError() const override { return m_script->navigationError; }
    int Percent() const override { return m_script->percent; }
    QString Title() override { return m_script->title; }
    CaptureRender Render() override
    {
        CaptureRender render;
        if (m_script->noDocument || !m_script->renderError.isEmpty()) {
            render.noDocument = m_script->noDocument;
            render.error = m_script->renderError;
            return render;
        }
        render.image = QImage(m_size, QImage::Format_RGB32);
        render.image.fill(Qt::blue);
        for (int y = 0; y < m_size.height(); ++y) {
            for (int x = 0; x < m_size.width() / 2; ++x)
                render.image.setPixel(x, y, qRgb(255, 0, 0));
        }
        return render;
    }
    void Release() override {}

private:
    DocumentWait heldWait()
    {
        std::unique_lock guard(m_script->lock);
        ++m_script->entered;
        m_script->changed.notify_all();
        // Wakes now and then to notice a request to end, as the real wait does.
        while (m_script->released == 0 && !QThread::currentThread()->isInterruptionRequested())
            m_script->changed.wait_for(guard, std::chrono::milliseconds(10));
        if (m_script->released == 0)
            return DocumentWait::Pending;
        --m_script->released;
        return DocumentWait::Done;
    }

    FakeScript* m_script;
    QSize m_size;
    bool m_waited = false;
};
