#include "logon/PageInfoReader.h"

#include "logon/BrowserAccess.h"
#include "store/Helpers.h"

#include <QPointer>
#include <QUrl>

namespace {

bool sameAsciiText(const QString& a, const QString& b)
{
    return AsciiUpperCase(a) == AsciiUpperCase(b);
}

bool isTagFor(const BrowserMetaTag& tag, const QString& what)
{
    return sameAsciiText(tag.httpEquiv, what) || sameAsciiText(tag.name, what);
}

} // namespace

PageInfo PageInfoReader::GetPageInfo(const QString& site, Kind kind)
{
    m_error.clear();
    PageInfo info;
    // The page is read where the user sees no window.
    const QPointer<BrowserPage> window = BrowserAccess::Instance().OpenHiddenBrowser();
    if (!window) {
        m_error = BrowserAccess::Instance().ErrorString();
        return info;
    }
    info.loaded = read(window, site, kind, info);
    if (!info.loaded)
        info = PageInfo{};
    // The window was opened only to read the page; it does not stay behind.
    if (window && !window->IsClosed())
        window->Close();
    return info;
}

// Every call into the browser runs the event loop, in which the user may close the window and
// another road may then let it go: the window is looked at again after each call.
bool PageInfoReader::read(const QPointer<BrowserPage>& window, const QString& site, Kind kind, PageInfo& info)
{
    const auto gone = [&] {
        if (window && !window->IsClosed())
            return false;
        m_error = QStringLiteral("The browser window has closed.");
        return true;
    };
    // The user may have typed the site without a scheme ("www.example.com").
    const QString address = QUrl::fromUserInput(site).toString(QUrl::FullyEncoded);
    // A page still loading when the time is up is read as it is.
    const NavigationOutcome outcome =
        window->Navigate(address, ReadTimeoutMs, BrowserReadyState::Interactive);
    if (gone())
        return false;
    if (outcome == NavigationOutcome::Failed) {
        m_error = window->ErrorString();
        return false;
    }
    if (kind == Kind::Title) {
        info.title = window->Title();
        return !gone();
    }
    const std::optional<QList<BrowserMetaTag>> tags = window->ReadMetaTags();
    if (gone())
        return false;
    if (!tags) {
        m_error = window->ErrorString();
        return false;
    }
    TakeMetaTags(*tags, info);
    return true;
}

void PageInfoReader::TakeMetaTags(const QList<BrowserMetaTag>& tags, PageInfo& info)
{
    for (const BrowserMetaTag& tag : tags) {
        if (tag.tag != QLatin1String("META"))
            continue;
        if (isTagFor(tag, QStringLiteral("Keywords")))
            info.keywords = tag.content;
        else if (isTagFor(tag, QStringLiteral("Description")))
            info.description = tag.content;
    }
}
