/*
 * Moves DevTools protocol messages over a pair of non-blocking pipe descriptors, driven by Qt
 * socket notifiers. Send turns a command into compact JSON under the next id, adds it to the
 * outbox with a NUL after it and writes as much as the pipe takes; the write notifier finishes the
 * rest. Incoming bytes collect in the inbox and are split at each NUL into queued messages, which
 * dispatch hands out: responses go to the handler stored under their id, and events go to
 * eventReceived. Call and WaitUntil run nested event loops on top of this, and shutDown fails
 * every waiting handler before emitting closed.
 */
#include "platform/browser/CdpConnection.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <utility>

namespace {

void setNonBlocking(int fd)
{
    // Adds O_NONBLOCK to the flags already set; if they cannot be read, the descriptor is left as
    // it was.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// A write to a pipe whose reader has gone raises SIGPIPE, which ends the program by default. We
// want the write's EPIPE instead, as QProcess arranges for its own pipes.
void ignoreBrokenPipeSignal()
{
    struct sigaction current = {};
    // Only a default disposition is replaced, so a handler the program installed stays in place;
    // the setting holds for the whole process.
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, nullptr);
    }
}

QString closedReason()
{
    return QStringLiteral("The browser has closed the connection.");
}

} // namespace

CdpConnection::CdpConnection(int readFd, int writeFd, QObject* parent)
    : QObject(parent), m_readFd(readFd), m_writeFd(writeFd), m_open(readFd >= 0 && writeFd >= 0)
{
    // A connection missing either descriptor starts closed but still closes the one it was given,
    // so ownership holds either way; Send then returns -1.
    if (!m_open) {
        if (readFd >= 0)
            ::close(readFd);
        if (writeFd >= 0)
            ::close(writeFd);
        m_readFd = m_writeFd = -1;
        return;
    }
    ignoreBrokenPipeSignal();
    setNonBlocking(m_readFd);
    setNonBlocking(m_writeFd);
    m_readNotifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, [this] { readAvailable(); });
    m_writeNotifier = new QSocketNotifier(m_writeFd, QSocketNotifier::Write, this);
    // The write notifier stays off until a write meets a full pipe, because an enabled write
    // notifier on a pipe with room would fire on every pass of the loop.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] { writePending(); });
}

CdpConnection::~CdpConnection()
{
    // Nobody is left to hear about the pending commands.
    m_pending.clear();
    // The notifiers are deleted before their descriptors close. Unlike shutDown, this path calls
    // no handler and emits no closed.
    if (m_open) {
        m_open = false;
        delete m_readNotifier;
        delete m_writeNotifier;
        ::close(m_readFd);
        ::close(m_writeFd);
    }
}

int CdpConnection::Send(const QString& method, const QJsonObject& params, const QString& sessionId,
                        ReplyHandler onReply)
{
    if (!m_open)
        return -1;
    // Ids start at 1 and rise by one for every command, including those sent without a handler,
    // whose replies then find no entry in m_pending and are dropped. Example: the third command
    // goes out as {"id":3,"method":...} followed by a NUL.
    const int id = m_nextId++;
    QJsonObject message{{QStringLiteral("id"), id}, {QStringLiteral("method"), method}};
    if (!params.isEmpty())
        message.insert(QStringLiteral("params"), params);
    if (!sessionId.isEmpty())
        message.insert(QStringLiteral("sessionId"), sessionId);
    // The handler is stored before writing because writePending can fail and shut the connection
    // down, and shutDown must then be able to call it.
    if (onReply)
        m_pending.insert(id, std::move(onReply));
    m_outbox += QJsonDocument(message).toJson(QJsonDocument::Compact);
    m_outbox += '\0';
    writePending();
    return id;
}

CdpReply CdpConnection::Call(const QString& method, const QJsonObject& params, const QString& sessionId,
                             int timeoutMs)
{
    struct State
    {
        bool answered = false;
        CdpReply reply;
        QEventLoop* loop = nullptr;
    };
    // The state is shared with the handler, so it stays valid whichever of the two is released
    // first.
    auto state = std::make_shared<State>();
    const int id = Send(method, params, sessionId, [state](const CdpReply& reply) {
        state->answered = true;
        state->reply = reply;
        if (state->loop)
            state->loop->quit();
    });
    if (id < 0)
        return {false, {}, closedReason()};
    // The answer may already be in when Send returns: a failed write shuts the connection down and
    // runs the handler with the failure at once, and then no loop is needed.
    if (!state->answered) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        // The nested loop can run code that destroys this connection; the guard keeps the cleanup
        // from touching members that are gone.
        const QPointer<CdpConnection> self(this);
        loop.exec();
        state->loop = nullptr;
        // On timeout, removing the handler makes dispatch drop a late answer with this id instead
        // of writing it into a finished call.
        if (!state->answered) {
            if (self)
                m_pending.remove(id);
            return {false,
                    {},
                    QStringLiteral("The browser did not answer %1 within %2 ms.").arg(method).arg(timeoutMs)};
        }
    }
    return state->reply;
}

