/*
 * Runs one check at a time. Start marks the check busy, sends a GET through request and arms the
 * single-shot timer. readBody throws away incoming bytes, and replyFinished either follows a
 * redirect with a fresh request or ends the check. Every path, the timer's timeout included, ends
 * in finish, which clears m_reply and m_busy before emitting finished.
 */
#include "platform/HttpCheck.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

// Caps the reply's buffer, so between readBody calls at most this much unread body is held.
constexpr qint64 ReadChunk = 64 * 1024;

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

HttpCheck::HttpCheck(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { finish(0); });
}

HttpCheck::~HttpCheck()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

bool HttpCheck::IsGood(int statusCode)
{
    return statusCode == 200 || statusCode == 302 || statusCode == 401;
}

bool HttpCheck::Start(const QString& address, int timeLimitMs)
{
    if (m_busy)
        return false;
    m_busy = true;

    const QUrl url(address.trimmed());
    if (!isWebAddress(url)) {
        // Queued so that finished still arrives after Start has returned; the result is 0.
        QTimer::singleShot(0, this, [this] { finish(0); });
        return true;
    }

    m_redirectsLeft = m_redirectLimit;
    request(url);
    m_timer->start(timeLimitMs);
    return true;
}

void HttpCheck::request(const QUrl& url)
{
    m_bodyRead = 0;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);
    // Redirects are followed here, if at all, so that only web addresses are ever followed and
    // each one counts against the limit.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_reply = m_network->get(request);
    m_reply->setReadBufferSize(ReadChunk);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpCheck::readBody);
    connect(m_reply, &QNetworkReply::finished, this, &HttpCheck::replyFinished);
}

void HttpCheck::readBody()
{
    if (!m_reply)
        return;
    while (m_reply->bytesAvailable() > 0) {
        // Skipping drops the bytes without copying them out.
        const qint64 skipped = m_reply->skip(m_reply->bytesAvailable());
        if (skipped <= 0)
            break;
        m_bodyRead += skipped;
        if (m_bodyRead >= BodyLimit) {
            finish(replyStatus());
            return;
        }
    }
}

void HttpCheck::replyFinished()
{
    // readBody may already have finished the check and cleared m_reply, hence the test below.
    readBody();
    if (!m_reply)
        return;
    const int status = replyStatus();
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    // With a limit of 1, a 302 to a page answering 302 again ends on the second, reporting 302.
    if (redirect && m_redirectsLeft > 0) {
        const QUrl location = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        const QUrl target = m_reply->url().resolved(location);
        // An empty or non-web target makes the redirect itself the answer.
        if (!location.isEmpty() && isWebAddress(target)) {
            --m_redirectsLeft;
            QNetworkReply* reply = m_reply;
            m_reply = nullptr;
            reply->disconnect(this);
            reply->deleteLater();
            request(target);
            return;
        }
    }
    finish(status);
}

int HttpCheck::replyStatus() const
{
    // 0 when no reply is left or no HTTP status came, as on a refused connection.
    return m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

void HttpCheck::finish(int statusCode)
{
    m_timer->stop();
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        // Disconnected first, because abort emits finished, which would re-enter replyFinished.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_busy = false;
    emit finished(statusCode);
}
