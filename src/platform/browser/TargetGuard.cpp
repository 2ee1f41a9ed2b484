/*
 * Guards one browser target (a window or a cross-site frame) over a CDP connection so that its
 * requests are checked before they leave. Start sends the holding commands in the target's own
 * session. The last reply decides the outcome: a target that is waiting is then released, or, if
 * the hold failed and the target is a window, the window is closed. After that, each paused
 * request is judged by the shared AddressGuard and is either continued or failed and reported to
 * the origin page. Child iframes that attach through this session are guarded in turn by
 * GuardAttachedTarget. Every guard ends once.
 */
#include "platform/browser/TargetGuard.h"

#include "platform/browser/BrowserPage.h"
#include "platform/browser/CdpConnection.h"

#include <QJsonArray>
#include <utility>

TargetGuard::TargetGuard(CdpConnection* connection, Kind kind, const QString& targetId,
                         const QString& sessionId, const QString& parentSessionId,
                         std::shared_ptr<const AddressGuard> guard, BrowserPage* origin, QObject* parent)
    : QObject(parent), m_connection(connection), m_kind(kind), m_targetId(targetId), m_sessionId(sessionId),
      m_parentSessionId(parentSessionId), m_guard(std::move(guard)), m_origin(origin)
{
    // With no open connection the guard starts ended, so Start does nothing and the destructor
    // sends no detach.
    if (!m_connection || !m_connection->IsOpen()) {
        m_ended = true;
        return;
    }
    // Events from every session on the connection arrive here, and handleEvent sorts them by
    // session id.
    connect(m_connection, &CdpConnection::eventReceived, this, &TargetGuard::handleEvent);
    connect(m_connection, &CdpConnection::closed, this, &TargetGuard::end);
}

TargetGuard::~TargetGuard()
{
    // Leaving the session ends the holding: the requests still held go on.
    if (!m_ended && m_connection && m_connection->IsOpen())
        m_connection->Send(QStringLiteral("Target.detachFromTarget"),
                           {{QStringLiteral("sessionId"), m_sessionId}}, m_parentSessionId);
}

// waitForDebuggerOnStart with flatten makes each iframe attach paused, with its own session on
// this same connection, announced as Target.attachedToTarget in this session.
QList<std::pair<QString, QJsonObject>> TargetGuard::HoldingCommands()
{
    // The "*" pattern at the Request stage pauses every request before it is sent, so each one
    // reaches handleEvent as Fetch.requestPaused.
    const QJsonObject everything{{QStringLiteral("urlPattern"), QStringLiteral("*")},
                                 {QStringLiteral("requestStage"), QStringLiteral("Request")}};
    // The browser passes service workers by only for a target whose network it reports.
    return {{QStringLiteral("Network.enable"), {}},
            {QStringLiteral("Network.setBypassServiceWorker"), {{QStringLiteral("bypass"), true}}},
            {QStringLiteral("Target.setAutoAttach"),
             {{QStringLiteral("autoAttach"), true},
              {QStringLiteral("waitForDebuggerOnStart"), true},
              {QStringLiteral("flatten"), true},
              {QStringLiteral("filter"),
               QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("iframe")}}}}}},
            {QStringLiteral("Fetch.enable"), {{QStringLiteral("patterns"), QJsonArray{everything}}}}};
}

QList<std::pair<QString, QJsonObject>> TargetGuard::ReleasingCommands()
{
    // Turns auto-attach and the service-worker bypass off and disables the network domain.
    return {{QStringLiteral("Target.setAutoAttach"),
             {{QStringLiteral("autoAttach"), false},
              {QStringLiteral("waitForDebuggerOnStart"), false},
              {QStringLiteral("flatten"), true}}},
            {QStringLiteral("Network.setBypassServiceWorker"), {{QStringLiteral("bypass"), false}}},
            {QStringLiteral("Network.disable"), {}}};
}

