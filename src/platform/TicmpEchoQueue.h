// ICMP echo requests whose replies are read on the thread that sent them, from its event loop, so
// that a ping costs no thread and no hand-over between threads; the time-outs of all echoes
// waiting share one timer. The checks of a thread share its queue, and with it one socket, which
// closes once no check holds the queue.
#pragma once

#include "platform/TicmpEchoBook.h"
#include "platform/TicmpEchoSocket.h"
#include "platform/TicmpWire.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

class QSocketNotifier;

class TicmpEchoQueue : public QObject, public std::enable_shared_from_this<TicmpEchoQueue>
{
public:
    using Done = TicmpEchoBook::Done;

    // The calling thread's queue, on a socket opened with the system's socket() when the thread
    // has none. Null, with error told, when no socket could be opened; the next call tries again,
    // as the system's permissions may have changed meanwhile.
    static std::shared_ptr<TicmpEchoQueue> OfThisThread(QString& error);
    // A queue on a socket of its own, for this thread.
    static std::shared_ptr<TicmpEchoQueue> Make(const TicmpEchoSocket::OpenSocket& openSocket);
    ~TicmpEchoQueue() override;

    bool IsOpen() const { return m_socket.fd >= 0; }
    // Why no socket could be opened, with the system's reason; empty when open.
    QString Error() const { return m_socket.error; }

    // Sends one echo request with data and the given TTL to address (network byte order); done is
    // told its reply, or nothing once timeoutMs have passed, from this thread's event loop and
    // never before Send returns. The echo's number, or nothing (and done is never told) when the
    // request could not be sent.
    std::optional<quint16> Send(quint32 address, const QByteArray& data, int ttl, int timeoutMs, Done done);
    // The echo is no longer waited for; its done is never told.
    void Cancel(quint16 echo) { m_book.Drop(echo); }

private:
    explicit TicmpEchoQueue(const TicmpEchoSocket::OpenSocket& openSocket);

    void readReplies();
    void expire();
    // The timer fires by deadline at the latest.
    void wakeBy(TicmpEchoBook::Clock::time_point deadline);
    void wakeAt(TicmpEchoBook::Clock::time_point deadline);

    ticmpwire::Socket m_socket;
    quint16 m_identifier = 0;
    int m_ttl = -1;
    TicmpEchoBook m_book;
    QSocketNotifier* m_readable = nullptr;
    QTimer m_timer;
    TicmpEchoBook::Clock::time_point m_wakeAt;
};
