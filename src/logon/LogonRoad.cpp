#include "logon/LogonRoad.h"

#include "logon/BrowserAccess.h"
#include "logon/BrowserFillTarget.h"
#include "logon/FillTarget.h"
#include "logon/FillnCommit.h"
#include "logon/LogonFieldList.h"
#include "logon/RefillWatch.h"
#include "logon/SameSite.h"
#include "logon/VisitRecorder.h"
#include "platform/browser/BrowserPage.h"
#include "platform/browser/NavigationErrors.h"
#include "store/EntryStore.h"
#include "store/Helpers.h"
#include "store/Settings.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <utility>

namespace {

// Pages that build their forms by script after loading get a moment to do so.
constexpr int kFieldWaitMs = 5000;

QStringList fieldNames(const QString& list)
{
    QStringList names;
    const LogonFieldList parsed = LogonFieldList::Parse(list);
    for (const LogonField& field : parsed.Fields()) {
        if (!field.name.isEmpty() && !field.value.isEmpty() && field.name != LogonFieldList::SubmitName &&
            field.name != LogonFieldList::ImageTabIndexName)
            names << field.name;
    }
    return names;
}

const char* const NotSentText = "The log-on form was filled but not sent.";

void tellWhenNotSent(const FillResult& result, QList<Notice>& notices)
{
    if (result.unsent == FillResult::Unsent::NoLogonButton)
        notices << Notice{
            QString(), QString::fromLatin1(NotSentText),
            QStringLiteral("It has no button to send it with, and sending it otherwise would put the "
                           "password into the page's address.")};
}

void tellWhenUnguarded(const FillResult& result, QList<Notice>& notices)
{
    if (result.unguarded)
        notices << UnguardedNotice();
}

// A page that shows none of the entry's fields (a page of another kind, or fields that cannot be
// told by name or id) would otherwise end the log-on without a word.
void tellWhenNothingFound(const FillResult& result, BrowserPage& page, QList<Notice>& notices)
{
    if (result.filled || result.unguarded)
        return;
    const QString address = QUrl(page.Location()).toDisplayString(QUrl::RemoveUserInfo);
    const QString title = page.Title();
    notices << Notice{QString(), QStringLiteral("No field of the entry was found on the page."),
                      title.isEmpty() ? QStringLiteral("The page at %1 has no title.").arg(HtmlText(address))
                                      : QStringLiteral("The page showed \u201c%1\u201d at %2.")
                                            .arg(HtmlText(title), HtmlText(address))};
}

// The names and ids of the page's form fields, and the items that went into them.
QStringList shownNames(FillTarget& page, const FillResult& result)
{
    QStringList names = result.filledNames;
    for (const PageForm& form : page.Forms()) {
        for (const PageElement& element : form.elements)
            names << element.name << element.id;
    }
    return names;
}

// While the visit is saved the event loop runs on, as it does while a page loads: the form has
// gone, and the page, the window and the browser's requests need not wait for the collection to
// be enciphered and written.
class SaveWithEvents
{
public:
    explicit SaveWithEvents(DataFile& file) : m_file(file)
    {
        m_file.SetSaveWaiter([](const std::function<bool()>& saved) {
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                if (saved())
                    loop.quit();
            });
            poll.start(1);
            if (!saved())
                loop.exec();
        });
    }
    ~SaveWithEvents() { m_file.SetSaveWaiter({}); }
    SaveWithEvents(const SaveWithEvents&) = delete;
    SaveWithEvents& operator=(const SaveWithEvents&) = delete;

private:
    DataFile& m_file;
};

} // namespace

// A log-on in two steps asks for the user name first and shows the password field on the page
// that follows. The entry holds the fields of both steps; each page gets those it shows, and the
// next page only the fields that the first did not show, so that nothing is sent twice.
void LogonRoad::NextStep(BrowserPage& page, const caBlock& entry, const QStringList& shown, int waitMs,
                         QList<Notice>& notices)
{
    QStringList remaining = fieldNames(entry.pass);
    for (const QString& name : shown)
        remaining.removeAll(name);
    BrowserFillTarget target(page);
    if (remaining.isEmpty() || !target.WaitForFields(remaining, waitMs))
        return;
    if (!IsSameSite(QUrl(page.Location()), entry.website, entry.websiteF))
        return;
    const LogonFieldList stored = LogonFieldList::Parse(entry.pass);
    LogonFieldList next;
    for (const LogonField& field : stored.Fields()) {
        if (remaining.contains(field.name) || field.name == LogonFieldList::SubmitName ||
            field.name == LogonFieldList::ImageTabIndexName)
            next.Append(field.name, field.value);
    }
    const FillResult result = FillnCommit(target, next.ToText(), true);
    if (result.submitted)
        EndGuardAfterSending(page);
    tellWhenUnguarded(result, notices);
    tellWhenNotSent(result, notices);
}

Notice RefusedAddressNotice()
{
    return {QString(), QString::fromLatin1(NotSentText),
            QStringLiteral("The page sends it with the password in its address, where the browser's history "
                           "and the site's logs would keep it.")};
}

Notice RefusedRedirectNotice()
{
    return {QString(),
            QStringLiteral("The log-on form was sent, but the page the site answered with was not opened."),
            QStringLiteral("The site sent the browser on to an address that carries the password, where the "
                           "browser's history and the site's logs would keep it.")};
}

