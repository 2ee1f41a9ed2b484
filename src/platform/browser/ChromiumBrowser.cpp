/*
 * Starts a browser process wired to its DevTools pipe and keeps track of its windows. Launch
 * prepares the profile folder; startProcess starts the browser with two pipes moved onto
 * descriptors 3 and 4 and wraps our ends in a CdpConnection; Launch then asks for the version,
 * lists the open windows and turns on discovery and auto-attach. From then on, handleEvent follows
 * windows as they open and close and passes each new window, paused at its start, to startWindow,
 * which either lets it run or gives it a TargetGuard built from its opener's guard. OpenWindow and
 * Attach hand out BrowserPage objects; Quit, Kill and stopProcess end the process.
 */
#include "platform/browser/ChromiumBrowser.h"

#include "platform/SpecialFolders.h"
#include "platform/browser/BrowserPage.h"
#include "platform/browser/CdpConnection.h"
#include "platform/browser/ChromiumPreferences.h"
#include "platform/browser/TargetGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

// The limit for each control command and for the process start.
constexpr int ControlTimeoutMs = 10000;
// Pipe ends are moved to 10 or above, clear of descriptors 0 to 4, which the child uses for its
// standard streams and the transport.
constexpr int LowestPipeFd = 10;
// The pipe transport: the browser reads our commands from descriptor 3 and writes to 4.
constexpr int BrowserCommandFd = 3;
constexpr int BrowserMessageFd = 4;

// A pipe whose two ends lie above the descriptors the child is about to set up, so that moving
// one end into place cannot overwrite the other.
bool makePipe(int& readEnd, int& writeEnd)
{
    // Each end is duplicated onto the lowest free descriptor at or above LowestPipeFd, keeping
    // close-on-exec, and the original is closed either way. Example: a pipe made as 5 and 6 ends
    // up as 10 and 11 when those are free. If a duplication fails, the end that succeeded is
    // closed.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    for (int& fd : fds) {
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, LowestPipeFd);
        ::close(fd);
        fd = moved;
    }
    readEnd = fds[0];
    writeEnd = fds[1];
    if (readEnd < 0 || writeEnd < 0) {
        if (readEnd >= 0)
            ::close(readEnd);
        if (writeEnd >= 0)
            ::close(writeEnd);
        return false;
    }
    return true;
}

// Runs in the child between fork and exec, so it keeps to async-signal-safe calls.
void placeBrowserPipes(int commandFd, int messageFd)
{
    // The copies made by dup2 do not carry close-on-exec, so descriptors 3 and 4 survive exec
    // while the originals vanish. Exit code 127 is what the parent sees when the pipes cannot be
    // placed.
    if (::dup2(commandFd, BrowserCommandFd) < 0 || ::dup2(messageFd, BrowserMessageFd) < 0)
        ::_exit(127);
    // Whatever else the child inherited closes at exec; the descriptor through which QProcess
    // learns that exec failed stays usable until then.
    if (::syscall(SYS_close_range, 5U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        // Used when close_range fails: marks descriptors from 5 up to the open-file limit, capped
        // at 65536 so the loop stays bounded; if sysconf fails and returns -1, none are marked.
        const long limit = qMin(::sysconf(_SC_OPEN_MAX), 65536L);
        for (int fd = 5; fd < limit; ++fd) {
            const int flags = ::fcntl(fd, F_GETFD);
            if (flags >= 0 && !(flags & FD_CLOEXEC))
                ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
        }
    }
}

// Tests and portable set-ups move every path of the program with QUILLABY_HOME; the browser's
// own files outside the profile (certificate store, caches) follow it.
QProcessEnvironment browserEnvironment()
{
    // Without the variable, the browser gets the program's environment unchanged. Example: a
    // relative value becomes a clean absolute path, HOME points there and the cache goes to its
    // cache subfolder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = qEnvironmentVariable("QUILLABY_HOME");
    if (!home.isEmpty()) {
        const QString root = QDir::cleanPath(QDir(home).absolutePath());
        environment.insert(QStringLiteral("HOME"), root);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), SpecialFolderPath(SpecialFolder::AppData));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), SpecialFolderPath(SpecialFolder::LocalAppData));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    }
    return environment;
}

