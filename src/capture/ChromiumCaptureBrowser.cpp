/*
 * Runs a private headless Chromium for one capture over its DevTools connection. SetUp launches it
 * with a temporary profile, attaches a flattened session to its first window and sends the setup
 * commands in order. Navigate resets the per-page state and sends Page.navigate. WaitForDocument
 * spins a local event loop until both the navigation's answer and the top frame's load have
 * arrived, while handleEvent tracks the committed loader, the load and the request counts, and
 * answers paused requests to block resource types. Render takes a PNG screenshot sized to the set
 * page size, and Release ends the browser before removing its profile.
 */
#include "capture/ChromiumCaptureBrowser.h"

#include "capture/PageCaptureInfo.h"
#include "platform/browser/CdpConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

// Each blocking call waits up to CommandTimeoutMs; QuitTimeoutMs is what Release gives the browser
// to end.
constexpr int CommandTimeoutMs = 10000;
constexpr int QuitTimeoutMs = 3000;

} // namespace

// Whole percent, rounded down: zero for a non-positive maximum and 100 once progress reaches it.
// Below 100 items it computes progress*100/maximum, so 3 of 8 gives 37; from 100 items up it
// divides by maximum/100 rounded down.
int ProgressPercent(qint64 progress, qint64 maximum)
{
    if (maximum <= 0)
        return 0;
    if (progress >= maximum)
        return 100;
    const qint64 hundredth = maximum / 100;
    if (hundredth == 0)
        return int(progress * 100 / maximum);
    return int(progress / hundredth);
}

// Only stores the options; nothing starts until SetUp.
ChromiumCaptureBrowser::ChromiumCaptureBrowser(const BrowserLaunchOptions& options) : m_options(options) {}

ChromiumCaptureBrowser::~ChromiumCaptureBrowser()
{
    // Ends the browser process and deletes the temporary profile even when the caller never called
    // Release.
    Release();
}

QString ChromiumCaptureBrowser::ProfileFolder() const
{
    return m_profile ? m_profile->path() : QString();
}

