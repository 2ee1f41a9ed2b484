#include "logon/BrowserAccess.h"

#include "platform/browser/BrowserPage.h"

#include <unistd.h>

namespace {

// The hidden browser's profile lies beside the user's, so that it never takes the lock of the
// profile the user's browser runs on.
BrowserLaunchOptions hiddenOptions(const BrowserLaunchOptions& options)
{
    BrowserLaunchOptions hidden = options;
    hidden.headless = true;
    hidden.profileFolder = ChromiumBrowser::ProfileFolderOf(options) + QStringLiteral("-hidden");
    return hidden;
}

} // namespace

BrowserAccess& BrowserAccess::Instance()
{
    static BrowserAccess access;
    return access;
}

BrowserAccess::~BrowserAccess()
{
    if (m_browser)
        m_browser->Kill();
    if (m_hidden)
        m_hidden->Kill();
    m_pages.clear();
    m_hiddenPages.clear();
}

BrowserPage* BrowserAccess::OpenIEBrowser()
{
    m_error.clear();
    bool launched = false;
    if (!EnsureRunning(m_browser, m_pages, m_options, launched))
        return nullptr;
    if (launched) {
        const QString notice = SandboxNotice(IsUserAdmin(), m_options.headless, m_sandboxNoticeShown);
        if (!notice.isEmpty()) {
            m_sandboxNoticeShown = true;
            emit NoticeRaised(notice);
        }
    }
    return OpenKeptPage(*m_browser, m_pages);
}

BrowserPage* BrowserAccess::OpenHiddenBrowser()
{
    m_error.clear();
    bool launched = false;
    if (!EnsureRunning(m_hidden, m_hiddenPages, hiddenOptions(m_options), launched))
        return nullptr;
    return OpenKeptPage(*m_hidden, m_hiddenPages);
}

bool BrowserAccess::EnsureRunning(std::unique_ptr<ChromiumBrowser>& browser, PageList& pages,
                                  const BrowserLaunchOptions& options, bool& launched)
{
    if (browser && browser->IsRunning())
        return true;
    // The windows of a browser that has ended are gone with it.
    pages.clear();
    browser = std::make_unique<ChromiumBrowser>();
    if (!browser->Launch(options)) {
        m_error = browser->ErrorString();
        browser.reset();
        return false;
    }
    launched = true;
    return true;
}

BrowserPage* BrowserAccess::OpenKeptPage(ChromiumBrowser& browser, PageList& pages)
{
    std::unique_ptr<BrowserPage> page = browser.OpenWindow();
    if (!page) {
        m_error = browser.ErrorString();
        return nullptr;
    }
    // Windows live until the user closes them; the list keeps them for the program's roads.
    std::shared_ptr<BrowserPage> shared(page.release());
    pages.removeIf([](const std::shared_ptr<BrowserPage>& p) { return p->IsClosed(); });
    pages.push_back(shared);
    return shared.get();
}

void BrowserAccess::Shutdown()
{
    m_pages.clear();
    m_hiddenPages.clear();
    if (m_browser)
        m_browser->Quit();
    m_browser.reset();
    if (m_hidden)
        m_hidden->Quit();
    m_hidden.reset();
}

BrowserLaunchOptions ProgramLaunchOptions(const QProcessEnvironment& environment)
{
    BrowserLaunchOptions options;
    options.headless = environment.value(QStringLiteral("QUILLABY_BROWSER_HEADLESS")) == QLatin1String("1");
    return options;
}

bool IsUserAdmin()
{
    return ::geteuid() == 0;
}

int GetIntegrityLevel()
{
    return IsUserAdmin() ? 0x3000 : 0x2000;
}

QString SandboxNotice(bool superuser, bool headless, bool toldBefore)
{
    // Only a browser the user sees shows Chromium's own warning about the missing sandbox; this
    // says why it is missing.
    if (!superuser || headless || toldBefore)
        return {};
    return QStringLiteral("Quillaby runs as the superuser (root), so the browser is started without its "
                          "sandbox, which Chromium cannot run for root. Run Quillaby as a normal user to "
                          "browse with the sandbox's protection.");
}
