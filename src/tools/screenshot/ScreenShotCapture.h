// "Make Screenshot" without a window: checks the address and the format, asks before an existing
// file is replaced, runs one capture while the caller's event loop goes on, tells the user how it
// ended (through the dialog service), and keeps the file-name list.
#pragma once

#include "capture/PageCaptureThread.h"
#include "tools/screenshot/ScreenShotOptions.h"

#include <QObject>
#include <QStringList>

class TPageCaptureOptionsParser;

enum class ScreenShotOutcome
{
    Refused,  // the address or the format (GIF) was refused; nothing was captured
    Declined, // the user chose not to replace the existing file
    Captured,
    Failed,
    Cancelled // the user ended the capture
};

class ScreenShotCapture : public QObject
{
    Q_OBJECT

public:
    // Without a factory each capture runs in a headless Chromium of its own.
    explicit ScreenShotCapture(CaptureBrowserFactory browserFactory = {}, QObject* parent = nullptr);
    ~ScreenShotCapture() override;

    // Captures the page of the choice (choice.url as typed); returns when the capture has ended.
    // On success the file name joins fileNames (MruList::AddAfterUse).
    ScreenShotOutcome MakeScreenShot(ScreenShotChoice choice, QStringList& fileNames);
    // While a capture runs: ends it (status 5).
    void Cancel();
    bool Running() const { return m_parser != nullptr; }

    // The request of the last capture, as it ended.
    const TPageCaptureInfo& LastRequest() const { return m_last; }

signals:
    void runningChanged(bool running);

private:
    bool settleOverwrite(TPageCaptureInfo& info, int promptAnswer);

    CaptureBrowserFactory m_browserFactory;
    TPageCaptureOptionsParser* m_parser = nullptr; // while a capture runs
    bool m_cancelled = false;
    TPageCaptureInfo m_last;
};
