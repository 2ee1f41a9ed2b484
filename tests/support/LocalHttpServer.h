// A small HTTP/1.1 server on 127.0.0.1 for tests: it answers each path with a canned response
// (status, body, extra headers), optionally after a delay or only once the test releases it, or
// closes the connection without an answer. It serves from the test's own event loop, so a test waits for its
// client with a signal spy or QTRY_ macros rather than with blocking calls.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <QtNetwork/QTcpServer>
#include <functional>
#include <utility>

class QTcpSocket;

namespace testsupport {

class LocalHttpServer
{
public:
    using Header = std::pair<QByteArray, QByteArray>;

    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain; charset=utf-8";
        QList<Header> headers; // further header lines
        int delayMs = 0;       // wait this long before answering
        bool hangUp = false;   // close the connection without answering
        // Keep the request waiting until release(): a page or answer that is late for as long as
        // the test wants, with no race against a clock.
        bool held = false;
    };

    struct Request
    {
        QByteArray method;
        QByteArray target; // as sent, query included
        QList<Header> headers;
        QByteArray body;

        // The first header of that name, ignoring case; empty when missing.
        QByteArray header(const QByteArray& name) const;
    };

    // Listens on 127.0.0.1 at a free port; check isListening().
    LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>" followed by path.
    QUrl url(const QString& path) const;

    // The answer for a path (without query); other paths get 404.
    void setResponse(const QString& path, const Response& response);
    void setResponse(const QString& path, int status, const QByteArray& body);

    // Every complete request so far, in order of arrival.
    const QList<Request>& requests() const { return m_requests; }

    // Answers the held requests for the path (all paths when empty); how many were answered.
    int release(const QString& path = {});
    // How many requests wait for release() now.
    int heldCount() const { return int(m_held.size()); }

    // A port on 127.0.0.1 that nobody listens on, for refused connections.
    static quint16 closedPort();

private:
    void acceptConnections();
    void answer(QTcpSocket* socket, const Request& request);

    QTcpServer m_server;
    QHash<QString, Response> m_responses;
    QList<Request> m_requests;
    struct Held
    {
        QString path;
        std::function<void()> send; // does nothing once the client has gone
    };
    QList<Held> m_held;
};

} // namespace testsupport