bool waitForProcessEnd(QProcess* process, int timeoutMs)
{
    // Returns at once when the process has ended. Otherwise it waits in a nested loop for
    // finished, an error or the timeout, then reports whether the process has ended.
    if (process->state() == QProcess::NotRunning)
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    loop.exec();
    return process->state() == QProcess::NotRunning;
}

BrowserWindowInfo windowInfo(const QJsonObject& target)
{
    // Missing fields come out as empty strings, so openerId is empty for a window that nobody
    // opened.
    return {target.value(QStringLiteral("targetId")).toString(),
            target.value(QStringLiteral("url")).toString(), target.value(QStringLiteral("title")).toString(),
            target.value(QStringLiteral("openerId")).toString()};
}

bool isWindow(const QJsonObject& target)
{
    // Only targets of type "page" count as windows; other kinds of target are ignored wherever
    // this test is used.
    return target.value(QStringLiteral("type")).toString() == QLatin1String("page");
}

} // namespace

ChromiumBrowser::ChromiumBrowser(QObject* parent) : QObject(parent) {}

ChromiumBrowser::~ChromiumBrowser()
{
    // Without an application no event loop can wait for the browser to close.
    if (m_process && QCoreApplication::instance() == nullptr)
        Kill();
    else if (m_process)
        Quit(2000);
    // The connection's signals to this object are cut first, so closing it does not call
    // handleConnectionClosed on a browser that is being destroyed.
    if (m_connection) {
        m_connection->disconnect(this);
        m_connection->Close();
    }
}

QString ChromiumBrowser::DefaultProfileFolder()
{
    // Empty when the platform reports no local data folder, which makes Launch fail unless the
    // options name a folder.
    const QString data = SpecialFolderPath(SpecialFolder::LocalAppData);
    if (data.isEmpty())
        return {};
    return data + QStringLiteral("/Quillaby/browser-profile");
}

QString ChromiumBrowser::ProfileFolderOf(const BrowserLaunchOptions& options)
{
    return options.profileFolder.isEmpty() ? DefaultProfileFolder() : options.profileFolder;
}

bool ChromiumBrowser::IsRunning() const
{
    return m_running;
}

qint64 ChromiumBrowser::ProcessId() const
{
    return m_process ? m_process->processId() : 0;
}

