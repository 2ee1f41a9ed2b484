// Starts Chromium with a profile folder of our own and drives it through the DevTools protocol
// over a pipe (no TCP port that other local users could reach). It lists, opens and attaches to
// the browser's windows and reports windows opening and closing and the browser ending.
#pragma once

#include "platform/browser/BrowserTypes.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class BrowserPage;
class CdpConnection;
class TargetGuard;
class QProcess;

struct BrowserLaunchOptions
{
    QString program = QStringLiteral("/usr/bin/chromium");
    QString profileFolder; // empty: ChromiumBrowser::DefaultProfileFolder()
    bool headless = false; // visible for the user unless asked
    // Resolve no host names, so that only addresses such as 127.0.0.1 can be reached; the
    // browser's own lookups of its maker's services stay off the network too (tests).
    bool localAddressesOnly = false;
    // With localAddressesOnly: host names that lead to 127.0.0.1 all the same, so that a test
    // can stand a second site beside the first.
    QStringList localHostNames;
    int startTimeoutMs = 20000;
};

class ChromiumBrowser : public QObject
{
    Q_OBJECT

public:
    explicit ChromiumBrowser(QObject* parent = nullptr);
    // Ends a browser that is still running.
    ~ChromiumBrowser() override;
    ChromiumBrowser(const ChromiumBrowser&) = delete;
    ChromiumBrowser& operator=(const ChromiumBrowser&) = delete;

    // The user's data folder + "/Quillaby/browser-profile".
    static QString DefaultProfileFolder();
    // The profile folder the options ask for: their own, else DefaultProfileFolder().
    static QString ProfileFolderOf(const BrowserLaunchOptions& options);

    // Creates the profile folder (mode 0700), starts the browser and waits until it answers. False
    // with ErrorString() when the program is missing, ends during start-up (for example because
    // another browser uses the profile) or does not answer in time. A browser that ran before
    // and has ended may be launched again.
    bool Launch(const BrowserLaunchOptions& options = {});
    bool IsRunning() const;
    QString ErrorString() const { return m_error; }
    QString ProfileFolder() const { return m_profileFolder; }
    qint64 ProcessId() const;
    QString Product() const { return m_product; } // for example "Chrome/156.0.8078.129"
    // The protocol connection, for callers that drive a window through a session of their own.
    CdpConnection* Connection() const { return m_connection; }
    // The browser's user agent; a headless browser names itself "HeadlessChrome" there.
    QString UserAgent() const { return m_userAgent; }

    // The open windows (page targets). Empty when the browser is not running.
    QList<BrowserWindowInfo> Windows();
    // A new window on "about:blank", attached; the window the browser opened at its start is
    // used first while nothing has been shown in it. Null with ErrorString() on failure.
    std::unique_ptr<BrowserPage> OpenWindow();
    // Attaches to an open window; null with ErrorString() when that fails. A window that a page
    // opens while its window's log-on guard holds (BrowserPage::RefuseAddressesCarrying) is held
    // from its start by the same guard, until that guard ends.
    std::unique_ptr<BrowserPage> Attach(const QString& windowId);

    // Asks the browser to close, waits up to timeoutMs for it to end, then ends it by force.
    void Quit(int timeoutMs = 5000);
    // Ends the browser at once without running an event loop, for when none can run any more.
    void Kill();

signals:
    // A window was opened: by a page (openerId set), by the user or through OpenWindow.
    void windowOpened(const BrowserWindowInfo& window);
    void windowClosed(const QString& windowId);
    // The browser has ended: the user closed its last window, it crashed or it was quit. Pages
    // report closed() at the same time.
    void quit();

private:
    bool startProcess(const BrowserLaunchOptions& options);
    void stopProcess(int graceMs);
    bool fail(const QString& error);
    void handleEvent(const QString& method, const QJsonObject& params, const QString& sessionId);
    void handleConnectionClosed();
    // A new window waits for us before it makes its first request.
    void startWindow(const QJsonObject& target, const QString& sessionId);
    void leaveWindow(const QString& sessionId);
    // The windows the page opened while its guard held are left to go their way.
    void leaveOpenedWindowsOf(const BrowserPage* origin);
    // The window's page on a session attached to it; null with ErrorString() when it fails to start.
    std::unique_ptr<BrowserPage> startPage(const QString& windowId, const QString& sessionId);
    QStringList arguments(const BrowserLaunchOptions& options) const;

    QProcess* m_process = nullptr;
    CdpConnection* m_connection = nullptr;
    QString m_profileFolder;
    QString m_product;
    QString m_userAgent;
    QString m_error;
    QString m_startWindowId; // the window of the start, while it is still unused
    QSet<QString> m_windowIds;
    bool m_running = false;
    bool m_holdingNewWindows = false;             // being set up: the windows already open are left at once
    QList<QPointer<BrowserPage>> m_pages;         // the windows attached through Attach
    QHash<QString, TargetGuard*> m_openedWindows; // guarded windows by id, owned
    // While OpenWindow waits for the window it asked for: the sessions of the windows that opened
    // meanwhile without an opener, by window id; that window's is among them.
    bool m_openingWindow = false;
    QHash<QString, QString> m_unopenedSessions;
};
