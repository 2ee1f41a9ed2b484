/*
 * Runs one page capture on a QThread of its own for the engine. run calls Execute and then, for a
 * queued thread, gives back its gate slot and reports to ThreadDone. Execute marks the request
 * Capturing, calls OnStart, makes a browser through the engine, and runs capture: SetUp, Navigate,
 * waitForPage's polling loop, then renderAndSave's encode and save. It then releases the browser,
 * turns any exception into Failed, counts the result and hands the request to OnDone. Each failing
 * step calls finish once and returns false. A queued thread owns its request and deletes it unless
 * OnDone takes it; a waited-for thread only borrows it.
 */
#include "capture/PageCaptureThread.h"

#include "capture/CaptureFiles.h"
#include "capture/CaptureLog.h"
#include "capture/PageCaptureEngine.h"
#include "capture/PageCaptureInfo.h"
#include "platform/browser/NavigationErrors.h"

#include <exception>

namespace {

// Interruption and the time-out are checked once per pass of waitForPage, so the wait passed to
// WaitForDocument sets how often they are checked.
constexpr int DocumentWaitSliceMs = 100;

// C++ exceptions carry no code address; the field keeps its place in the messages.
const QString NoAddress = QStringLiteral("00000000");

// A CaptureFileError supplies its own text in place of what().
QString exceptionText(const std::exception& error)
{
    if (const auto* file = dynamic_cast<const CaptureFileError*>(&error))
        return file->Text();
    return QString::fromLocal8Bit(error.what());
}

// SetProperties and None share the generic text; capture calls this only when a step failed.
QString setupText(CaptureSetupStep step)
{
    switch (step) {
    case CaptureSetupStep::CreateBrowser:
        return QStringLiteral("Error creating embeddeb web browser control");
    case CaptureSetupStep::AttachBrowser:
        return QStringLiteral("Error initializing browser parent window");
    case CaptureSetupStep::SetProperties:
    case CaptureSetupStep::None:
        break;
    }
    return QStringLiteral("Error setting embeddeb web browser properties");
}

} // namespace

// queued decides both who owns info and whether the engine's gate, ThreadDone, OnStart and OnDone
// are used.
TPageCaptureThread::TPageCaptureThread(TLog* log, TMultithreadedPageCaptureEngine* engine, bool queued,
                                       TPageCaptureInfo* info)
    : m_log(log), m_engine(engine), m_queued(queued), m_info(info)
{
}

// Waiting first keeps a still-running capture from using a deleted request. After OnDone has taken
// the request m_info is null, and deleting it does nothing.
TPageCaptureThread::~TPageCaptureThread()
{
    wait();
    if (m_queued)
        delete m_info;
}

// The slot is given back before ThreadDone wakes the queue thread, so that thread finds a free
// slot when it next tries the gate.
void TPageCaptureThread::run()
{
    Execute();
    if (m_queued) {
        m_engine->ThreadCount().Decrement();
        m_engine->ThreadDone(this);
    }
}

QString TPageCaptureThread::quotedUrl() const
{
    return QStringLiteral("\"") + m_info->CapturePageURL + QStringLiteral("\"");
}

// Overwrites Status and Message, so the last call decides what the caller sees.
void TPageCaptureThread::finish(quint8 status, const QString& message, quint8 logType)
{
    m_info->Status = status;
    m_info->Message = message;
    m_log->WriteEntry(logType, message);
}