bool CdpConnection::WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    // The condition is checked first, so one that already holds returns true even on a closed
    // connection. The result is done() checked again, so a condition met just as the time ran out
    // still counts.
    if (done())
        return true;
    if (!m_open)
        return false;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    connect(this, &CdpConnection::messageHandled, &loop, [&] {
        if (done())
            loop.quit();
    });
    connect(this, &CdpConnection::closed, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

void CdpConnection::Close()
{
    shutDown(QStringLiteral("The connection to the browser was closed."));
}

void CdpConnection::readAvailable()
{
    if (!m_open)
        return;
    bool ended = false;
    char chunk[65536];
    for (;;) {
        // Reads until the pipe would block, so one activation of the notifier takes everything
        // available; a return of 0 (end of file) or a read error means the browser is gone.
        const ssize_t n = ::read(m_readFd, chunk, sizeof chunk);
        if (n > 0) {
            m_inbox.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        ended = true; // end of file or a read error: the browser is gone
        break;
    }
    qsizetype end;
    // Example: an inbox holding "A\0BC" yields the message "A" and keeps "BC" until its NUL
    // arrives.
    while ((end = m_inbox.indexOf('\0')) >= 0) {
        m_messages.append(m_inbox.left(end));
        m_inbox.remove(0, end + 1);
    }
    // A notifier on a pipe at end of file would keep firing, so it is switched off before any
    // handler runs and spins the event loop.
    if (ended && m_readNotifier)
        m_readNotifier->setEnabled(false);
    // Complete messages are handled before the close is reported, so answers that came just before
    // end of file still reach their handlers; shutDown runs only if no handler destroyed the
    // connection.
    const QPointer<CdpConnection> self(this);
    dispatchQueued();
    if (self && ended)
        shutDown(closedReason());
}

void CdpConnection::writePending()
{
    while (m_open && !m_outbox.isEmpty()) {
        // On a full pipe, the write notifier takes over and calls back here when there is room.
        // Any other failure, such as EPIPE once the browser has gone, closes the connection.
        const ssize_t n = ::write(m_writeFd, m_outbox.constData(), size_t(m_outbox.size()));
        if (n > 0) {
            m_outbox.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writeNotifier->setEnabled(true);
            return;
        }
        shutDown(closedReason());
        return;
    }
    // After shutDown the notifier pointer is null, hence the check.
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

// Messages are taken off the front of the queue one at a time, so that a handler that runs the
// event loop (and so reads further messages) still sees them in the order they came.
void CdpConnection::dispatchQueued()
{
    const QPointer<CdpConnection> self(this);
    while (self && !m_messages.isEmpty())
        dispatch(m_messages.takeFirst());
}

void CdpConnection::dispatch(const QByteArray& message)
{
    // Text that does not parse to a non-empty object is dropped, and so is a response whose id has
    // no handler.
    const QJsonObject object = QJsonDocument::fromJson(message).object();
    if (object.isEmpty())
        return;
    const QPointer<CdpConnection> self(this);
    if (object.contains(QStringLiteral("id"))) {
        const int id = object.value(QStringLiteral("id")).toInt();
        const ReplyHandler handler = m_pending.take(id);
        if (handler) {
            CdpReply reply;
            const QJsonObject error = object.value(QStringLiteral("error")).toObject();
            // A response is ok only when it has no error member; its error text is that member's
            // message, and empty otherwise.
            reply.ok = !object.contains(QStringLiteral("error"));
            reply.result = object.value(QStringLiteral("result")).toObject();
            reply.error = error.value(QStringLiteral("message")).toString();
            handler(reply);
        }
    } else {
        emit eventReceived(object.value(QStringLiteral("method")).toString(),
                           object.value(QStringLiteral("params")).toObject(),
                           object.value(QStringLiteral("sessionId")).toString());
    }
    // messageHandled follows every parsed message, response or event, unless handling it destroyed
    // the connection.
    if (self)
        emit messageHandled();
}

void CdpConnection::shutDown(const QString& reason)
{
    if (!m_open)
        return;
    // Clearing m_open first makes a second call, for example from one of the handlers below, do
    // nothing.
    m_open = false;
    // The read notifier may be the very object whose signal brought us here.
    for (QSocketNotifier* notifier : {m_readNotifier, m_writeNotifier}) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    m_readNotifier = m_writeNotifier = nullptr;
    ::close(m_readFd);
    ::close(m_writeFd);
    m_readFd = m_writeFd = -1;
    // Bytes not yet written are dropped.
    m_outbox.clear();

    const QPointer<CdpConnection> self(this);
    // The handlers are swapped out before they run, so a handler that sends a new command finds
    // the connection closed. If a handler destroys the connection, the loop stops and closed is
    // not emitted.
    const QHash<int, ReplyHandler> pending = std::exchange(m_pending, {});
    for (const ReplyHandler& handler : pending) {
        handler({false, {}, reason});
        if (!self)
            return;
    }
    emit closed();
}
