// The program's browser: one Chromium, started on first use with Quillaby's own profile, and the
// windows the program opened in it. Every road that drives a page starts here.
#pragma once

#include "platform/browser/ChromiumBrowser.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class BrowserPage;

class BrowserAccess : public QObject
{
    Q_OBJECT

public:
    static BrowserAccess& Instance();

    // Tests run the browser headless with a profile of their own.
    void SetLaunchOptions(const BrowserLaunchOptions& options) { m_options = options; }
    const BrowserLaunchOptions& LaunchOptions() const { return m_options; }

    // A new browser window, or nullptr (with the reason in ErrorString) when none can be had.
    BrowserPage* OpenIEBrowser();
    QString ErrorString() const { return m_error; }
    ChromiumBrowser* Browser() { return m_browser.get(); }
    // Ends the browser and forgets its windows.
    void Shutdown();

private:
    BrowserAccess() = default;

    BrowserLaunchOptions m_options;
    std::unique_ptr<ChromiumBrowser> m_browser;
    QList<std::shared_ptr<BrowserPage>> m_pages;
    QString m_error;
};

// "Running with administrator rights": on this system, running as the superuser.
bool IsUserAdmin();
// The process's integrity level in the Windows sense: high (0x3000) for the superuser, medium
// (0x2000) otherwise.
int GetIntegrityLevel();
