#include "logon/RefillWatch.h"

#include "logon/BrowserFillTarget.h"
#include "logon/FillnCommit.h"
#include "platform/browser/BrowserPage.h"

RefillWatch* RefillWatch::Start(BrowserPage& page, const QString& fieldList,
                                const QList<BrowserElement>& filled, QDeadlineTimer until)
{
    if (filled.isEmpty() || until.hasExpired())
        return nullptr;
    return new RefillWatch(page, fieldList, filled, until);
}

RefillWatch::RefillWatch(BrowserPage& page, const QString& fieldList, const QList<BrowserElement>& filled,
                         QDeadlineTimer until)
    : QObject(&page), m_page(&page), m_fieldList(fieldList), m_filled(filled), m_until(until)
{
    connect(&m_poll, &QTimer::timeout, this, &RefillWatch::check);
    connect(&page, &BrowserPage::closed, this, &QObject::deleteLater);
    // Another document is no longer the page that was filled.
    connect(&page, &BrowserPage::documentCommitted, this, &QObject::deleteLater);
    m_poll.start(PollMs);
}

void RefillWatch::check()
{
    // Asking the page runs the event loop, in which the next poll may come.
    if (m_checking)
        return;
    m_checking = true;
    const QPointer<RefillWatch> self(this);
    bool replaced = false;
    bool done = m_until.hasExpired() || !m_page;
    for (const BrowserElement& element : m_filled) {
        if (done || replaced)
            break;
        const std::optional<bool> inDocument = m_page->IsInDocument(element);
        if (!self)
            return;
        if (!inDocument)
            done = true; // the document has gone
        else if (!*inDocument)
            replaced = true;
    }
    if (replaced && m_page) {
        // The page built the form again: its new nodes get the values once. Until the new form
        // shows, the next poll tries again.
        BrowserFillTarget target(*m_page);
        const bool filled = FillnCommit(target, m_fieldList, false).filled;
        if (!self)
            return;
        if (filled) {
            emit refilled();
            done = true;
        }
    }
    if (!self)
        return;
    m_checking = false;
    if (done) {
        m_poll.stop();
        deleteLater();
    }
}
