// The program's browser: one Chromium, started on first use with Quillaby's own profile, and the
// windows the program opened in it. Every road that drives a page starts here.
#pragma once

#include "platform/browser/ChromiumBrowser.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <memory>

class BrowserPage;

class BrowserAccess : public QObject
{
    Q_OBJECT

public:
    static BrowserAccess& Instance();
    // Ends what is still running without an event loop: by then the application may be gone.
    ~BrowserAccess() override;

    // Tests run the browser headless with a profile of their own.
    void SetLaunchOptions(const BrowserLaunchOptions& options) { m_options = options; }
    const BrowserLaunchOptions& LaunchOptions() const { return m_options; }

    // A new browser window, or nullptr (with the reason in ErrorString) when none can be had.
    BrowserPage* OpenIEBrowser();
    // A window that the user never sees, for reading a page: in a headless browser of its own,
    // with a profile folder beside the user's. The caller closes it once the page is read.
    BrowserPage* OpenHiddenBrowser();
    QString ErrorString() const { return m_error; }
    ChromiumBrowser* Browser() { return m_browser.get(); }
    ChromiumBrowser* HiddenBrowser() { return m_hidden.get(); }
    // Ends the browsers and forgets their windows. Waits for their processes, so it runs while
    // the application's event loop still does (on quit and at the end of the desktop session).
    void Shutdown();

signals:
    // Something the user is to be told while a browser window is being had; the window shows it.
    void NoticeRaised(const QString& text);

private:
    using PageList = QList<std::shared_ptr<BrowserPage>>;

    BrowserAccess() = default;
    // Starts the browser unless it runs; launched tells whether this call started it.
    bool EnsureRunning(std::unique_ptr<ChromiumBrowser>& browser, PageList& pages,
                       const BrowserLaunchOptions& options, bool& launched);
    // A new window of the browser, kept in the list with the others still open.
    BrowserPage* OpenKeptPage(ChromiumBrowser& browser, PageList& pages);

    BrowserLaunchOptions m_options;
    std::unique_ptr<ChromiumBrowser> m_browser;
    std::unique_ptr<ChromiumBrowser> m_hidden;
    PageList m_pages;
    PageList m_hiddenPages;
    QString m_error;
    bool m_sandboxNoticeShown = false;
};

// The launch options of the program's browser. QUILLABY_BROWSER_HEADLESS=1 runs it headless,
// for tests of the whole program on machines where no one looks at the browser.
BrowserLaunchOptions ProgramLaunchOptions(const QProcessEnvironment& environment);

// "Running with administrator rights": on this system, running as the superuser.
bool IsUserAdmin();
// The process's integrity level in the Windows sense: high (0x3000) for the superuser, medium
// (0x2000) otherwise.
int GetIntegrityLevel();

// What the user is told when a browser they see is started without Chromium's sandbox (it refuses
// to run the sandbox for the superuser); empty when there is nothing to tell, or it was told
// before in this run.
QString SandboxNotice(bool superuser, bool headless, bool toldBefore);
