// Checks that a web address answers: one GET, redirects not followed, within a time limit. The
// answer's status code is the result; the body is read and thrown away.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

class HttpCheck : public QObject
{
    Q_OBJECT

public:
    // The user agent of every check the program makes on the web (this one and the update check).
    static inline const QByteArray UserAgent = QByteArrayLiteral("Mozilla/4.0 (compatible; Grevalle)");
    // Reading stops here: the status code is known by then, and an endless page must not keep
    // the check busy until its time limit.
    static constexpr qint64 BodyLimit = 4 * 1024 * 1024;

    explicit HttpCheck(QObject* parent = nullptr);
    // A request still running is cancelled without a finished signal.
    ~HttpCheck() override;

    // Requests address (http or https only) and emits finished once, always after Start has
    // returned. False, and nothing started, while an earlier check still runs.
    bool Start(const QString& address, int timeLimitMs);
    bool Busy() const { return m_busy; }

    // The codes that count as a good link: 200, 302 and 401.
    static bool IsGood(int statusCode);

signals:
    // The answer's status code; 0 when there was none (refused, failed, not a web address, or no
    // answer within the time limit).
    void finished(int statusCode);

private:
    void readBody();
    void replyFinished();
    void finish(int statusCode);
    int replyStatus() const;

    QNetworkAccessManager* m_network;
    QTimer* m_timer;
    QPointer<QNetworkReply> m_reply;
    qint64 m_bodyRead = 0;
    bool m_busy = false;
};
