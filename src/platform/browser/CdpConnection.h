// One connection to a browser over the DevTools protocol's pipe transport: JSON messages, each
// ended by a NUL byte, written to one descriptor and read from another. Commands carry an id and
// are answered by a response with that id; everything else the browser sends is an event. Pages
// are addressed through sessions ("flatten" mode): the session id rides on every message.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

struct CdpReply
{
    bool ok = false;
    QJsonObject result;
    QString error; // the browser's error message, or why no answer came
};

class CdpConnection : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeoutMs = 30000;

    using ReplyHandler = std::function<void(const CdpReply&)>;

    // Takes ownership of both descriptors: readFd carries the browser's messages to us, writeFd
    // our commands to the browser.
    CdpConnection(int readFd, int writeFd, QObject* parent = nullptr);
    ~CdpConnection() override;
    CdpConnection(const CdpConnection&) = delete;
    CdpConnection& operator=(const CdpConnection&) = delete;

    bool IsOpen() const { return m_open; }

    // Queues a command; onReply runs when its answer arrives or when the connection closes
    // first. Returns the command's id, -1 when the connection is closed (onReply is not run).
    int Send(const QString& method, const QJsonObject& params = {}, const QString& sessionId = {},
             ReplyHandler onReply = {});

    // Sends a command and runs the event loop until its answer arrives, the time runs out or the
    // connection closes. Events are delivered meanwhile.
    CdpReply Call(const QString& method, const QJsonObject& params = {}, const QString& sessionId = {},
                  int timeoutMs = DefaultTimeoutMs);

    // Runs the event loop until done() holds, checking it after every message, until the time
    // runs out or the connection closes. Returns done().
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

    // Closes both descriptors (the browser takes that as the order to end) and fails every
    // command still waiting for its answer.
    void Close();

signals:
    void eventReceived(const QString& method, const QJsonObject& params, const QString& sessionId);
    // After every message from the browser has been handled; waits re-check their condition.
    void messageHandled();
    // Once, when the connection has ended from either side.
    void closed();

private:
    void readAvailable();
    void writePending();
    void dispatchQueued();
    void dispatch(const QByteArray& message);
    void shutDown(const QString& reason);

    int m_readFd = -1;
    int m_writeFd = -1;
    bool m_open = false;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_inbox;           // bytes read but not yet ended by a NUL
    QList<QByteArray> m_messages; // complete messages not yet handled
    QByteArray m_outbox;          // bytes not yet taken by the browser
    QHash<int, ReplyHandler> m_pending;
    int m_nextId = 1;
};