void TPageCaptureThread::Execute()
{
    TPageCaptureInfo& info = *m_info;
    info.Status = CaptureStatus::Capturing;
    // Only queued captures call OnStart; an exception from it is logged and the capture still goes
    // on.
    if (m_queued && m_engine->OnStart()) {
        try {
            m_engine->OnStart()(m_engine);
        } catch (const std::exception& error) {
            m_log->WriteEntry(LogEntryType::Error,
                              QStringLiteral("The status update callback procedure generated the following "
                                             "exception: ") +
                                  exceptionText(error));
        }
    }

    std::unique_ptr<CaptureBrowser> browser;
    QString raised;
    try {
        // Cancelled before any browser exists: the status is set without a message or log entry.
        if (isInterruptionRequested()) {
            info.Status = CaptureStatus::Terminated;
        } else {
            browser = m_engine->MakeBrowser();
            capture(*browser);
        }
    } catch (const std::exception& error) {
        // The catch-all keeps any exception from leaving run, which for a thread would end the
        // program.
        raised = exceptionText(error);
    } catch (...) {
        raised = QStringLiteral("unknown error");
    }
    // The browser is released on every path, before the failure is recorded; release logs its own
    // errors and never throws.
    release(std::move(browser));
    // A caught exception replaces whatever status capture had set with Failed.
    if (!raised.isNull())
        finish(CaptureStatus::Failed,
               QStringLiteral("Error attempting to capture page for URL ") + quotedUrl() +
                   QStringLiteral("; Exception Address = ") + NoAddress +
                   QStringLiteral("; Exception Message = ") + raised,
               LogEntryType::Error);

    try {
        // Each capture is counted once, with its final status, matching the outstanding count the
        // engine added before start.
        m_engine->CountResult(info.Status);
    } catch (const std::exception& error) {
        m_log->WriteEntry(LogEntryType::Error, QStringLiteral("An attempt to update the capture completion "
                                                              "statistics for ") +
                                                   info.CapturePageURL +
                                                   QStringLiteral(" generated the following exception: ") +
                                                   exceptionText(error));
    }
    if (m_queued && m_engine->OnDone()) {
        // The address is copied because OnDone takes ownership and may destroy the request.
        const QString url = info.CapturePageURL;
        try {
            // Exchanging m_info for null hands the request to OnDone and keeps the destructor from
            // deleting it.
            m_engine->OnDone()(std::unique_ptr<TPageCaptureInfo>(std::exchange(m_info, nullptr)));
        } catch (const std::exception& error) {
            m_log->WriteEntry(LogEntryType::Error,
                              QStringLiteral("The callback procedure for ") + url +
                                  QStringLiteral(" generated the following exception: ") +
                                  exceptionText(error));
        }
    }
}

bool TPageCaptureThread::capture(CaptureBrowser& browser)
{
    TPageCaptureInfo& info = *m_info;
    // The clock starts before SetUp, so setup time counts toward the time-out.
    const qint64 startTime = m_engine->Now();
    const CaptureSetupResult setup = browser.SetUp(info);
    if (setup.failedStep != CaptureSetupStep::None) {
        finish(CaptureStatus::Failed,
               setupText(setup.failedStep) + QStringLiteral(" for URL ") + quotedUrl() +
                   QStringLiteral("; Exception Address = ") + NoAddress +
                   QStringLiteral("; Exception Message = ") + setup.error,
               LogEntryType::Error);
        return false;
    }
    browser.Navigate(info.CapturePageURL);
    if (!waitForPage(browser, startTime))
        return false;
    return renderAndSave(browser);
}

// Each pass processes pending browser work, checks interruption, waits one slice, then acts on the
// result. With CaptureTimeoutSeconds 60 and CaptureMinProgressToKeep 100, a page still loading at
// 95 percent after 61 seconds ends TimedOut. With a minimum of 90 it is logged as a success note
// and captured anyway; at 100 percent it is captured without a note.
bool TPageCaptureThread::waitForPage(CaptureBrowser& browser, qint64 startTime)
{
    TPageCaptureInfo& info = *m_info;
    const auto timeoutText = [&](int percent) {
        return QStringLiteral("Page capture for URL ") + quotedUrl() + QStringLiteral(" timed out after ") +
               QString::number(info.CaptureTimeoutSeconds) + QStringLiteral(" second") +
               (info.CaptureTimeoutSeconds == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" at ") +
               QString::number(percent) + QStringLiteral(" percent completion");
    };
    bool ready = false;
    while (!ready) {
        browser.ProcessPending();
        if (isInterruptionRequested()) {
            finish(CaptureStatus::Terminated,
                   QStringLiteral("Page capture process terminated prior to completion for URL ") +
                       quotedUrl(),
                   LogEntryType::Warning);
            return false;
        }
        const DocumentWait wait = browser.WaitForDocument(DocumentWaitSliceMs);
        if (wait == DocumentWait::Abandoned) {
            finish(CaptureStatus::Terminated, QStringLiteral("Page capture abandoned for URL ") + quotedUrl(),
                   LogEntryType::Warning);
            return false;
        }
        if (wait == DocumentWait::Failed) {
            finish(CaptureStatus::Failed,
                   NavigationErrorText(browser.NavigationError()) + QStringLiteral(" - ") +
                       info.CapturePageURL,
                   LogEntryType::Error);
            return false;
        }
        ready = wait == DocumentWait::Done;
        // Integer division truncates: 60999 ms gives 60, which is not above 60, so the time-out
        // fires only once 61000 ms have passed.
        const qint64 elapsedSeconds = (m_engine->Now() - startTime) / 1000;
        if (!ready && elapsedSeconds > info.CaptureTimeoutSeconds) {
            const int percent = browser.Percent();
            if (percent < info.CaptureMinProgressToKeep) {
                finish(CaptureStatus::TimedOut, timeoutText(percent), LogEntryType::Warning);
                return false;
            }
            if (percent < 100)
                m_log->WriteEntry(LogEntryType::Success,
                                  timeoutText(percent) +
                                      QStringLiteral(" but was sufficiently complete to capture a page image "
                                                     "(minimum required completion percent was set to ") +
                                      QString::number(info.CaptureMinProgressToKeep) + QStringLiteral(")"));
            ready = true;
        }
    }
    return true;
}