Notice RefusedPageRequestNotice()
{
    return {
        QString(), QStringLiteral("A request of the log-on page was stopped."),
        QStringLiteral("Its address carried the password, where the browser's history and the site's logs "
                       "would keep it.")};
}

Notice UnguardedNotice()
{
    return {QString(), QStringLiteral("The log-on form was not filled."),
            QStringLiteral("The browser window could not be made to stop the requests that would carry the "
                           "password in their address, so the password was not put into the page.")};
}

Notice NotOpenedNotice(const QString& entryName, const QString& reason)
{
    return {QString(), HtmlText(QStringLiteral("\"%1\" could not be opened: %2.").arg(entryName, reason)),
            QString()};
}

LogonRoad::LogonRoad(EntryStore& store, const MainSettings& settings) : m_store(store), m_settings(settings)
{
}

// The refusal comes from the browser whenever the page tries to send while the guard holds: while
// the log-on runs, or after it has returned when the page sends from a script of its own. The
// user learns of each kind of refusal once per window, however often the page tries.
void LogonRoad::WatchRefusedAddresses(BrowserPage& page)
{
    QObject::connect(&page, &BrowserPage::addressRefused, &m_watch,
                     [this, told = QSet<RefusedRequest>()](RefusedRequest request) mutable {
                         if (told.contains(request))
                             return;
                         told.insert(request);
                         tell(request == RefusedRequest::LogonForm  ? RefusedAddressNotice()
                              : request == RefusedRequest::Redirect ? RefusedRedirectNotice()
                                                                    : RefusedPageRequestNotice());
                     });
}

void LogonRoad::tell(const Notice& notice)
{
    if (m_running)
        m_running->append(notice);
    else if (LateNotice)
        LateNotice(notice);
}

void LogonRoad::EndGuardAfterSending(BrowserPage& page)
{
    const int guard = page.GuardSendingMade();
    if (guard == 0 || !AfterSettleTime)
        return;
    AfterSettleTime([window = QPointer<BrowserPage>(&page), guard] {
        if (window)
            window->SettleGuard(guard);
    });
}

LogonResult LogonRoad::Logon(int id, bool submit, Waits waits)
{
    LogonResult result;
    const auto done =
        qScopeGuard([this, outer = std::exchange(m_running, &result.notices)] { m_running = outer; });
    caBlock entry;
    entry.Read = 1;
    entry.NodeIndex = id;
    if (!m_store.ReadWriteXMLBlock(entry))
        return result;

    result.outcome = LogonOutcome::ShellDone;
    if (IsURL(entry.website)) {
        BrowserPage* page = BrowserAccess::Instance().OpenIEBrowser();
        m_lastPage = page;
        if (page == nullptr) {
            result.notices << Notice{QString(), QStringLiteral("Cannot obtain access to the browser"),
                                     HtmlText(BrowserAccess::Instance().ErrorString())};
            result.outcome = LogonOutcome::NoBrowser;
            return result;
        }
        WatchRefusedAddresses(*page);
        // The fields are looked for as soon as the page has loaded; the world to look in is made
        // while it loads.
        page->SetWorldMadeAhead(true);
        if (entry.Specific)
            page->Navigate(QUrl::fromUserInput(entry.websiteF).toString(), waits.mainPageMs);
        const QString address = QUrl::fromUserInput(entry.website).toString();
        if (page->Navigate(address, waits.sitePageMs) == NavigationOutcome::Failed) {
            result.notices << Notice{QString(), HtmlText(NavigationErrorText(page->ErrorString())),
                                     HtmlText(entry.website)};
            result.outcome = LogonOutcome::NavigationFailed;
            page->SetWorldMadeAhead(false);
            return result;
        }
        BrowserFillTarget target(*page);
        const QDeadlineTimer fieldWait(kFieldWaitMs);
        target.WaitForFields(fieldNames(entry.pass), kFieldWaitMs);
        // Stored values go only into a page of the entry's own site.
        const QUrl location(page->Location());
        if (IsSameSite(location, entry.website, entry.websiteF)) {
            const FillResult first = FillnCommit(target, entry.pass, submit);
            if (first.submitted)
                EndGuardAfterSending(*page);
            tellWhenUnguarded(first, result.notices);
            tellWhenNotSent(first, result.notices);
            tellWhenNothingFound(first, *page, result.notices);
            if (!submit)
                RefillWatch::Start(*page, entry.pass, target.Filled(), fieldWait);
            if (first.submitted && !first.passwordFilled)
                NextStep(*page, entry, shownNames(target, first), waits.sitePageMs, result.notices);
            result.outcome = LogonOutcome::WebDone;
        } else {
            result.notices << Notice{QString(), HtmlText(OtherSiteRefusal(location)), QString()};
            result.outcome = LogonOutcome::OtherSite;
        }
        // The window is the user's now: its next documents need no world of ours.
        page->SetWorldMadeAhead(false);
        const SaveWithEvents saving(m_store.File());
        RecordVisit(m_store, id, m_settings.DontTrack, Now());
    } else {
        // The desktop's opener is waited for: what it could not open is told after the log-on.
        const QString name = entry.name.trimmed().isEmpty() ? entry.website : entry.name;
        Shell.OpenEntry(entry, m_settings,
                        [road = QPointer<QObject>(&m_watch), this, name](const QString& reason) {
                            if (road)
                                tell(NotOpenedNotice(name, reason));
                        });
    }
    if (m_settings.MinimizeAfterLogon && HideToTray)
        HideToTray();
    return result;
}