CaptureSetupResult ChromiumCaptureBrowser::SetUp(const TPageCaptureInfo& info)
{
    // The size is used twice: for the device metrics override and for scaling the screenshot in
    // Render.
    m_width = info.CapturePageWidth;
    m_height = info.CapturePageHeight;
    const TDownloadOptions options = info.CaptureDownloadOptions;
    // Images and media are blocked unless their download flag is set; frames and client pull are
    // blocked only when their "no" flag is set.
    m_blockImages = !options.testFlag(DLCTL_DLIMAGES);
    m_blockFrames = options.testFlag(DLCTL_NO_FRAMEDOWNLOAD);
    m_blockMedia = !options.testFlag(DLCTL_VIDEOS);
    m_blockClientPull = options.testFlag(DLCTL_NO_CLIENTPULL);

    // mkdtemp makes the folder readable by its owner only.
    m_profile =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quillaby-capture-XXXXXX"));
    // A folder that cannot be made counts as a failure to create the browser.
    if (!m_profile->isValid())
        return {CaptureSetupStep::CreateBrowser, m_profile->errorString()};
    // Fresh launch options are built so that headless mode and the new profile are always forced;
    // program, localAddressesOnly and startTimeoutMs come from the constructor's options.
    BrowserLaunchOptions launch;
    launch.program = m_options.program;
    launch.localAddressesOnly = m_options.localAddressesOnly;
    launch.startTimeoutMs = m_options.startTimeoutMs;
    launch.headless = true;
    launch.profileFolder = m_profile->path();
    m_browser = std::make_unique<ChromiumBrowser>();
    if (!m_browser->Launch(launch))
        return {CaptureSetupStep::CreateBrowser, m_browser->ErrorString()};
    // A plain pointer into the browser's connection; Release clears it before the browser is
    // reset.
    m_connection = m_browser->Connection();

    const QList<BrowserWindowInfo> windows = m_browser->Windows();
    if (windows.isEmpty())
        return {CaptureSetupStep::AttachBrowser, QStringLiteral("The browser has no window.")};
    // The first window is the one captured; any others that exist now or open later are closed.
    m_windowId = windows.first().id;
    // Pop-up windows are refused: a page gets no window besides the one being captured.
    connect(m_browser.get(), &ChromiumBrowser::windowOpened, this,
            [this](const BrowserWindowInfo& window) { refuseWindow(window.id); });
    for (const BrowserWindowInfo& window : windows.mid(1))
        refuseWindow(window.id);

    // Sent at browser level with no session id; "flatten" makes the new session's traffic share
    // this connection, tagged with the sessionId that handleEvent filters on.
    const CdpReply attached = m_connection->Call(
        QStringLiteral("Target.attachToTarget"),
        {{QStringLiteral("targetId"), m_windowId}, {QStringLiteral("flatten"), true}}, {}, CommandTimeoutMs);
    if (!attached.ok)
        return {CaptureSetupStep::AttachBrowser, attached.error};
    m_sessionId = attached.result.value(QStringLiteral("sessionId")).toString();
    // Events are connected only once the session id is known, so none is misattributed.
    connect(m_connection, &CdpConnection::eventReceived, this, &ChromiumCaptureBrowser::handleEvent);

    // Run in order after the scrollbar command; the first failure ends setup and names its method.
    QList<std::pair<QString, QJsonObject>> commands{
        {QStringLiteral("Page.enable"), {}},
        {QStringLiteral("Page.setLifecycleEventsEnabled"), {{QStringLiteral("enabled"), true}}},
        {QStringLiteral("Network.enable"), {}},
        {QStringLiteral("Emulation.setDeviceMetricsOverride"),
         {{QStringLiteral("width"), m_width},
          {QStringLiteral("height"), m_height},
          {QStringLiteral("deviceScaleFactor"), 1},
          {QStringLiteral("mobile"), false}}}};
    if (options.testFlag(DLCTL_NO_SCRIPTS))
        commands.append(
            {QStringLiteral("Emulation.setScriptExecutionDisabled"), {{QStringLiteral("value"), true}}});
    if (options.testFlag(DLCTL_PRAGMA_NO_CACHE))
        commands.append(
            {QStringLiteral("Network.setCacheDisabled"), {{QStringLiteral("cacheDisabled"), true}}});
    if (options.testFlag(DLCTL_FORCEOFFLINE))
        commands.append({QStringLiteral("Network.emulateNetworkConditions"),
                         {{QStringLiteral("offline"), true},
                          {QStringLiteral("latency"), 0},
                          {QStringLiteral("downloadThroughput"), -1},
                          {QStringLiteral("uploadThroughput"), -1}}});
    // Only the listed resource types are paused. Document is paused for both frames and client
    // pull, and handleRequestPaused tells the two cases apart.
    QJsonArray patterns;
    if (m_blockImages)
        patterns.append(QJsonObject{{QStringLiteral("resourceType"), QStringLiteral("Image")}});
    if (m_blockFrames || m_blockClientPull)
        patterns.append(QJsonObject{{QStringLiteral("resourceType"), QStringLiteral("Document")}});
    if (m_blockMedia)
        patterns.append(QJsonObject{{QStringLiteral("resourceType"), QStringLiteral("Media")}});
    if (!patterns.isEmpty())
        commands.append({QStringLiteral("Fetch.enable"), {{QStringLiteral("patterns"), patterns}}});
    // Hidden from the start, so that the page is laid out at the full width.
    const CdpReply hidden =
        command(QStringLiteral("Emulation.setScrollbarsHidden"), {{QStringLiteral("hidden"), true}});
    // Not fatal: the error is kept and handed to the caller with each Render.
    if (!hidden.ok)
        m_scrollError = hidden.error;
    for (const auto& [method, params] : commands) {
        const CdpReply reply = command(method, params);
        if (!reply.ok)
            return {CaptureSetupStep::SetProperties, method + QStringLiteral(": ") + reply.error};
    }
    return {};
}

// Blocking call within the page session; a closed connection gives a failed reply at once, without
// waiting.
CdpReply ChromiumCaptureBrowser::command(const QString& method, const QJsonObject& params)
{
    if (!m_connection || !m_connection->IsOpen())
        return {false, {}, QStringLiteral("The browser has closed the connection.")};
    return m_connection->Call(method, params, m_sessionId, CommandTimeoutMs);
}

// Fire and forget: nothing is sent when the connection is closed, and no answer is awaited.
void ChromiumCaptureBrowser::send(const QString& method, const QJsonObject& params)
{
    if (m_connection && m_connection->IsOpen())
        m_connection->Send(method, params, m_sessionId);
}

// The captured window itself is never closed.
void ChromiumCaptureBrowser::refuseWindow(const QString& windowId)
{
    if (windowId == m_windowId || !m_connection || !m_connection->IsOpen())
        return;
    m_connection->Send(QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), windowId}});
}

