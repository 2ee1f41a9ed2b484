#include "support/FakeBrowserWindow.h"

#include "platform/browser/BrowserPage.h"
#include "platform/browser/CdpConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

namespace {

const QString kSession = QStringLiteral("fake-session");
const QString kFrame = QStringLiteral("fake-frame");

} // namespace

FakeBrowserWindow::FakeBrowserWindow()
{
    int toProgram[2];
    int toPeer[2];
    if (::pipe2(toProgram, O_CLOEXEC) != 0 || ::pipe2(toPeer, O_CLOEXEC) != 0)
        qFatal("FakeBrowserWindow: no pipes");
    m_peerWrite = toProgram[1];
    m_peerRead = toPeer[0];
    ::fcntl(m_peerRead, F_SETFL, ::fcntl(m_peerRead, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_peerRead, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FakeBrowserWindow::readCommands);
    m_connection = std::make_unique<CdpConnection>(toProgram[0], toPeer[1]);
    m_page = std::make_unique<BrowserPage>(m_connection.get(), QStringLiteral("fake-window"), kSession);
}

FakeBrowserWindow::~FakeBrowserWindow()
{
    m_page.reset();
    m_connection.reset();
    ::close(m_peerWrite);
    ::close(m_peerRead);
}

void FakeBrowserWindow::Post(const QString& requestId, const QString& url, const QByteArray& body)
{
    pause(requestId, QStringLiteral("Document"),
          {{QStringLiteral("url"), url},
           {QStringLiteral("method"), QStringLiteral("POST")},
           {QStringLiteral("postData"), QString::fromUtf8(body)}});
}

void FakeBrowserWindow::Request(const QString& requestId, const QString& resourceType, const QString& url,
                                const QJsonObject& headers, bool redirect)
{
    pause(requestId, resourceType,
          {{QStringLiteral("url"), url},
           {QStringLiteral("method"), QStringLiteral("GET")},
           {QStringLiteral("headers"), headers}},
          redirect);
}

void FakeBrowserWindow::Loading(bool started)
{
    write({{QStringLiteral("method"), started ? QStringLiteral("Page.frameStartedLoading")
                                              : QStringLiteral("Page.frameStoppedLoading")},
           {QStringLiteral("sessionId"), kSession},
           {QStringLiteral("params"), QJsonObject{{QStringLiteral("frameId"), kFrame}}}});
}

void FakeBrowserWindow::pause(const QString& requestId, const QString& resourceType,
                              const QJsonObject& request, bool redirect)
{
    QJsonObject params{{QStringLiteral("requestId"), requestId},
                       {QStringLiteral("frameId"), kFrame},
                       {QStringLiteral("resourceType"), resourceType},
                       {QStringLiteral("request"), request}};
    if (redirect)
        params.insert(QStringLiteral("redirectedRequestId"), requestId + QStringLiteral("-before"));
    write({{QStringLiteral("method"), QStringLiteral("Fetch.requestPaused")},
           {QStringLiteral("sessionId"), kSession},
           {QStringLiteral("params"), params}});
}

bool FakeBrowserWindow::WaitUntilAnswered(const QString& requestId, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_answered.contains(requestId) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return m_answered.contains(requestId);
}

void FakeBrowserWindow::readCommands()
{
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(m_peerRead, chunk, sizeof chunk);
        if (n <= 0)
            break;
        m_inbox.append(chunk, n);
    }
    qsizetype end;
    while ((end = m_inbox.indexOf('\0')) >= 0) {
        const QJsonObject command = QJsonDocument::fromJson(m_inbox.left(end)).object();
        m_inbox.remove(0, end + 1);
        answer(command);
    }
}

void FakeBrowserWindow::answer(const QJsonObject& command)
{
    const QString method = command.value(QStringLiteral("method")).toString();
    const QJsonObject params = command.value(QStringLiteral("params")).toObject();
    m_methods << method;
    if (m_refused.removeOne(method)) {
        QJsonObject refusal{{QStringLiteral("id"), command.value(QStringLiteral("id"))},
                            {QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), -32000},
                                                                  {QStringLiteral("message"),
                                                                   QStringLiteral("Refused by the test.")}}}};
        if (command.contains(QStringLiteral("sessionId")))
            refusal.insert(QStringLiteral("sessionId"), command.value(QStringLiteral("sessionId")));
        write(refusal);
        return;
    }
    if (method == QLatin1String("Fetch.enable"))
        m_intercepting = true;
    else if (method == QLatin1String("Fetch.disable"))
        m_intercepting = false;
    else if (method == QLatin1String("Fetch.continueRequest") ||
             method == QLatin1String("Fetch.failRequest")) {
        m_answered << params.value(QStringLiteral("requestId")).toString();
        m_answers.insert(params.value(QStringLiteral("requestId")).toString(), method);
    }

    QJsonObject result;
    QJsonObject reply{{QStringLiteral("id"), command.value(QStringLiteral("id"))}};
    if (command.contains(QStringLiteral("sessionId")))
        reply.insert(QStringLiteral("sessionId"), command.value(QStringLiteral("sessionId")));
    if (method == QLatin1String("Page.navigate")) {
        const QString loader = QStringLiteral("loader-%1").arg(++m_loaders);
        result = {{QStringLiteral("frameId"), kFrame}, {QStringLiteral("loaderId"), loader}};
        reply.insert(QStringLiteral("result"), result);
        write(reply);
        const QJsonObject frame{{QStringLiteral("id"), kFrame},
                                {QStringLiteral("loaderId"), loader},
                                {QStringLiteral("url"), params.value(QStringLiteral("url"))}};
        write({{QStringLiteral("method"), QStringLiteral("Page.frameNavigated")},
               {QStringLiteral("sessionId"), kSession},
               {QStringLiteral("params"), QJsonObject{{QStringLiteral("frame"), frame}}}});
        write({{QStringLiteral("method"), QStringLiteral("Page.lifecycleEvent")},
               {QStringLiteral("sessionId"), kSession},
               {QStringLiteral("params"), QJsonObject{{QStringLiteral("frameId"), kFrame},
                                                      {QStringLiteral("loaderId"), loader},
                                                      {QStringLiteral("name"), QStringLiteral("load")}}}});
        return;
    }
    reply.insert(QStringLiteral("result"), result);
    write(reply);
}

void FakeBrowserWindow::write(const QJsonObject& message)
{
    const QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\0';
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_peerWrite, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            qFatal("FakeBrowserWindow: cannot write to the program");
        written += n;
    }
}

} // namespace testsupport
