// Lets only one instance of the program run for a user: a later start finds the running one, asks
// it to come to the front (and to open the file it was started with) and ends.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// The first instance holds a lock file for its whole run and listens on a local socket beside it;
// a later instance finds the lock taken and sends its request over the socket. Lock and socket are
// per user (and per QUILLABY_HOME), and only the same user may connect.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Decides whether this process is the first instance of that name. A lock or a socket that
    // cannot be created makes it a later instance.
    void CreateInstanceMutex(const QString& name);
    bool IsFirstInstance() const;

    // In a later instance: asks the running one to come to the front; true when it confirmed the
    // request within timeoutMs. False in the first instance.
    bool ActivateFirstInstance(int timeoutMs = 2000);
    // In a later instance: hands the file (an absolute path) to the running one, which opens it;
    // true when it confirmed the request within timeoutMs. False in the first instance.
    bool HandOverFile(const QString& path, int timeoutMs = 2000);

    // The socket's path for an instance name; the lock file is that path + ".lock".
    static QString ServerNameFor(const QString& name);

signals:
    // In the first instance, when a later one asked it to come to the front.
    void activationRequested();
    // In the first instance, when a later one was started with a file.
    void fileHandedOver(const QString& path);

private:
    bool sendRequest(const QByteArray& request, int timeoutMs);
    void release();
    void acceptConnections();
    void readRequest(QLocalSocket* socket);

    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_first = false;
};
