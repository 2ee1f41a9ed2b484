// The event sink of one browser window: turns what the window reports into the events the capture
// and the entry editor react to (before navigate with the request's post data and a cancel flag,
// document complete, title change, command state change, quit).
//
// Navigations are held by the window while the sink is connected and answered once the
// BeforeNavigate2 handlers have run: continued, or dropped when a handler set cancel. While the
// browser holds a navigation it answers no call into the page, so BeforeNavigate2 handlers work
// with what they saw of the page before. The page says nothing while the user types, so
// CommandStateChange comes from a poll of the window's form fields that fires whenever a value
// or check mark changed, and TitleChange from the same poll.
//
// Every signal is delivered inside the sink's own error guard (an exception from a slot stops at
// the sink) and must be connected directly: BeforeNavigate2 hands out a reference to its cancel
// flag. Slots may run in the middle of another call on the same window, because every call to
// the browser runs the event loop while it waits.
#pragma once

#include "platform/browser/BrowserPage.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class TIEEvents : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Connected READ Connected)

public:
    // The command number of a command state change that is not about one toolbar button: "the
    // commands may have changed".
    static constexpr int UpdateCommands = -1;
    static constexpr int DefaultPollIntervalMs = 300;

    explicit TIEEvents(QObject* parent = nullptr);
    // Disconnects.
    ~TIEEvents() override;
    TIEEvents(const TIEEvents&) = delete;
    TIEEvents& operator=(const TIEEvents&) = delete;

    // Drops any earlier connection, then starts receiving the window's events. False, with
    // ErrorString(), when there is no window, it has closed, or it refuses to hold navigations.
    bool ConnectTo(BrowserPage* browser);
    // Stops receiving events and lets the window's held navigations go; harmless when not
    // connected.
    void Disconnect();

    bool Connected() const { return m_connected; }
    // The connected window; null when not connected or when the window is gone.
    BrowserPage* WebObj() const { return m_webObj; }
    QString ErrorString() const { return m_error; }

    void SetPollInterval(int ms);
    // Whether the requests the page's scripts send (fetch, XMLHttpRequest) are reported too, by
    // BeforeScriptRequest; takes effect at the next ConnectTo. Off by default.
    void SetWatchScriptRequests(bool watch) { m_watchScriptRequests = watch; }
    // Polls the window's fields and title now, raising CommandStateChange and TitleChange when
    // they changed since the last poll. Nothing while a navigation is being handled.
    void PollNow();

signals:
    void CommandStateChange(int command, bool enable);
    void TitleChange(const QString& text);
    // A document request of the window (a navigation, a form's submission, a frame) before it
    // goes out; postData is the body as sent, empty when there is none. Setting cancel drops it.
    void BeforeNavigate2(const QString& url, const QByteArray& postData, bool& cancel);
    void DocumentComplete(const QString& url);
    // A request of the page's scripts before it goes out, when they are watched; it goes on
    // unchanged after the handlers.
    void BeforeScriptRequest(const QString& url, const QByteArray& postData);
    // The window has closed or the browser has ended; the sink disconnects after the handlers.
    void OnQuit();

private:
    void handleBeforeNavigate(const BrowserNavigationRequest& request);
    void handleDocumentComplete(const QString& url);
    void handleClosed();
    void poll(bool fromTimer);
    void releaseWindow(BrowserPage* page);
    template <typename Emit>
    void guarded(Emit&& emitEvent);

    QPointer<BrowserPage> m_webObj;
    bool m_connected = false;
    bool m_watchScriptRequests = false;
    QString m_error;
    QTimer m_pollTimer;
    bool m_timerPolling = false;
    bool m_fieldsKnown = false;
    QString m_fieldState;
    bool m_titleKnown = false;
    QString m_title;
    // While BeforeNavigate2 handlers run, a window they disconnect from keeps holding the
    // navigation until it has been answered.
    int m_navigationDepth = 0;
    QList<QPointer<BrowserPage>> m_releaseAfterNavigation;
};
