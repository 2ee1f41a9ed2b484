// Lets only one instance of the program run for a user: a later start finds the running one, asks
// it to come to the front (and to open the file it was started with) and ends.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// What came of a later start's request to the running instance.
struct HandOverResult
{
    bool confirmed = false;
    // Why the request was not confirmed, said for the user; empty when it was.
    QString failure;
};

// The first instance holds a lock file for its whole run and listens on a local socket beside it;
// a later instance finds the lock taken and sends its request over the socket. Lock and socket lie
// in a folder that only the user may enter, and each end of a connection checks that the other
// runs as that user: names that another user could take first, or a socket that another user
// answers, would stop the program from starting or hand that user the path of a data file.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // peerUserId: the user whose instances this one talks to, the user running it (another user's
    // id stands for a stranger at the other end).
    explicit SingleInstance(uid_t peerUserId = ::getuid(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Decides whether this process is the first instance of that name. A folder that is not the
    // user's own, or a lock or a socket that cannot be created, makes it a later instance, whose
    // requests then fail with that reason.
    void CreateInstanceMutex(const QString& name);
    bool IsFirstInstance() const;

    // In a later instance: asks the running one to come to the front. Confirmed when the running
    // one answered within timeoutMs: it then comes to the front; otherwise it never does, however
    // late it reads the request (it acts only on an acknowledgement of its answer, which a later
    // start that gave up never sends). Not confirmed in the first instance.
    HandOverResult ActivateFirstInstance(int timeoutMs = 2000);
    // In a later instance: hands the file (an absolute path) to the running one. Confirmed, as an
    // activation is, exactly when the running one takes the file and opens it. Not confirmed in
    // the first instance.
    HandOverResult HandOverFile(const QString& path, int timeoutMs = 2000);
    // The whole part of a later start: hands the file over, or with none asks the running instance
    // to come to the front. Returns the process's exit code: 0 when that was confirmed; otherwise 1,
    // after saying why on stderr.
    int RunAsLaterInstance(const QString& file, int timeoutMs = 2000);

    // The socket's path for an instance name; the lock file is that path + ".lock".
    static QString ServerNameFor(const QString& name);
    // The folder that holds them: XDG_RUNTIME_DIR when it is set and private; otherwise a folder
    // of the user's own in the temporary folder, with the user id in its name.
    static QString Folder();
    // Why the folder at path is no place for the user's instance names, said for the user; empty
    // when it is a real folder (no symbolic link) of the user's that no one else may enter, in a
    // parent where no one else can put another folder in its place.
    static QString FolderRefusal(const QString& path);
    // The user id of the process at the other end of a connected local socket; none when the
    // system does not tell (the descriptor is no such socket).
    static std::optional<uid_t> PeerUserId(qintptr descriptor);

signals:
    // In the first instance, when a later one asked it to come to the front.
    void activationRequested();
    // In the first instance, when a later one was started with a file.
    void fileHandedOver(const QString& path);

private:
    // file: the path the request hands over, for the reason of a failure; empty for an activation.
    HandOverResult sendRequest(const QByteArray& request, const QString& file, int timeoutMs);
    bool peerIsTheUser(const QLocalSocket& socket) const;
    void release();
    void acceptConnections();
    // answered: what the connection's request asked for once it was answered; acted on when the
    // acknowledgement follows.
    void readRequest(QLocalSocket* socket, std::optional<QString>& answered);

    uid_t m_peerUserId;
    QString m_serverName;
    // Why this process could not take part as either instance, when it could not.
    QString m_unusable;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_first = false;
};
