// A window that a guarded window opened (a form's or a link's target, window.open), held by the
// browser from its start: it runs only once the browser holds every request it makes, and for as
// long as it is open each request whose address carries a secret of its opener is dropped and
// reported to the window that holds the secrets.
#pragma once

#include "platform/browser/SecretAddressCheck.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class BrowserPage;
class CdpConnection;

class OpenedWindowGuard : public QObject
{
    Q_OBJECT

public:
    // sessionId: the browser's session of the new window, attached while it waits to start.
    OpenedWindowGuard(CdpConnection* connection, const QString& windowId, const QString& sessionId,
                      std::shared_ptr<const SecretAddressCheck> secrets, BrowserPage* origin,
                      QObject* parent = nullptr);
    // Lets the window's held requests go and leaves it; the window stays open.
    ~OpenedWindowGuard() override;
    OpenedWindowGuard(const OpenedWindowGuard&) = delete;
    OpenedWindowGuard& operator=(const OpenedWindowGuard&) = delete;

    // Has the browser hold the window's requests and then lets it start. A window whose requests
    // the browser will not hold is closed before it makes any.
    void Start();

    QString WindowId() const { return m_windowId; }
    std::shared_ptr<const SecretAddressCheck> Secrets() const { return m_secrets; }
    // The window whose secrets these are; null once it has gone.
    BrowserPage* Origin() const { return m_origin; }

signals:
    // Once, when the window has closed or the browser has ended.
    void ended();

private:
    void handleEvent(const QString& method, const QJsonObject& params, const QString& sessionId);
    void end();

    QPointer<CdpConnection> m_connection;
    QString m_windowId;
    QString m_sessionId;
    std::shared_ptr<const SecretAddressCheck> m_secrets;
    QPointer<BrowserPage> m_origin;
    bool m_ended = false;
};