bool ChromiumBrowser::Launch(const BrowserLaunchOptions& options)
{
    // Failures after the process has started stop it again. Every failure records its reason
    // through fail, and m_running is set only after the version, discovery and auto-attach steps
    // have succeeded.
    if (m_running)
        return fail(QStringLiteral("The browser is already running."));
    // State from an earlier run is cleared, so that the window list and the start window begin
    // afresh.
    m_error.clear();
    m_product.clear();
    m_userAgent.clear();
    m_startWindowId.clear();
    m_windowIds.clear();

    const QFileInfo program(options.program);
    if (!program.isFile() || !program.isExecutable())
        return fail(QStringLiteral("The browser program \"%1\" was not found or cannot be run.")
                        .arg(options.program));

    // A visible browser needs an X11 or Wayland display; headless runs skip this check.
    if (!options.headless && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return fail(QStringLiteral("There is no display to show the browser on."));

    m_profileFolder = ProfileFolderOf(options);
    if (m_profileFolder.isEmpty() || !QDir().mkpath(m_profileFolder))
        return fail(
            QStringLiteral("The browser's profile folder \"%1\" could not be created.").arg(m_profileFolder));
    // Cookies, history and saved sessions of the user's log-ons live here.
    QFile::setPermissions(m_profileFolder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Quillaby fills the log-on forms itself; the browser must not offer to keep what it filled.
    // Not being able to say so does not keep the browser from running.
    TurnOffPasswordSaving(m_profileFolder);

    if (!startProcess(options))
        return false;

    const CdpReply version =
        m_connection->Call(QStringLiteral("Browser.getVersion"), {}, {}, options.startTimeoutMs);
    if (!version.ok) {
        // The state and exit code are read before stopProcess, to tell a browser that exited (the
        // message suggests a profile already in use) from one that stayed silent.
        const bool ended = m_process->state() == QProcess::NotRunning;
        const int exitCode = m_process->exitCode();
        stopProcess(0);
        if (ended)
            return fail(
                QStringLiteral("The browser ended during its start (exit code %1). Another browser may be "
                               "using the profile folder \"%2\".")
                    .arg(exitCode)
                    .arg(m_profileFolder));
        // Example: a start timeout of 15000 ms is reported as 15 seconds.
        return fail(QStringLiteral("The browser did not answer within %1 seconds of its start.")
                        .arg(options.startTimeoutMs / 1000.0));
    }
    m_product = version.result.value(QStringLiteral("product")).toString();
    m_userAgent = version.result.value(QStringLiteral("userAgent")).toString();

    const CdpReply targets =
        m_connection->Call(QStringLiteral("Target.getTargets"), {}, {}, ControlTimeoutMs);
    // Every page target is recorded so that targetCreated does not report it again, and the first
    // one at about:blank is kept as the start window that OpenWindow can reuse.
    for (const QJsonValue& value : targets.result.value(QStringLiteral("targetInfos")).toArray()) {
        const QJsonObject target = value.toObject();
        if (!isWindow(target))
            continue;
        m_windowIds.insert(windowInfo(target).id);
        if (m_startWindowId.isEmpty() &&
            target.value(QStringLiteral("url")).toString() == QLatin1String("about:blank"))
            m_startWindowId = windowInfo(target).id;
    }
    // Windows that open from now on are reported; the ones above are already known.
    connect(m_connection, &CdpConnection::eventReceived, this, &ChromiumBrowser::handleEvent);
    const CdpReply discover = m_connection->Call(QStringLiteral("Target.setDiscoverTargets"),
                                                 {{QStringLiteral("discover"), true}}, {}, ControlTimeoutMs);
    if (!discover.ok) {
        stopProcess(0);
        return fail(QStringLiteral("The browser refused to report its windows: %1").arg(discover.error));
    }
    // Every new window waits for us before its first request, so that one a guarded page opens
    // is guarded before anything leaves it. The browser attaches to the windows already open as
    // it starts doing so; those are left at once.
    m_holdingNewWindows = true;
    // While this command runs, attachedToTarget events arrive for windows already open, with
    // waitingForDebugger false, and handleEvent detaches from them because the flag is set; after
    // that, only new windows, paused at their start, reach startWindow.
    const CdpReply hold =
        m_connection->Call(QStringLiteral("Target.setAutoAttach"),
                           {{QStringLiteral("autoAttach"), true},
                            {QStringLiteral("waitForDebuggerOnStart"), true},
                            {QStringLiteral("flatten"), true},
                            {QStringLiteral("filter"),
                             QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("page")}}}}},
                           {}, ControlTimeoutMs);
    m_holdingNewWindows = false;
    if (!hold.ok) {
        stopProcess(0);
        return fail(QStringLiteral("The browser refused to hold the windows it opens: %1").arg(hold.error));
    }
    m_running = true;
    return true;
}

