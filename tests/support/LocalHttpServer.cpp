/*
 * Serves canned HTTP answers to tests from the event loop. Each connection buffers bytes until
 * takeRequest finds a complete request, which is recorded in arrival order. answer() then looks up
 * the path's Response and sends it at once, after a timer, or on release() when held, and closes
 * the connection.
 */
#include "support/LocalHttpServer.h"

#include <QPointer>
#include <QTimer>
#include <QtNetwork/QTcpSocket>
#include <memory>
#include <optional>

namespace testsupport {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        // A status not listed still gets a reason phrase, so the status line stays well formed.
        return "Status";
    }
}

// Takes one complete request off the front of buffer; nothing while it is still incomplete.
std::optional<LocalHttpServer::Request> takeRequest(QByteArray& buffer)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    // Lines are split on LF only; trimming the request line and the header parts drops the CR.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');

    LocalHttpServer::Request request;
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // A line with no colon, or one that starts with it, is skipped.
        if (colon > 0)
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // A missing Content-Length reads as 0, so the body is empty. With "Content-Length: 3" and only
    // "ab" after the blank line, nothing is taken until the third byte arrives.
    const qsizetype bodyLength = request.header("Content-Length").toLongLong();
    const qsizetype bodyStart = headEnd + 4;
    if (buffer.size() - bodyStart < bodyLength)
        return std::nullopt;
    request.body = buffer.mid(bodyStart, bodyLength);
    // Only the consumed bytes are removed, so anything after them stays for a later call.
    buffer.remove(0, bodyStart + bodyLength);
    return request;
}

} // namespace

QByteArray LocalHttpServer::Request::header(const QByteArray& name) const
{
    for (const Header& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

LocalHttpServer::LocalHttpServer()
{
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { acceptConnections(); });
    // Port 0 lets the system pick a free port, read back through port().
    m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl LocalHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void LocalHttpServer::setResponse(const QString& path, const Response& response)
{
    m_responses.insert(path, response);
}

void LocalHttpServer::setResponse(const QString& path, int status, const QByteArray& body)
{
    Response response;
    response.status = status;
    response.body = body;
    setResponse(path, response);
}

int LocalHttpServer::release(const QString& path)
{
    QList<Held> released;
    // Matching entries leave m_held before any is sent, so heldCount() already excludes them; the
    // count includes requests whose client has gone.
    for (qsizetype i = 0; i < m_held.size();) {
        if (path.isEmpty() || m_held[i].path == path)
            released.append(m_held.takeAt(i));
        else
            ++i;
    }
    for (const Held& held : released)
        held.send();
    return int(released.size());
}

quint16 LocalHttpServer::closedPort()
{
    // The system hands out a free port; once closed, nobody listens there.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void LocalHttpServer::acceptConnections()
{
    // Drains every pending connection, since one newConnection signal may stand for several.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Shared with the lambda, so bytes from several readyRead calls add up per socket.
        auto buffer = std::make_shared<QByteArray>();
        // One request per connection: every answer closes it.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const std::optional<Request> request = takeRequest(*buffer);
            if (!request)
                return;
            // Drops every connection that has the socket as receiver, this lambda included, so
            // later bytes are ignored; deleteLater is then connected again.
            socket->disconnect(socket);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            m_requests.append(*request);
            answer(socket, *request);
        });
    }
}

void LocalHttpServer::answer(QTcpSocket* socket, const Request& request)
{
    const qsizetype query = request.target.indexOf('?');
    const QString path = QString::fromUtf8(query < 0 ? request.target : request.target.left(query));
    Response response;
    response.status = 404;
    response.body = "Not Found";
    // Unknown paths fall back to 404 "Not Found" with the default content type.
    response = m_responses.value(path, response);

    const auto send = [socket, response, head = request.method == "HEAD"] {
        if (response.hangUp) {
            socket->disconnectFromHost();
            return;
        }
        QByteArray out =
            "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        out += "Content-Type: " + response.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += "Connection: close\r\n";
        for (const Header& h : response.headers)
            out += h.first + ": " + h.second + "\r\n";
        out += "\r\n";
        // For HEAD the headers, Content-Length included, describe the body, but the body itself is
        // not sent.
        if (!head)
            out += response.body;
        socket->write(out);
        socket->disconnectFromHost();
    };
    // Held answers wait for release(). Otherwise a delay runs on a timer whose context is the
    // socket, so it lapses if the socket is destroyed first.
    if (response.held) {
        // The QPointer turns the answer into nothing once the socket has been deleted after the
        // client disconnected.
        m_held.append({path, [socket = QPointer<QTcpSocket>(socket), send] {
                           if (socket)
                               send();
                       }});
    } else if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, send);
    else
        send();
}

} // namespace testsupport
