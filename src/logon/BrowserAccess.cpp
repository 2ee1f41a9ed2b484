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
    if (!m_browser || !m_browser->IsRunning()) {
        m_pages.clear();
        m_browser = std::make_unique<ChromiumBrowser>();
        if (!m_browser->Launch(m_options)) {
            m_error = m_browser->ErrorString();
            m_browser.reset();
            return nullptr;
        }
        const QString notice = SandboxNotice(IsUserAdmin(), m_options.headless, m_sandboxNoticeShown);
        if (!notice.isEmpty()) {
            m_sandboxNoticeShown = true;
            emit NoticeRaised(notice);
        }
    }
    std::unique_ptr<BrowserPage> page = m_browser->OpenWindow();
    if (!page) {
        m_error = m_browser->ErrorString();
        return nullptr;
    }
    // Windows live until the user closes them; the list keeps them for the program's roads.
    std::shared_ptr<BrowserPage> shared(page.release());
    m_pages.removeIf([](const std::shared_ptr<BrowserPage>& p) { return p->IsClosed(); });
    m_pages.push_back(shared);
    return shared.get();
}

BrowserPage* BrowserAccess::OpenHiddenBrowser()
{
    m_error.clear();
    if (!m_hidden || !m_hidden->IsRunning()) {
        m_hiddenPages.clear();
        m_hidden = std::make_unique<ChromiumBrowser>();
        if (!m_hidden->Launch(hiddenOptions(m_options))) {
            m_error = m_hidden->ErrorString();
            m_hidden.reset();
            return nullptr;
        }
    }
    std::unique_ptr<BrowserPage> page = m_hidden->OpenWindow();
    if (!page) {
        m_error = m_hidden->ErrorString();
        return nullptr;
    }
    std::shared_ptr<BrowserPage> shared(page.release());
    m_hiddenPages.removeIf([](const std::shared_ptr<BrowserPage>& p) { return p->IsClosed(); });
    m_hiddenPages.push_back(shared);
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
