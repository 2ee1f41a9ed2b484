#include "logon/LogonRoad.h"

#include "logon/BrowserAccess.h"
#include "logon/BrowserFillTarget.h"
#include "logon/FillnCommit.h"
#include "logon/LogonFieldList.h"
#include "logon/SameSite.h"
#include "logon/VisitRecorder.h"
#include "platform/browser/BrowserPage.h"
#include "platform/browser/NavigationErrors.h"
#include "store/EntryStore.h"
#include "store/Helpers.h"
#include "store/Settings.h"
#include "toolkit/DialogService.h"

#include <QUrl>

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

} // namespace

LogonRoad::LogonRoad(EntryStore& store, const MainSettings& settings) : m_store(store), m_settings(settings)
{
}

LogonOutcome LogonRoad::Logon(int id, bool submit, Waits waits)
{
    caBlock entry;
    entry.Read = 1;
    entry.NodeIndex = id;
    if (!m_store.ReadWriteXMLBlock(entry))
        return LogonOutcome::NoEntry;

    LogonOutcome outcome = LogonOutcome::ShellDone;
    if (IsURL(entry.website)) {
        BrowserPage* page = BrowserAccess::Instance().OpenIEBrowser();
        m_lastPage = page;
        if (page == nullptr) {
            ShowInfo(QString(), QStringLiteral("Internet Explorer Security. Cannot obtain access to IE"),
                     HtmlText(BrowserAccess::Instance().ErrorString()));
            return LogonOutcome::NoBrowser;
        }
        if (entry.Specific)
            page->Navigate(QUrl::fromUserInput(entry.websiteF).toString(), waits.mainPageMs);
        const QString address = QUrl::fromUserInput(entry.website).toString();
        if (page->Navigate(address, waits.sitePageMs) == NavigationOutcome::Failed) {
            ShowInfo(QString(), HtmlText(NavigationErrorText(page->ErrorString())), HtmlText(entry.website));
            return LogonOutcome::NavigationFailed;
        }
        const QStringList names = fieldNames(entry.pass);
        if (!names.isEmpty())
            page->WaitForFields(names, kFieldWaitMs);
        // Stored values go only into a page of the entry's own site.
        const QUrl location(page->Location());
        if (IsSameSite(location, entry.website, entry.websiteF)) {
            BrowserFillTarget target(*page);
            FillnCommit(target, entry.pass, submit);
            outcome = LogonOutcome::WebDone;
        } else {
            ShowInfo(QString(), HtmlText(OtherSiteRefusal(location)), QString());
            outcome = LogonOutcome::OtherSite;
        }
        RecordVisit(m_store, id, m_settings.DontTrack, Now());
    } else {
        Shell.OpenEntry(entry, m_settings);
    }
    if (m_settings.MinimizeAfterLogon && HideToTray)
        HideToTray();
    return outcome;
}
