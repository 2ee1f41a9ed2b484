#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

const QByteArray ActivateRequest("activate\n");
// "open ", the path's UTF-8 bytes in Base64 (so that no byte of the path can end or change the
// request), and a line end.
const QByteArray OpenRequest("open ");
// The running instance's answer to a request: it will act on it once the later start takes the
// answer back with the acknowledgement. Only then does it act, so that a later start that gave up
// before the answer came (and so told the user that nothing happens) leaves nothing behind.
const QByteArray ConfirmReply("ok\n");
const QByteArray AcknowledgeLine("ack\n");
// Room for the longest path Linux accepts (4096 bytes) in Base64.
const qint64 MaxLineLength = 6000;
const qsizetype MaxPathBytes = 4096;
// A connection that never sends a whole request is dropped after this time. One whose request was
// answered waits for the acknowledgement or the end of the connection without a time limit: the
// later start decides, and once it has written the acknowledgement it has told the user that the
// request is carried out.
const int ConnectionTimeoutMs = 5000;
const int ConnectRetryMs = 50;
// The folder's name in the temporary folder; the user id follows it.
const QString PrivateFolderPrefix = QStringLiteral("quillaby-");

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

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString modeText(mode_t mode)
{
    return QStringLiteral("0%1").arg(mode & 07777, 3, 8, QLatin1Char('0'));
}

// Why others could remove or rename child, which the folder at path holds; empty when only the
// user and the system can.
QString parentRefusal(const QString& path, const QString& child)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("%1 cannot be read: %2").arg(path, systemError(errno));
    if (info.st_uid != ::getuid() && info.st_uid != 0)
        return QStringLiteral("others may replace %1: its parent folder belongs to another user (user id %2)")
            .arg(child)
            .arg(info.st_uid);
    // In a folder that others may write to, only the sticky bit keeps them from renaming ours away.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
        return QStringLiteral("others may replace %1: its parent folder is open to them (its mode is %2)")
            .arg(child, modeText(info.st_mode));
    return QString();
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

SingleInstance::SingleInstance(uid_t peerUserId, QObject* parent) : QObject(parent), m_peerUserId(peerUserId)
{
}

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
    return Folder() + QLatin1Char('/') + fileName;
}

QString SingleInstance::Folder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && FolderRefusal(runtime).isEmpty())
        return QDir::cleanPath(runtime);
    return QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + PrivateFolderPrefix +
           QString::number(::getuid());
}

QString SingleInstance::FolderRefusal(const QString& path)
{
    const QString folder = QDir::cleanPath(path);
    struct stat info = {};
    // lstat: a symbolic link would lead wherever its maker wants, whoever owns its target.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return QStringLiteral("%1 cannot be read: %2").arg(folder, systemError(errno));
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("%1 is a symbolic link").arg(folder);
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(folder);
    if (info.st_uid != ::getuid())
        return QStringLiteral("%1 belongs to another user (user id %2)").arg(folder).arg(info.st_uid);
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral("others may enter %1 (its mode is %2)").arg(folder, modeText(info.st_mode));
    return parentRefusal(QFileInfo(folder).path(), folder);
}

std::optional<uid_t> SingleInstance::PeerUserId(qintptr descriptor)
{
    struct ucred credentials = {};
    socklen_t size = sizeof(credentials);
    if (descriptor < 0 ||
        ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof(credentials))
        return std::nullopt;
    return credentials.uid;
}