QStringList ChromiumBrowser::arguments(const BrowserLaunchOptions& options) const
{
    // m_profileFolder must already be set, since it goes into --user-data-dir. about:blank comes
    // last as the start page that Launch later looks for.
    QStringList arguments{QStringLiteral("--remote-debugging-pipe"),
                          QStringLiteral("--user-data-dir=") + m_profileFolder,
                          QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check")};
    if (options.headless) {
        // Off-screen work: no window, no GPU, and no traffic of the browser's own to hosts
        // that the page did not ask for.
        arguments << QStringLiteral("--headless=new") << QStringLiteral("--disable-gpu")
                  << QStringLiteral("--disable-background-networking")
                  << QStringLiteral("--disable-component-update") << QStringLiteral("--disable-sync")
                  << QStringLiteral("--disable-quic");
    }
    if (options.localAddressesOnly) {
        // The first rule that matches a name wins, so the named hosts come before the catch-all.
        QString rules;
        for (const QString& host : options.localHostNames)
            rules += QStringLiteral("MAP %1 127.0.0.1 , ").arg(host);
        arguments << QStringLiteral("--host-resolver-rules=") + rules +
                         QStringLiteral("MAP * ~NOTFOUND , EXCLUDE 127.0.0.1");
    }
    // Chromium refuses to run its sandbox as root.
    if (::geteuid() == 0)
        arguments << QStringLiteral("--no-sandbox");
    arguments << QStringLiteral("about:blank");
    return arguments;
}

bool ChromiumBrowser::startProcess(const BrowserLaunchOptions& options)
{
    // Commands flow from commandWrite (ours) to commandRead (the browser's descriptor 3); messages
    // flow from messageWrite (the browser's descriptor 4) to messageRead (ours).
    int commandRead = -1, commandWrite = -1, messageRead = -1, messageWrite = -1;
    if (!makePipe(commandRead, commandWrite))
        return fail(QStringLiteral("No pipe to the browser could be made: %1").arg(qt_error_string(errno)));
    if (!makePipe(messageRead, messageWrite)) {
        // errno is saved before the closes can change it.
        const int error = errno;
        ::close(commandRead);
        ::close(commandWrite);
        return fail(QStringLiteral("No pipe to the browser could be made: %1").arg(qt_error_string(error)));
    }

    // A connection and process left from an earlier run are replaced; the old connection is
    // deleted later, from the event loop.
    if (m_connection)
        m_connection->deleteLater();
    delete m_process;
    m_process = new QProcess(this);
    m_process->setProgram(QFileInfo(options.program).absoluteFilePath());
    m_process->setArguments(arguments(options));
    m_process->setProcessEnvironment(browserEnvironment());
    // An undrained output pipe would stall the browser; nothing of its output is needed.
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    // The modifier runs in the child after fork, so it is given only plain descriptor numbers to
    // work with.
    m_process->setChildProcessModifier(
        [commandRead, messageWrite] { placeBrowserPipes(commandRead, messageWrite); });
    // When the process ends, closing the connection fails every waiting command at once instead of
    // leaving each to its timeout.
    connect(m_process, &QProcess::finished, this, [this] {
        if (m_connection)
            m_connection->Close();
    });

    // The child has taken its copies of the browser-side ends, so the parent closes its own; the
    // browser's exit then brings end of file on the message pipe.
    m_process->start();
    ::close(commandRead);
    ::close(messageWrite);
    m_connection = new CdpConnection(messageRead, commandWrite, this);
    connect(m_connection, &CdpConnection::closed, this, &ChromiumBrowser::handleConnectionClosed);

    QEventLoop loop;
    QTimer::singleShot(ControlTimeoutMs, &loop, &QEventLoop::quit);
    connect(m_process, &QProcess::started, &loop, &QEventLoop::quit);
    connect(m_process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // The wait runs only while the process is still Starting; a start that has already succeeded
    // or failed skips it.
    if (m_process->state() == QProcess::Starting)
        loop.exec();
    if (m_process->state() != QProcess::Running) {
        const QString reason = m_process->errorString();
        stopProcess(0);
        return fail(QStringLiteral("The browser program \"%1\" could not be started: %2")
                        .arg(options.program, reason));
    }
    return true;
}

void ChromiumBrowser::stopProcess(int graceMs)
{
    // Closing the connection first tells the browser to end. After graceMs it is sent terminate
    // and given 2 seconds, then killed and awaited for up to 5 seconds; a graceMs of 0 only checks
    // whether it has already ended.
    if (m_connection)
        m_connection->Close();
    if (!m_process)
        return;
    if (!waitForProcessEnd(m_process, graceMs)) {
        m_process->terminate();
        if (!waitForProcessEnd(m_process, 2000)) {
            m_process->kill();
            waitForProcessEnd(m_process, 5000);
        }
    }
}

void ChromiumBrowser::Quit(int timeoutMs)
{
    if (!m_process)
        return;
    // Browser.close is sent without waiting for its answer; what counts is the process ending
    // within timeoutMs, and stopProcess takes over if it does not.
    if (m_connection && m_connection->IsOpen())
        m_connection->Send(QStringLiteral("Browser.close"));
    if (!waitForProcessEnd(m_process, timeoutMs))
        stopProcess(0);
    // The connection is closed in every case; if it was still open, this runs
    // handleConnectionClosed, which emits quit after a completed launch.
    if (m_connection)
        m_connection->Close();
}

void ChromiumBrowser::Kill()
{
    // Kills without asking and waits without an event loop, which is what the destructor needs
    // when no application exists.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    if (m_connection)
        m_connection->Close();
}

bool ChromiumBrowser::fail(const QString& error)
{
    // Returns false so that callers can record the reason and fail in one statement.
    m_error = error;
    return false;
}

QList<BrowserWindowInfo> ChromiumBrowser::Windows()
{
    QList<BrowserWindowInfo> windows;
    if (!m_running)
        return windows;
    // Asks the browser each time instead of using m_windowIds, so titles and addresses are
    // current; on failure the list is empty and the reason is kept in m_error.
    const CdpReply reply = m_connection->Call(QStringLiteral("Target.getTargets"), {}, {}, ControlTimeoutMs);
    if (!reply.ok) {
        m_error = reply.error;
        return windows;
    }
    for (const QJsonValue& value : reply.result.value(QStringLiteral("targetInfos")).toArray()) {
        if (isWindow(value.toObject()))
            windows.append(windowInfo(value.toObject()));
    }
    return windows;
}

std::unique_ptr<BrowserPage> ChromiumBrowser::OpenWindow()
{
    if (!m_running) {
        m_error = QStringLiteral("The browser is not running.");
        return nullptr;
    }
    // The start window is offered only once: its id is taken out whatever happens, and it is
    // reused only while it still shows about:blank and can be attached. Otherwise a new window is
    // created.
    const QString startWindow = std::exchange(m_startWindowId, QString());
    if (!startWindow.isEmpty()) {
        const CdpReply info =
            m_connection->Call(QStringLiteral("Target.getTargetInfo"),
                               {{QStringLiteral("targetId"), startWindow}}, {}, ControlTimeoutMs);
        const QString url = info.result.value(QStringLiteral("targetInfo"))
                                .toObject()
                                .value(QStringLiteral("url"))
                                .toString();
        if (info.ok && url == QLatin1String("about:blank")) {
            if (std::unique_ptr<BrowserPage> page = Attach(startWindow))
                return page;
        }
    }
    // While the flag is set, startWindow keeps the sessions of opener-less windows that attach
    // during createTarget instead of detaching them, because one of them is the window being
    // created.
    m_openingWindow = true;
    const CdpReply created = m_connection->Call(
        QStringLiteral("Target.createTarget"),
        {{QStringLiteral("url"), QStringLiteral("about:blank")}, {QStringLiteral("newWindow"), true}}, {},
        ControlTimeoutMs);
    m_openingWindow = false;
    const QString windowId =
        created.ok ? created.result.value(QStringLiteral("targetId")).toString() : QString();
    // Every kept session except the new window's is detached, including all of them when creation
    // failed.
    const QHash<QString, QString> sessions = std::exchange(m_unopenedSessions, {});
    for (auto it = sessions.cbegin(); it != sessions.cend(); ++it) {
        if (it.key() != windowId)
            leaveWindow(it.value());
    }
    if (!created.ok) {
        m_error = QStringLiteral("The browser did not open a window: %1").arg(created.error);
        return nullptr;
    }
    // The browser attached us to the new window as it opened it: that session serves, and the
    // window needs no second one.
    const QString session = sessions.value(windowId);
    return session.isEmpty() ? Attach(windowId) : startPage(windowId, session);
}

std::unique_ptr<BrowserPage> ChromiumBrowser::Attach(const QString& windowId)
{
    if (!m_running) {
        m_error = QStringLiteral("The browser is not running.");
        return nullptr;
    }
    // With flatten, the session's messages travel on this same connection, tagged with the session
    // id that BrowserPage is given.
    const CdpReply attached = m_connection->Call(
        QStringLiteral("Target.attachToTarget"),
        {{QStringLiteral("targetId"), windowId}, {QStringLiteral("flatten"), true}}, {}, ControlTimeoutMs);
    if (!attached.ok) {
        m_error = QStringLiteral("The browser window could not be reached: %1").arg(attached.error);
        return nullptr;
    }
    return startPage(windowId, attached.result.value(QStringLiteral("sessionId")).toString());
}

std::unique_ptr<BrowserPage> ChromiumBrowser::startPage(const QString& windowId, const QString& sessionId)
{
    // The page is returned only once Start has succeeded; otherwise its error is copied into
    // m_error and the page is dropped.
    auto page = std::make_unique<BrowserPage>(m_connection, windowId, sessionId);
    if (!page->Start()) {
        m_error = page->ErrorString();
        return nullptr;
    }
    // The windows a log-on's page opened are the user's too once its guard has ended.
    connect(page.get(), &BrowserPage::guardEnded, this,
            [this, origin = page.get()] { leaveOpenedWindowsOf(origin); });
    // m_pages holds weak pointers, pruned of deleted pages on every call; startWindow searches it
    // for a guarded opener.
    m_pages.removeIf([](const QPointer<BrowserPage>& kept) { return kept.isNull(); });
    m_pages.append(page.get());
    return page;
}

void ChromiumBrowser::handleEvent(const QString& method, const QJsonObject& params, const QString& sessionId)
{
    // Only browser-level events are handled here; any event tagged with a session belongs to a
    // page.
    if (!sessionId.isEmpty())
        return;
    if (method == QLatin1String("Target.attachedToTarget")) {
        const QString session = params.value(QStringLiteral("sessionId")).toString();
        // A window paused at its start is new and goes to startWindow. A session that is not
        // paused belongs to a window already open; it is detached while Launch sets up
        // auto-attach, and ignored otherwise.
        if (params.value(QStringLiteral("waitingForDebugger")).toBool())
            startWindow(params.value(QStringLiteral("targetInfo")).toObject(), session);
        else if (m_holdingNewWindows)
            leaveWindow(session);
    } else if (method == QLatin1String("Target.targetCreated")) {
        const QJsonObject target = params.value(QStringLiteral("targetInfo")).toObject();
        const BrowserWindowInfo window = windowInfo(target);
        // targetCreated can name a window that is already known, such as one listed at launch;
        // only a window not yet in m_windowIds is reported, once.
        if (isWindow(target) && !m_windowIds.contains(window.id)) {
            m_windowIds.insert(window.id);
            emit windowOpened(window);
        }
    } else if (method == QLatin1String("Target.targetDestroyed")) {
        const QString id = params.value(QStringLiteral("targetId")).toString();
        // Only known windows are reported closed, and a start window that has closed can no longer
        // be reused.
        if (m_windowIds.remove(id)) {
            if (id == m_startWindowId)
                m_startWindowId.clear();
            emit windowClosed(id);
        }
    }
}

// A window opened by a guarded window, or by a window that such a window opened, gets its
// guard; any other goes its way at once.
void ChromiumBrowser::startWindow(const QJsonObject& target, const QString& sessionId)
{
    const QString openerId = target.value(QStringLiteral("openerId")).toString();
    std::shared_ptr<const AddressGuard> guard;
    BrowserPage* origin = nullptr;
    // Pages handed out are searched first by id, then windows that a guarded window opened, so
    // every window in a chain of openers inherits the first page's guard and origin.
    if (!openerId.isEmpty()) {
        for (const QPointer<BrowserPage>& page : std::as_const(m_pages)) {
            if (page && page->Id() == openerId && (guard = page->Guard())) {
                origin = page;
                break;
            }
        }
        if (!guard) {
            if (const TargetGuard* opener = m_openedWindows.value(openerId)) {
                guard = opener->Guard();
                origin = opener->Origin();
            }
        }
    }
    const QString windowId = target.value(QStringLiteral("targetId")).toString();
    if (!guard) {
        // The window is released from the pause it started in before it is either kept for
        // OpenWindow or detached.
        m_connection->Send(QStringLiteral("Runtime.runIfWaitingForDebugger"), {}, sessionId);
        // One of these is the window OpenWindow waits for, which keeps its session.
        if (m_openingWindow && openerId.isEmpty())
            m_unopenedSessions.insert(windowId, sessionId);
        else
            leaveWindow(sessionId);
        return;
    }
    auto* window = new TargetGuard(m_connection, TargetGuard::Kind::Window, windowId, sessionId, QString(),
                                   guard, origin, this);
    // A guard still filed under the same window id is deleted before the new one takes its place.
    delete m_openedWindows.take(windowId);
    m_openedWindows.insert(windowId, window);
    // An ended guard is removed only if it is still the one filed under its id, since a newer
    // guard may have replaced it; its deletion is deferred because ended comes from the guard
    // itself.
    connect(window, &TargetGuard::ended, this, [this, window, windowId] {
        if (m_openedWindows.value(windowId) == window)
            m_openedWindows.remove(windowId);
        window->deleteLater();
    });
    // The guard is started with true; what that flag means is decided in TargetGuard::Start.
    window->Start(true);
}

void ChromiumBrowser::leaveOpenedWindowsOf(const BrowserPage* origin)
{
    for (auto it = m_openedWindows.begin(); it != m_openedWindows.end();) {
        // Drops the guards of windows traced back to origin and of any whose origin page is
        // already gone; erase returns the next position, so the loop goes on from there.
        if (it.value()->Origin() == origin || !it.value()->Origin()) {
            delete it.value();
            it = m_openedWindows.erase(it);
        } else {
            ++it;
        }
    }
}

void ChromiumBrowser::leaveWindow(const QString& sessionId)
{
    // No handler is given, so a refusal to detach goes unnoticed.
    m_connection->Send(QStringLiteral("Target.detachFromTarget"), {{QStringLiteral("sessionId"), sessionId}});
}

void ChromiumBrowser::handleConnectionClosed()
{
    // quit is emitted only when a launch had completed, so a failed start reports none. The window
    // bookkeeping is cleared because no more events will arrive.
    const bool wasRunning = std::exchange(m_running, false);
    m_windowIds.clear();
    m_startWindowId.clear();
    // A browser whose pipe has closed ends on its own; one that lingers is ended later.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // The timer is parented to the process, so it is dropped with it if the process is deleted
        // first.
        QTimer::singleShot(5000, m_process, [process = m_process] {
            if (process->state() != QProcess::NotRunning)
                process->kill();
        });
    }
    if (wasRunning)
        emit quit();
}
