/*
 * Holds a newly opened window on its own protocol session. Start enables request interception for
 * every URL at the Request stage and only then resumes the window. Each paused request is then
 * checked against the opener's secret check and is either continued or failed. The guard listens
 * to the connection's events and closed signal, and emits ended once, when its session detaches,
 * its window is destroyed or the connection closes. Its destructor detaches the session, so that
 * held requests proceed.
 */
#include "platform/browser/OpenedWindowGuard.h"

#include "platform/browser/BrowserPage.h"
#include "platform/browser/CdpConnection.h"

#include <QJsonArray>

OpenedWindowGuard::OpenedWindowGuard(CdpConnection* connection, const QString& windowId,
                                     const QString& sessionId,
                                     std::shared_ptr<const SecretAddressCheck> secrets, BrowserPage* origin,
                                     QObject* parent)
    : QObject(parent), m_connection(connection), m_windowId(windowId), m_sessionId(sessionId),
      m_secrets(std::move(secrets)), m_origin(origin)
{
    // With no open connection the guard starts ended, and Start, handleEvent and the destructor
    // then send nothing.
    if (!m_connection || !m_connection->IsOpen()) {
        m_ended = true;
        return;
    }
    connect(m_connection, &CdpConnection::eventReceived, this, &OpenedWindowGuard::handleEvent);
    connect(m_connection, &CdpConnection::closed, this, &OpenedWindowGuard::end);
}

OpenedWindowGuard::~OpenedWindowGuard()
{
    // Leaving the session ends the holding: the requests still held go on.
    if (!m_ended && m_connection && m_connection->IsOpen())
        m_connection->Send(QStringLiteral("Target.detachFromTarget"),
                           {{QStringLiteral("sessionId"), m_sessionId}});
}

void OpenedWindowGuard::Start()
{
    if (m_ended || !m_connection)
        return;
    const QJsonObject everything{{QStringLiteral("urlPattern"), QStringLiteral("*")},
                                 {QStringLiteral("requestStage"), QStringLiteral("Request")}};
    // The reply may arrive after the guard is destroyed; the QPointer lets the callback notice
    // that instead of touching freed members.
    const QPointer<OpenedWindowGuard> self(this);
    m_connection->Send(QStringLiteral("Fetch.enable"), {{QStringLiteral("patterns"), QJsonArray{everything}}},
                       m_sessionId, [self](const CdpReply& reply) {
                           if (!self || self->m_ended || !self->m_connection)
                               return;
                           if (reply.ok)
                               self->m_connection->Send(QStringLiteral("Runtime.runIfWaitingForDebugger"), {},
                                                        self->m_sessionId);
                           else
                               self->m_connection->Send(QStringLiteral("Target.closeTarget"),
                                                        {{QStringLiteral("targetId"), self->m_windowId}});
                       });
}

void OpenedWindowGuard::handleEvent(const QString& method, const QJsonObject& params,
                                    const QString& sessionId)
{
    if (m_ended)
        return;
    // Target events without a session belong to the browser, and only those about this session or
    // this window end the guard.
    if (sessionId.isEmpty()) {
        if ((method == QLatin1String("Target.detachedFromTarget") &&
             params.value(QStringLiteral("sessionId")).toString() == m_sessionId) ||
            (method == QLatin1String("Target.targetDestroyed") &&
             params.value(QStringLiteral("targetId")).toString() == m_windowId))
            end();
        return;
    }
    if (sessionId != m_sessionId || method != QLatin1String("Fetch.requestPaused"))
        return;
    const QString requestId = params.value(QStringLiteral("requestId")).toString();
    const QJsonObject request = params.value(QStringLiteral("request")).toObject();
    // The fragment is joined to the URL so that a secret after "#" is checked too.
    const QString url = request.value(QStringLiteral("url")).toString() +
                        request.value(QStringLiteral("urlFragment")).toString();
    if (!m_secrets->Carries(url)) {
        m_connection->Send(QStringLiteral("Fetch.continueRequest"),
                           {{QStringLiteral("requestId"), requestId}}, m_sessionId);
        return;
    }
    // "Aborted" leaves the window as it was, without an error page that would keep the address.
    m_connection->Send(QStringLiteral("Fetch.failRequest"),
                       {{QStringLiteral("requestId"), requestId},
                        {QStringLiteral("errorReason"), QStringLiteral("Aborted")}},
                       m_sessionId);
    if (m_origin)
        m_origin->ReportAddressRefused();
}

void OpenedWindowGuard::end()
{
    // exchange makes ended fire only once, even when detach, window destruction and connection
    // close all arrive.
    if (std::exchange(m_ended, true))
        return;
    emit ended();
}