void SingleInstance::CreateInstanceMutex(const QString& name)
{
    release();
    m_serverName = ServerNameFor(name);

    // Made here with no rights for others; one that was there already must be as private.
    const QString folder = QFileInfo(m_serverName).path();
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && errno != EEXIST) {
        m_unusable = QStringLiteral("Quillaby cannot start: its folder %1 cannot be made: %2.")
                         .arg(folder, systemError(errno));
        return;
    }
    const QString refusal = FolderRefusal(folder);
    if (!refusal.isEmpty()) {
        m_unusable =
            QStringLiteral("Quillaby cannot start: it needs a folder that no other user can enter, and %1.")
                .arg(refusal);
        return;
    }

    // The lock decides who is first. A socket alone cannot: a listen restricted to the user binds
    // beside the path and renames over it, so it would silently take the socket of a running
    // instance instead of failing. The lock of a crashed instance counts as stale because its
    // process is gone.
    auto lock = std::make_unique<QLockFile>(m_serverName + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError)
            m_unusable = QStringLiteral("Quillaby cannot start: its lock file %1.lock cannot be made.")
                             .arg(m_serverName);
        return;
    }

    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, any socket still at the path was left by a crashed instance.
    QLocalServer::removeServer(m_serverName);
    if (!server->listen(m_serverName)) {
        m_unusable = QStringLiteral("Quillaby cannot start: it cannot listen at %1: %2.")
                         .arg(m_serverName, server->errorString());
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

HandOverResult SingleInstance::ActivateFirstInstance(int timeoutMs)
{
    return sendRequest(ActivateRequest, QString(), timeoutMs);
}

HandOverResult SingleInstance::HandOverFile(const QString& path, int timeoutMs)
{
    const QByteArray bytes = path.toUtf8();
    if (!QDir::isAbsolutePath(path) || bytes.size() > MaxPathBytes || bytes.contains('\0'))
        return {false, QStringLiteral("Quillaby cannot hand over the file %1: it is no whole path that the "
                                      "system accepts.")
                           .arg(path)};
    return sendRequest(OpenRequest + bytes.toBase64() + '\n', path, timeoutMs);
}

int SingleInstance::RunAsLaterInstance(const QString& file, int timeoutMs)
{
    const HandOverResult handOver =
        file.isEmpty() ? ActivateFirstInstance(timeoutMs) : HandOverFile(file, timeoutMs);
    if (handOver.confirmed)
        return 0;
    std::fprintf(stderr, "%s\n", qPrintable(handOver.failure));
    return 1;
}

HandOverResult SingleInstance::sendRequest(const QByteArray& request, const QString& file, int timeoutMs)
{
    if (m_first)
        return {false, QStringLiteral("Quillaby is the running instance itself.")};
    if (!m_unusable.isEmpty())
        return {false, m_unusable};
    const HandOverResult noAnswer{
        false, file.isEmpty() ? QStringLiteral("Quillaby is already running but does not answer.")
                              : QStringLiteral("Quillaby is already running but does not answer: the file %1 "
                                               "was not opened.")
                                    .arg(file)};

    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The running instance may hold the lock but not listen yet while it starts.
    for (;;) {
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(static_cast<int>(remaining(deadline))))
            break;
        if (deadline.hasExpired())
            return noAnswer;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(ConnectRetryMs, remaining(deadline))));
    }
    // Nothing, a file's path least of all, goes to a program that another user runs.
    if (!peerIsTheUser(socket)) {
        const std::optional<uid_t> stranger = PeerUserId(socket.socketDescriptor());
        const QString who = stranger ? QStringLiteral("another user (user id %1)").arg(*stranger)
                                     : QStringLiteral("a user the system does not name");
        socket.abort();
        return {false,
                file.isEmpty()
                    ? QStringLiteral(
                          "Quillaby did not ask the program at %1 to come to the front: it runs as %2.")
                          .arg(m_serverName, who)
                    : QStringLiteral("Quillaby did not hand the file %1 to the program at %2: it runs "
                                     "as %3.")
                          .arg(file, m_serverName, who)};
    }

    socket.write(request);
    if (!socket.waitForBytesWritten(static_cast<int>(remaining(deadline))))
        return noAnswer;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(remaining(deadline))))
            return noAnswer;
    }
    if (socket.readLine(MaxLineLength + 1) != ConfirmReply)
        return noAnswer;
    // From here the running instance acts exactly when the acknowledgement reaches it, whatever the
    // time: a local socket takes these few bytes at once, or fails when the other end has gone.
    socket.write(AcknowledgeLine);
    if (!socket.flush() || socket.bytesToWrite() > 0)
        return noAnswer;
    return {true, QString()};
}

bool SingleInstance::peerIsTheUser(const QLocalSocket& socket) const
{
    const std::optional<uid_t> peer = PeerUserId(socket.socketDescriptor());
    return peer && *peer == m_peerUserId;
}

void SingleInstance::release()
{
    // The socket goes before the lock, so that whoever takes the lock next finds the path free.
    delete m_server;
    m_server = nullptr;
    m_lock.reset();
    m_first = false;
    m_unusable.clear();
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Another user's program learns nothing here and cannot make this one do anything.
        if (!peerIsTheUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // What the connection asked for once it was answered: the path of an open request, an empty
        // one for an activation; none before.
        const auto answered = std::make_shared<std::optional<QString>>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, answered] { readRequest(socket, *answered); });
        QTimer::singleShot(ConnectionTimeoutMs, socket, [socket, answered] {
            if (!answered->has_value())
                socket->abort();
        });
    }
}

void SingleInstance::readRequest(QLocalSocket* socket, std::optional<QString>& answered)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(MaxLineLength + 1);
        if (answered.has_value()) {
            // Anything but the acknowledgement withdraws the request.
            if (line != AcknowledgeLine) {
                socket->abort();
                return;
            }
            const QString path = *answered;
            socket->disconnectFromServer();
            if (path.isEmpty())
                emit activationRequested();
            else
                emit fileHandedOver(path);
            return;
        }
        QString path;
        if (line != ActivateRequest) {
            path = handedOverPath(line);
            if (path.isEmpty()) {
                socket->abort();
                return;
            }
        }
        answered = path;
        socket->write(ConfirmReply);
        socket->flush();
    }
    if (socket->bytesAvailable() > MaxLineLength)
        socket->abort();
}