bool TPageCaptureThread::renderAndSave(CaptureBrowser& browser)
{
    TPageCaptureInfo& info = *m_info;
    const QString& url = info.CapturePageURL;
    // A last check just before rendering; a cancel here sets Terminated without a message or log
    // entry.
    browser.ProcessPending();
    if (isInterruptionRequested()) {
        info.Status = CaptureStatus::Terminated;
        return false;
    }
    info.PageTitle = browser.Title();
    const CaptureRender render = browser.Render();
    // A scrollbar failure is only logged as Detail; the capture goes on.
    if (!render.scrollError.isEmpty()) {
        info.Message = QStringLiteral("Failed to hide scrollbars for URL ") + quotedUrl() +
                       QStringLiteral(" (this is probably not an HTML document); Exception Address = ") +
                       NoAddress + QStringLiteral("; Exception Message = ") + render.scrollError;
        m_log->WriteEntry(LogEntryType::Detail, info.Message);
    }
    // A failed render is told in the request too, so that the caller can show why.
    if (render.noDocument) {
        finish(CaptureStatus::Failed,
               QStringLiteral("Failed to load document; the URL may be invalid - ") + url,
               LogEntryType::Error);
        return false;
    }
    if (render.image.isNull()) {
        finish(CaptureStatus::Failed,
               QStringLiteral("Draw Result: ") + render.error + QStringLiteral(" - ") + url,
               LogEntryType::Error);
        return false;
    }
    // Types above Gif (3) are refused before any encoding.
    if (info.ImageFileType > ImageType::Gif) {
        finish(CaptureStatus::Failed,
               QStringLiteral("Unexpected PageCaptureInfo.ImageFileType of ") +
                   QString::number(info.ImageFileType) + QStringLiteral(" for URL ") + quotedUrl(),
               LogEntryType::Error);
        return false;
    }
    const EncodedImage encoded = EncodeImage(render.image, info.ImageFileType, info.ImageCompressionQuality,
                                             info.ImageGrayscaleConvert);
    info.ImageStream = encoded.stream;
    // For JPEG the quality reported by the encoder replaces the one requested.
    if (info.ImageFileType == ImageType::Jpeg)
        info.ImageCompressionQuality = encoded.jpegQuality;

    const QString path = CaptureTargetPath(info);
    // An empty stream means encoding produced nothing; GIF has its own explanation text.
    if (info.ImageStream.isEmpty()) {
        const QString why = info.ImageFileType == ImageType::Gif
                                ? QString::fromUtf8(GifNotWrittenText)
                                : QStringLiteral("system resources may be low");
        finish(CaptureStatus::Failed,
               QStringLiteral("Failed to capture page for URL ") + quotedUrl() + QStringLiteral(" (") + why +
                   QLatin1Char(')'),
               LogEntryType::Error);
        return false;
    }
    // The path actually written comes back in saved.path, and only that path is stored in
    // ImageFileName on success.
    const SaveResult saved =
        SaveImageFile(path, info.ImageStream, info.ImageFileOverwrite, info.UniqueSuffix);
    if (!saved.ok) {
        finish(
            CaptureStatus::Failed,
            QStringLiteral("Unable to save image file for URL ") + quotedUrl() +
                QStringLiteral(" to a file named \"") + saved.path +
                QStringLiteral("\" (there may be an existing file with this name that is in use or locked); "
                               "additional error information: ") +
                saved.error,
            LogEntryType::Error);
        return false;
    }
    info.ImageFileName = saved.path;
    finish(CaptureStatus::Captured,
           QStringLiteral("Captured page image for URL ") + quotedUrl() + QStringLiteral(" saved to \"") +
               saved.path + QStringLiteral("\""),
           LogEntryType::Success);
    return true;
}

// Called outside Execute's try, so errors are logged here rather than thrown; the browser is
// destroyed when the parameter goes out of scope, even if Release throws.
void TPageCaptureThread::release(std::unique_ptr<CaptureBrowser> browser)
{
    if (!browser)
        return;
    try {
        browser->ProcessPending();
        browser->Release();
        browser.reset();
    } catch (const std::exception& error) {
        m_log->WriteEntry(LogEntryType::Error, NoAddress +
                                                   QStringLiteral(" Error destroying TPageCaptureThread - ") +
                                                   exceptionText(error));
    }
}
