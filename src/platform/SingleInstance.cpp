#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <unistd.h>

namespace {

const QByteArray ActivateRequest("activate\n");
// "open ", the path's UTF-8 bytes in Base64 (so that no byte of the path can end or change the
// request), and a line end.
const QByteArray OpenRequest("open ");
const QByteArray ConfirmReply("ok\n");
// Room for the longest path Linux accepts (4096 bytes) in Base64.
const qint64 MaxLineLength = 6000;
const qsizetype MaxPathBytes = 4096;
// A connection that never sends a whole request is dropped after this time.
const int ConnectionTimeoutMs = 5000;
const int ConnectRetryMs = 50;

QString safeFileNamePart(const QString& text)
{
    QString part;
    for (const QChar c : text) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
        part += plain ? c : QLatin1Char('_');
    }
    return part;
}

// The user's private runtime folder when the session has one, so that no other user can take the
// names first; otherwise the temporary folder, where the user id in the name keeps users apart.
QString socketFolder()
{
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!runtime.isEmpty())
            return runtime;
    }
    return QDir::cleanPath(QDir::tempPath());
}

qint64 remaining(const QDeadlineTimer& deadline)
{
    return std::max<qint64>(0, deadline.remainingTime());
}

// The path of an open request, or empty when the request is no well-formed one.
QString handedOverPath(const QByteArray& request)
{
    if (!request.startsWith(OpenRequest) || !request.endsWith('\n'))
        return QString();
    const QByteArray encoded = request.mid(OpenRequest.size(), request.size() - OpenRequest.size() - 1);
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() > MaxPathBytes ||
        decoded.decoded.contains('\0'))
        return QString();
    const QString path = QString::fromUtf8(decoded.decoded);
    // Bytes that are no UTF-8 do not come back the same.
    if (path.toUtf8() != decoded.decoded || !QDir::isAbsolutePath(path))
        return QString();
    return path;
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::ServerNameFor(const QString& name)
{
    QString fileName =
        QStringLiteral("Quillaby-") + safeFileNamePart(name) + QLatin1Char('-') + QString::number(::getuid());
    const QString home = qEnvironmentVariable("QUILLABY_HOME");
    if (!home.isEmpty()) {
        const QByteArray homePath = QDir::cleanPath(QDir(home).absolutePath()).toUtf8();
        fileName += QLatin1Char('-') +
                    QString::fromLatin1(
                        QCryptographicHash::hash(homePath, QCryptographicHash::Sha256).toHex().left(16));
    }
    return socketFolder() + QLatin1Char('/') + fileName;
}

void SingleInstance::CreateInstanceMutex(const QString& name)
{
    release();
    m_serverName = ServerNameFor(name);

    // The lock decides who is first. A socket alone cannot: a listen restricted to the user binds
    // beside the path and renames over it, so it would silently take the socket of a running
    // instance instead of failing. The lock of a crashed instance counts as stale because its
    // process is gone.
    auto lock = std::make_unique<QLockFile>(m_serverName + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return;

    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, any socket still at the path was left by a crashed instance.
    QLocalServer::removeServer(m_serverName);
    if (!server->listen(m_serverName)) {
        delete server;
        return;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    m_lock = std::move(lock);
    m_server = server;
    m_first = true;
}

bool SingleInstance::IsFirstInstance() const
{
    return m_first;
}

bool SingleInstance::ActivateFirstInstance(int timeoutMs)
{
    return sendRequest(ActivateRequest, timeoutMs);
}

bool SingleInstance::HandOverFile(const QString& path, int timeoutMs)
{
    const QByteArray bytes = path.toUtf8();
    if (!QDir::isAbsolutePath(path) || bytes.size() > MaxPathBytes || bytes.contains('\0'))
        return false;
    return sendRequest(OpenRequest + bytes.toBase64() + '\n', timeoutMs);
}

bool SingleInstance::sendRequest(const QByteArray& request, int timeoutMs)
{
    if (m_first || m_serverName.isEmpty())
        return false;

    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The running instance may hold the lock but not listen yet while it starts.
    for (;;) {
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(static_cast<int>(remaining(deadline))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(ConnectRetryMs, remaining(deadline))));
    }

    socket.write(request);
    if (!socket.waitForBytesWritten(static_cast<int>(remaining(deadline))))
        return false;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(remaining(deadline))))
            return false;
    }
    return socket.readLine(MaxLineLength + 1) == ConfirmReply;
}

void SingleInstance::release()
{
    // The socket goes before the lock, so that whoever takes the lock next finds the path free.
    delete m_server;
    m_server = nullptr;
    m_lock.reset();
    m_first = false;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        QTimer::singleShot(ConnectionTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

void SingleInstance::readRequest(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MaxLineLength)
            socket->abort();
        return;
    }
    const QByteArray request = socket->readLine(MaxLineLength + 1);
    QString path;
    if (request != ActivateRequest) {
        path = handedOverPath(request);
        if (path.isEmpty()) {
            socket->abort();
            return;
        }
    }
    // Confirm before telling the program: whatever it does on the signal (a dialog, say) must not
    // keep the other instance waiting.
    socket->write(ConfirmReply);
    socket->flush();
    socket->disconnectFromServer();
    if (path.isEmpty())
        emit activationRequested();
    else
        emit fileHandedOver(path);
}