// Sent in order: the browser handles a session's commands in turn, so that the last answer tells
// whether every one took.
void TargetGuard::Start(bool waiting)
{
    if (m_ended || !m_connection)
        return;
    const QList<std::pair<QString, QJsonObject>> commands = HoldingCommands();
    // One flag shared by every reply, so any refused command makes the whole hold Refused; for
    // example, Network.enable succeeding but Fetch.enable failing gives Refused.
    auto failed = std::make_shared<bool>(false);
    // Replies that arrive after this guard is deleted find self null and are ignored.
    const QPointer<TargetGuard> self(this);
    for (qsizetype i = 0; i < commands.size(); ++i) {
        // Only the last reply acts, because the replies come in order and by then the flag already
        // holds every earlier outcome.
        const bool last = i + 1 == commands.size();
        m_connection->Send(commands[i].first, commands[i].second, m_sessionId,
                           [self, failed, last, waiting](const CdpReply& reply) {
                               *failed = *failed || !reply.ok;
                               if (!last || !self)
                                   return;
                               self->m_holding = *failed ? Holding::Refused : Holding::Held;
                               if (self->m_ended || !self->m_connection)
                                   return;
                               if (!*failed) {
                                   // A target that was not waiting is already running, so it needs
                                   // no release.
                                   if (waiting)
                                       self->m_connection->Send(
                                           QStringLiteral("Runtime.runIfWaitingForDebugger"), {},
                                           self->m_sessionId);
                               } else if (self->m_kind == Kind::Window) {
                                   // Sent in the browser's own session. A frame that cannot be
                                   // held is left waiting instead.
                                   self->m_connection->Send(QStringLiteral("Target.closeTarget"),
                                                            {{QStringLiteral("targetId"), self->m_targetId}});
                               }
                           });
    }
}

void TargetGuard::handleEvent(const QString& method, const QJsonObject& params, const QString& sessionId)
{
    // Once ended, the guard neither continues nor fails any further request.
    if (m_ended)
        return;
    // A frame's session ends through the session it was attached by.
    if ((method == QLatin1String("Target.detachedFromTarget") &&
         params.value(QStringLiteral("sessionId")).toString() == m_sessionId) ||
        (sessionId.isEmpty() && method == QLatin1String("Target.targetDestroyed") &&
         params.value(QStringLiteral("targetId")).toString() == m_targetId)) {
        // A detach is matched whichever session reports it, because a frame's detach arrives
        // through its parent's session.
        end();
        return;
    }
    // Everything below concerns only this target's own session.
    if (sessionId != m_sessionId)
        return;
    if (method == QLatin1String("Target.attachedToTarget")) {
        // The child's guard takes this guard as its QObject parent.
        GuardAttachedTarget(m_connection, params, m_sessionId, m_guard, m_origin, this);
        return;
    }
    if (method != QLatin1String("Fetch.requestPaused"))
        return;
    const QString requestId = params.value(QStringLiteral("requestId")).toString();
    const std::optional<RefusedRequest> refused = JudgeHeldRequest(*m_guard, params);
    // With no refusal the request goes on unchanged.
    if (!refused) {
        m_connection->Send(QStringLiteral("Fetch.continueRequest"),
                           {{QStringLiteral("requestId"), requestId}}, m_sessionId);
        return;
    }
    // "Aborted" leaves the target as it was, without an error page that would keep the address.
    m_connection->Send(QStringLiteral("Fetch.failRequest"),
                       {{QStringLiteral("requestId"), requestId},
                        {QStringLiteral("errorReason"), QStringLiteral("Aborted")}},
                       m_sessionId);
    // The origin may already have gone, and then the refusal is dropped unreported.
    if (m_origin)
        m_origin->ReportAddressRefused(*refused);
}

void TargetGuard::end()
{
    // Closing and detaching may both arrive, and exchange makes sure that ended is emitted only
    // once.
    if (std::exchange(m_ended, true))
        return;
    emit ended();
}

TargetGuard* GuardAttachedTarget(CdpConnection* connection, const QJsonObject& attached,
                                 const QString& parentSessionId, std::shared_ptr<const AddressGuard> guard,
                                 BrowserPage* origin, QObject* parent)
{
    if (!connection)
        return nullptr;
    const QString sessionId = attached.value(QStringLiteral("sessionId")).toString();
    const QJsonObject target = attached.value(QStringLiteral("targetInfo")).toObject();
    const bool waiting = attached.value(QStringLiteral("waitingForDebugger")).toBool();
    // Anything that is not an iframe, or that arrives with no guard, is resumed and then detached
    // through the parent's session, so it runs unwatched.
    if (!guard || target.value(QStringLiteral("type")).toString() != QLatin1String("iframe")) {
        if (waiting)
            connection->Send(QStringLiteral("Runtime.runIfWaitingForDebugger"), {}, sessionId);
        connection->Send(QStringLiteral("Target.detachFromTarget"),
                         {{QStringLiteral("sessionId"), sessionId}}, parentSessionId);
        return nullptr;
    }
    auto* frame = new TargetGuard(connection, TargetGuard::Kind::Frame,
                                  target.value(QStringLiteral("targetId")).toString(), sessionId,
                                  parentSessionId, std::move(guard), origin, parent);
    // The frame is deleted from the event loop after ending, not inside the handler that ended it.
    QObject::connect(frame, &TargetGuard::ended, frame, &QObject::deleteLater);
    // The frame stays paused until its own hold is in place.
    frame->Start(waiting);
    return frame;
}
