// What a capture needs of a browser: a page of the request's size with its download options,
// a navigation whose top-level document is waited for, the completion percent, the title and the
// page rendered as an image. Made and used on one thread, whose event loop it runs while it waits.
#pragma once

#include <QImage>
#include <QString>
#include <memory>

struct TPageCaptureInfo;

// Which step of setting up the browser failed; each has its own message.
enum class CaptureSetupStep
{
    None,
    CreateBrowser, // the browser could not be started
    AttachBrowser, // its window could not be reached
    SetProperties  // size, download options or pop-up refusal could not be set
};

struct CaptureSetupResult
{
    CaptureSetupStep failedStep = CaptureSetupStep::None;
    QString error;
};

enum class DocumentWait
{
    Done,      // the top-level document has completed
    Pending,   // not yet
    Abandoned, // the browser has gone
    Failed     // the navigation failed: NavigationError() says why
};

struct CaptureRender
{
    QImage image;        // null when rendering failed
    QString scrollError; // non-empty when the scroll bars could not be hidden (rendering went on)
    QString error;       // why there is no image
    bool noDocument = false;
};

class CaptureBrowser
{
public:
    virtual ~CaptureBrowser() = default;

    virtual CaptureSetupResult SetUp(const TPageCaptureInfo& info) = 0;
    virtual void Navigate(const QString& url) = 0;
    // Runs the event loop for up to waitMs, returning early when the document completes.
    virtual DocumentWait WaitForDocument(int waitMs) = 0;
    // Handles what has arrived without waiting.
    virtual void ProcessPending() = 0;
    // The browser's error for a navigation that failed ("net::ERR_NAME_NOT_RESOLVED"); empty while
    // none has.
    virtual QString NavigationError() const = 0;
    virtual int Percent() const = 0;
    virtual QString Title() = 0;
    // The page as shown, exactly the request's width and height, without scroll bars.
    virtual CaptureRender Render() = 0;
    // Ends the browser and removes everything it left behind.
    virtual void Release() = 0;
};

// Completion percent from a progress count and its maximum, as the browser control reported it.
int ProgressPercent(qint64 progress, qint64 maximum);
