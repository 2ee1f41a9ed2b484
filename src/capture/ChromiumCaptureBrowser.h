// Captures in a headless Chromium of its own, started for the capture with a throw-away profile
// folder, so that a capture never touches the user's browser, windows, cookies or history.
#pragma once

#include "capture/CaptureBrowser.h"
#include "platform/browser/ChromiumBrowser.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QTemporaryDir>
#include <memory>

class CdpConnection;
struct CdpReply;

class ChromiumCaptureBrowser : public QObject, public CaptureBrowser
{
    Q_OBJECT

public:
    // Only program and localAddressesOnly are taken from the options: the browser is always
    // headless and its profile always a new temporary folder.
    explicit ChromiumCaptureBrowser(const BrowserLaunchOptions& options);
    ~ChromiumCaptureBrowser() override;

    CaptureSetupResult SetUp(const TPageCaptureInfo& info) override;
    void Navigate(const QString& url) override;
    DocumentWait WaitForDocument(int waitMs) override;
    void ProcessPending() override;
    QString NavigationError() const override;
    int Percent() const override;
    QString Title() override;
    CaptureRender Render() override;
    void Release() override;

    // The profile folder while the browser runs (for tests).
    QString ProfileFolder() const;

private:
    CdpReply command(const QString& method, const QJsonObject& params = {});
    void send(const QString& method, const QJsonObject& params);
    void handleEvent(const QString& method, const QJsonObject& params, const QString& sessionId);
    void handleRequestPaused(const QJsonObject& params);
    void refuseWindow(const QString& windowId);

    BrowserLaunchOptions m_options;
    std::unique_ptr<QTemporaryDir> m_profile;
    std::unique_ptr<ChromiumBrowser> m_browser;
    CdpConnection* m_connection = nullptr;
    QString m_windowId;
    QString m_sessionId;
    int m_width = 0;
    int m_height = 0;
    QString m_scrollError;
    bool m_blockImages = false;
    bool m_blockFrames = false;
    bool m_blockMedia = false;
    // Client pull forbidden: the page asked for stays; a document that would replace it later (a
    // refresh, a script's move) is answered with "no content", which leaves the page as it is.
    bool m_blockClientPull = false;
    QString m_pageRequest; // the network id of the page asked for, redirects included
    bool m_navigated = false;
    bool m_documentDone = false;
    QString m_shownLoader; // the main frame's document committed since our navigation
    bool m_navigationAnswered = false;
    QString m_navigationError;
    QSet<QString> m_requests;
    QSet<QString> m_finishedRequests;
};
