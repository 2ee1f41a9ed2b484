// A browser window played by the test: a real BrowserPage over a DevTools pipe whose far end is this
// object instead of Chromium. Every command is answered at once (a navigation also loads its
// document at once); the test raises what the window reports, such as a form post that the window
// holds for whoever watches it.
#pragma once

#include <QByteArray>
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
    // Runs the event loop until the request has been let go or dropped; false after the time
    // limit (which only matters when something is wrong).
    bool WaitUntilAnswered(const QString& requestId, int timeoutMs = 10000);
    // Whether the window's navigations are held for a watcher at the moment.
    bool Intercepting() const { return m_intercepting; }
    // The methods of the commands received so far, in order.
    QStringList Methods() const { return m_methods; }

private:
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
    bool m_intercepting = false;
    int m_loaders = 0;
};

} // namespace testsupport
