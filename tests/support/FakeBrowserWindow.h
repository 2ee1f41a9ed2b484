// A browser window played by the test: a real BrowserPage over a DevTools pipe whose far end is this
// object instead of Chromium. Every command is answered at once (a navigation also loads its
// document at once); the test raises what the window reports, such as a form post that the window
// holds for whoever watches it.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class BrowserPage;
class CdpConnection;
class QSocketNotifier;

namespace testsupport {

class FakeBrowserWindow : public QObject
{
public:
    FakeBrowserWindow();
    ~FakeBrowserWindow() override;

    // The window; owned by this object.
    BrowserPage* Page() const { return m_page.get(); }

    // A form of the page sends a request: the window reports it as a document request, and holds
    // it until it is answered when anyone intercepts the window's navigations.
    void Post(const QString& requestId, const QString& url, const QByteArray& body);
    // A request of another kind ("Image", "Ping", "Script", ...) that the window holds; with its
    // header lines, and as the redirect of an earlier request when told so.
    void Request(const QString& requestId, const QString& resourceType, const QString& url,
                 const QJsonObject& headers = {}, bool redirect = false);
    // The window's main frame starts or stops loading, as it does around a navigation.
    void Loading(bool started);
    // Runs the event loop until the request has been let go or dropped; false after the time
    // limit (which only matters when something is wrong).
    bool WaitUntilAnswered(const QString& requestId, int timeoutMs = 10000);
    // How a held request was answered: "Fetch.continueRequest" or "Fetch.failRequest"; empty
    // while it waits.
    QString AnswerTo(const QString& requestId) const { return m_answers.value(requestId); }
    // Whether the window's navigations are held for a watcher at the moment.
    bool Intercepting() const { return m_intercepting; }
    // The methods of the commands received so far, in order.
    QStringList Methods() const { return m_methods; }
    // The next command of that method is answered with an error, as a browser that refuses it.
    void RefuseNext(const QString& method) { m_refused << method; }

private:
    void pause(const QString& requestId, const QString& resourceType, const QJsonObject& request,
               bool redirect = false);
    void readCommands();
    void answer(const QJsonObject& command);
    void write(const QJsonObject& message);

    int m_peerRead = -1;
    int m_peerWrite = -1;
    QByteArray m_inbox;
    QSocketNotifier* m_notifier = nullptr;
    std::unique_ptr<CdpConnection> m_connection;
    std::unique_ptr<BrowserPage> m_page;
    QStringList m_methods;
    QStringList m_answered;
    QHash<QString, QString> m_answers;
    QStringList m_refused;
    bool m_intercepting = false;
    int m_loaders = 0;
};

} // namespace testsupport
