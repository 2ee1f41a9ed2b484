#include "logon/BrowserAccess.h"

#include "platform/browser/BrowserPage.h"

#include <unistd.h>

BrowserAccess& BrowserAccess::Instance()
{
    static BrowserAccess access;
    return access;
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

void BrowserAccess::Shutdown()
{
    m_pages.clear();
    if (m_browser)
        m_browser->Quit();
    m_browser.reset();
}

bool IsUserAdmin()
{
    return ::geteuid() == 0;
}

int GetIntegrityLevel()
{
    return IsUserAdmin() ? 0x3000 : 0x2000;
}
