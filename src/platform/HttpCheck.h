// Checks that a web address answers: a GET within a time limit, redirects not followed unless asked
// for. The final answer's status code is the result; the body is read and thrown away.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QUrl;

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
    // Follows up to maximum redirects to http or https addresses within the same time limit, and
    // judges the answer at their end; 0 (the default): a redirect is itself the answer.
    void SetRedirectLimit(int maximum) { m_redirectLimit = maximum; }

    // The codes that count as a good link: 200, 302 and 401.
    static bool IsGood(int statusCode);

signals:
    // The answer's status code; 0 when there was none (refused, failed, not a web address, or no
    // answer within the time limit).
    void finished(int statusCode);

private:
    void request(const QUrl& url);
    void readBody();
    void replyFinished();
    void finish(int statusCode);
    int replyStatus() const;

    QNetworkAccessManager* m_network;
    QTimer* m_timer;
    QPointer<QNetworkReply> m_reply;
    qint64 m_bodyRead = 0;
    int m_redirectLimit = 0;
    int m_redirectsLeft = 0;
    bool m_busy = false;
};