void ChromiumCaptureBrowser::Navigate(const QString& url)
{
    // Per-page state is cleared so that the previous page's loader, load and requests cannot count
    // for this one.
    m_navigated = true;
    m_documentDone = false;
    m_shownLoader.clear();
    m_requests.clear();
    m_finishedRequests.clear();
    m_pageRequest.clear();
    // A bare host name or host and port ("example.com", "127.0.0.1:8080/page") is a web address,
    // as the user meant it; Chromium refuses an address without a scheme.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString target = parsed.isValid() && !parsed.scheme().isEmpty() && !parsed.isRelative()
                               ? url
                               : QUrl::fromUserInput(url).toString();
    // Reset before the connection check, so a closed connection leaves WaitForDocument with no
    // answer and it reports Abandoned.
    m_navigationAnswered = false;
    m_navigationError.clear();
    if (!m_connection || !m_connection->IsOpen())
        return;
    // The answer tells whether the navigation failed (a host not found, a connection refused):
    // Chromium then shows a page of its own, which is no picture of the site.
    const QPointer<ChromiumCaptureBrowser> self(this);
    // The reply may arrive after this object is gone; the QPointer turns the callback into a no-op
    // then.
    m_connection->Send(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), target}}, m_sessionId,
                       [self](const CdpReply& reply) {
                           if (!self)
                               return;
                           self->m_navigationAnswered = true;
                           // A successful reply carries errorText only when loading failed; a
                           // failed reply's own error is kept too, so either case makes the wait
                           // report Failed.
                           self->m_navigationError =
                               reply.ok ? reply.result.value(QStringLiteral("errorText")).toString()
                                        : reply.error;
                       });
}

QString ChromiumCaptureBrowser::NavigationError() const
{
    return m_navigationError;
}

DocumentWait ChromiumCaptureBrowser::WaitForDocument(int waitMs)
{
    // Chromium's own page for a failed navigation loads too: a load counts only once the answer to
    // the navigation has said that it went well.
    const auto outcome = [this] {
        if (!m_navigationAnswered)
            return DocumentWait::Pending;
        if (!m_navigationError.isEmpty())
            return DocumentWait::Failed;
        return m_documentDone ? DocumentWait::Done : DocumentWait::Pending;
    };
    // A browser that went away fails its pending answers too: that is no failed navigation.
    const auto open = [this] { return m_connection && m_connection->IsOpen(); };
    // An outcome already settled returns without entering the loop.
    if (outcome() != DocumentWait::Pending)
        return outcome();
    if (!open())
        return DocumentWait::Abandoned;
    QEventLoop loop;
    // When the time runs out the loop just quits, and the result can still be Pending.
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    // Checked after each handled message; the loop is the context object, so these connections end
    // with it.
    connect(m_connection, &CdpConnection::messageHandled, &loop, [&] {
        if (outcome() != DocumentWait::Pending)
            loop.quit();
    });
    connect(m_connection, &CdpConnection::closed, &loop, &QEventLoop::quit);
    loop.exec();
    // A connection that closes mid-wait still yields Done when a clean navigation had already
    // loaded.
    if (!open())
        return m_documentDone && m_navigationAnswered && m_navigationError.isEmpty()
                   ? DocumentWait::Done
                   : DocumentWait::Abandoned;
    return outcome();
}

void ChromiumCaptureBrowser::ProcessPending()
{
    QCoreApplication::processEvents();
}

int ChromiumCaptureBrowser::Percent() const
{
    // Finished over started requests seen since the last Navigate.
    return ProgressPercent(m_finishedRequests.size(), m_requests.size());
}

QString ChromiumCaptureBrowser::Title()
{
    if (!m_connection || !m_connection->IsOpen())
        return {};
    // Asked at browser level about the window's target; a failed reply has no targetInfo, so the
    // title comes back empty.
    const CdpReply reply =
        m_connection->Call(QStringLiteral("Target.getTargetInfo"), {{QStringLiteral("targetId"), m_windowId}},
                           {}, CommandTimeoutMs);
    return reply.result.value(QStringLiteral("targetInfo"))
        .toObject()
        .value(QStringLiteral("title"))
        .toString();
}

CaptureRender ChromiumCaptureBrowser::Render()
{
    CaptureRender render;
    // No main-frame document committed since navigation means there is nothing of the page to
    // picture.
    if (m_shownLoader.isEmpty() || !m_connection || !m_connection->IsOpen()) {
        render.noDocument = true;
        return render;
    }
    render.scrollError = m_scrollError;
    const CdpReply shot =
        command(QStringLiteral("Page.captureScreenshot"), {{QStringLiteral("format"), QStringLiteral("png")},
                                                           {QStringLiteral("optimizeForSpeed"), true}});
    if (!shot.ok) {
        render.error = shot.error;
        return render;
    }
    QImage image = QImage::fromData(
        QByteArray::fromBase64(shot.result.value(QStringLiteral("data")).toString().toLatin1()), "PNG");
    if (image.isNull()) {
        render.error = QStringLiteral("The browser's image could not be read.");
        return render;
    }
    // A screenshot of another size is stretched to the exact page size, ignoring aspect ratio.
    if (image.size() != QSize(m_width, m_height))
        image = image.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    render.image = image.convertToFormat(QImage::Format_RGB32);
    return render;
}

