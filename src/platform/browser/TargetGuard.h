// A window or frame that a guarded log-on window opened or holds, attached while it waits to start:
// a window a page of the log-on opened (a form's or a link's target, window.open), or a frame of
// another site, which runs in a process of its own and makes its requests outside its parent's
// hold. It runs only once the browser holds every request it makes, past any service worker,
// and for as long as it is guarded each request whose address or Referer carries a secret of the
// log-on is dropped and reported to the window that holds the secrets. Its own frames of other
// sites are guarded in turn.
#pragma once

#include "platform/browser/AddressGuard.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class BrowserPage;
class CdpConnection;

class TargetGuard : public QObject
{
    Q_OBJECT

public:
    enum class Kind
    {
        Window, // one that cannot be held is closed before it makes a request
        Frame,  // one that cannot be held stays waiting, making none
    };

    // sessionId: the browser's session of the target; parentSessionId: the session it was
    // attached through, empty for the browser's own.
    TargetGuard(CdpConnection* connection, Kind kind, const QString& targetId, const QString& sessionId,
                const QString& parentSessionId, std::shared_ptr<const AddressGuard> guard,
                BrowserPage* origin, QObject* parent = nullptr);
    // Lets the target's held requests go and leaves it; the target goes on.
    ~TargetGuard() override;
    TargetGuard(const TargetGuard&) = delete;
    TargetGuard& operator=(const TargetGuard&) = delete;

    // Has the browser hold the target's requests and then lets it start when it waits.
    void Start(bool waiting);
    enum class Holding
    {
        Asked,
        Held,
        Refused,
    };
    // Whether the browser holds the target's requests yet.
    Holding State() const { return m_holding; }

    QString TargetId() const { return m_targetId; }
    std::shared_ptr<const AddressGuard> Guard() const { return m_guard; }
    // The window whose secrets these are; null once it has gone.
    BrowserPage* Origin() const { return m_origin; }

    // The commands that make the browser hold every request of a target and pass its service
    // workers by, and attach its frames of other sites waiting to start.
    static QList<std::pair<QString, QJsonObject>> HoldingCommands();
    // The commands that end that.
    static QList<std::pair<QString, QJsonObject>> ReleasingCommands();

signals:
    // Once, when the target has gone or the browser has ended.
    void ended();

private:
    void handleEvent(const QString& method, const QJsonObject& params, const QString& sessionId);
    void end();

    QPointer<CdpConnection> m_connection;
    Kind m_kind;
    QString m_targetId;
    QString m_sessionId;
    QString m_parentSessionId;
    std::shared_ptr<const AddressGuard> m_guard;
    QPointer<BrowserPage> m_origin;
    bool m_ended = false;
    Holding m_holding = Holding::Asked;
};

// A frame of another site that a guarded target attached: guarded by its own TargetGuard when it
// is a frame; anything else is let go at once. Null for what is not guarded.
TargetGuard* GuardAttachedTarget(CdpConnection* connection, const QJsonObject& attached,
                                 const QString& parentSessionId, std::shared_ptr<const AddressGuard> guard,
                                 BrowserPage* origin, QObject* parent);