void ChromiumCaptureBrowser::Release()
{
    // Disconnected first, so that no event reaches this object while the browser shuts down.
    if (m_connection)
        disconnect(m_connection, nullptr, this, nullptr);
    m_connection = nullptr;
    if (m_browser) {
        m_browser->disconnect(this);
        m_browser->Quit(QuitTimeoutMs);
        m_browser.reset();
    }
    // The browser has ended, so nothing writes into the profile any more.
    m_profile.reset();
}

void ChromiumCaptureBrowser::handleEvent(const QString& method, const QJsonObject& params,
                                         const QString& sessionId)
{
    // Events from other sessions, including browser-level ones, are ignored.
    if (sessionId != m_sessionId)
        return;
    // Paused requests and dialogs are answered even before navigation, since the browser holds
    // them until it gets an answer.
    if (method == QLatin1String("Fetch.requestPaused")) {
        handleRequestPaused(params);
    } else if (method == QLatin1String("Page.javascriptDialogOpening")) {
        // Silent: nobody is there to answer a page's alert, confirm or prompt.
        send(QStringLiteral("Page.handleJavaScriptDialog"), {{QStringLiteral("accept"), false}});
    } else if (!m_navigated) {
        // Until the first Navigate, page and network events are not tracked.
        return;
    } else if (method == QLatin1String("Page.frameNavigated")) {
        const QJsonObject frame = params.value(QStringLiteral("frame")).toObject();
        // A frame without parentId is the main frame; its loaderId marks the document now shown.
        if (!frame.contains(QStringLiteral("parentId")))
            m_shownLoader = frame.value(QStringLiteral("loaderId")).toString();
    } else if (method == QLatin1String("Page.lifecycleEvent")) {
        // Only the top-level document's own load counts; inner frames complete on their own.
        if (params.value(QStringLiteral("name")).toString() == QLatin1String("load") &&
            params.value(QStringLiteral("frameId")).toString() == m_windowId && !m_shownLoader.isEmpty() &&
            params.value(QStringLiteral("loaderId")).toString() == m_shownLoader)
            m_documentDone = true;
    } else if (method == QLatin1String("Network.requestWillBeSent")) {
        // A set, so a request id seen again (as on a redirect) counts once.
        m_requests.insert(params.value(QStringLiteral("requestId")).toString());
    } else if (method == QLatin1String("Network.loadingFinished") ||
               method == QLatin1String("Network.loadingFailed")) {
        const QString id = params.value(QStringLiteral("requestId")).toString();
        // Only requests seen starting count as finished, so the finished set stays within the
        // started one.
        if (m_requests.contains(id))
            m_finishedRequests.insert(id);
    }
}

void ChromiumCaptureBrowser::handleRequestPaused(const QJsonObject& params)
{
    const QString id = params.value(QStringLiteral("requestId")).toString();
    const QString type = params.value(QStringLiteral("resourceType")).toString();
    // A frame other than the window's own top frame counts as an inner frame.
    const bool innerFrame = params.value(QStringLiteral("frameId")).toString() != m_windowId;
    const bool topDocument = type == QLatin1String("Document") && !innerFrame;
    if (topDocument && m_blockClientPull) {
        const QString networkId = params.value(QStringLiteral("networkId")).toString();
        // The first top-level document request is taken as the page asked for; its network id is
        // preferred, falling back to the request id.
        if (m_pageRequest.isEmpty()) {
            m_pageRequest = networkId.isEmpty() ? id : networkId;
        } else if (networkId != m_pageRequest) {
            // The browser drops a navigation answered with 204 and keeps the page it shows.
            send(QStringLiteral("Fetch.fulfillRequest"),
                 {{QStringLiteral("requestId"), id}, {QStringLiteral("responseCode"), 204}});
            return;
        }
    }
    // The top-level document is never refused here; the frame rule applies to inner frames only.
    const bool refused = (m_blockImages && type == QLatin1String("Image")) ||
                         (m_blockMedia && type == QLatin1String("Media")) ||
                         (m_blockFrames && type == QLatin1String("Document") && innerFrame);
    // The browser waits for an answer to every paused request.
    if (refused)
        send(QStringLiteral("Fetch.failRequest"),
             {{QStringLiteral("requestId"), id},
              {QStringLiteral("errorReason"), QStringLiteral("BlockedByClient")}});
    else
        send(QStringLiteral("Fetch.continueRequest"), {{QStringLiteral("requestId"), id}});
}
