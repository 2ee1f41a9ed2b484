// Makes a new entry by watching the user log on to a site once: the browser window that the "Add
// using Browser" wizard opens is watched through an event sink; while the user types, the page's
// password field is recorded; when the log-on form is sent, the page's form fields become the new
// entry's log-on field list.
//
// A navigation counts as the log-on only when it carries the recorded password field (in its post
// body or in its address), so that a search box or any other form sent from the page makes no
// entry. The browser cannot be asked about the page while it holds the navigation, so the capture
// then works from the page as the last command state change showed it, with the values the
// navigation sends in place of the ones seen (the user may have typed on since).
#pragma once

#include "logon/LogonFieldList.h"
#include "logon/PageCapture.h"
#include "logon/TIEEvents.h"
#include "platform/browser/BrowserPage.h"
#include "store/caBlock.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class EntryStore;
struct BrowserHistoryItem;

// Why a capture saved nothing on a page whose fields have neither a name nor an id.
inline constexpr const char* UnnamedFieldsText =
    "The fields of this page have neither a name nor an id: a log-on could not recognise them "
    "later, so nothing was saved.";

// What the wizard's first page holds.
struct CaptureInput
{
    QString name; // blank: the page's title, or else its address
    bool multiPage = false;
    QString keywords;
    QString comment;
};

class LogonCapture
{
public:
    // How long Next waits for the site's first page before leaving the user with it.
    static constexpr int NavigateTimeoutMs = 30000;

    explicit LogonCapture(EntryStore& store);
    ~LogonCapture();
    LogonCapture(const LogonCapture&) = delete;
    LogonCapture& operator=(const LogonCapture&) = delete;

    TIEEvents& IEEvents() { return m_events; }

    // The window opened by Next; kept until the next Next.
    QPointer<BrowserPage> WizardBrowser;
    // The first address of the capture; becomes the new entry's websiteF.
    QString FirstURL;
    // The last password field seen on the watched page.
    QString PasswordName;
    QString PasswordValue;
    // True while a navigation is being judged (and captured); the password record stays still.
    bool InBeforeNavigate = false;
    // Another live entry with the new entry's website, -1 when none.
    int ExistingId = -1;

    // What a detected log-on runs: the wizard's "Manual Save", which reads the wizard's boxes and
    // calls SavePass. Errors it raises are swallowed by the detection. Unset: SavePass with an
    // empty input.
    std::function<void()> SaveValues;
    // Where Next gets its new window: the program's browser; tests hand in a window of their own.
    std::function<BrowserPage*()> OpenBrowser;

    // Next: opens a new browser window on the address, watches it and makes it the wizard's
    // browser. False, with the reason in ErrorString(), when no window can be had.
    bool OpenSite(const QString& url);
    QString ErrorString() const { return m_error; }

    // A command state change of the watched window: records the page's password field.
    void tbComandState();
    // A navigation of the watched window: the log-on is captured when it carries the password
    // field. The navigation is never cancelled.
    void tbBeforeNavigate(const QString& url, const QByteArray& postData, bool& cancel);
    // A request of the watched page's scripts (fetch, XMLHttpRequest): the log-on is captured
    // when it carries the recorded password field's value. The request goes on unchanged.
    void tbBeforeScriptRequest(const QString& url, const QByteArray& postData);

    // Reads the wizard browser's form fields into a new entry and appends it; the new record
    // (with its id), or nothing when the page has no capturable field, the window is gone or the
    // file could not be written. A page whose password field has neither a name nor an id is
    // refused, with the reason in ErrorString(). Sets ExistingId. Raises StoreError when the data
    // file is damaged.
    std::optional<caBlock> SavePass(const CaptureInput& input);
    // Whether a live entry other than id has exactly this website; its id into otherId then
    // (otherwise otherId is left as it was).
    bool CheckExistURL(const QString& url, int id, int& otherId);
    // Overwrite: deletes the older entry with the same website. True when one was deleted.
    bool btnOverwriteClick();

private:
    struct FirstStep
    {
        QString url; // the page where the log-on started
        LogonFieldList fields;
        int documentsSince = 0; // the documents shown since it was sent
    };

    void captureNow();
    void rememberFirstStep(const QString& url);

    EntryStore& m_store;
    TIEEvents m_events;
    QString m_error;
    SeenPage m_seen;
    // The navigation being judged: its address and the pairs it sends.
    QString m_sentUrl;
    QList<LogonField> m_sentFields;
    // The first address of the request chain that led to the next document, and to the one shown.
    // Empty when the document came straight from the address asked for.
    QString m_chainStart;
    bool m_chainRedirected = false;
    QString m_documentStart;
    // The form sent before the page that held the password, when there was one.
    std::optional<FirstStep> m_firstStep;
};

// The addresses the browser has visited, for the address boxes: sorted without regard to letter
// case, one of each regardless of case (the first seen is kept), with the browser's own pages,
// scripts, local files and addresses with "@" left out; each line ends with CR LF. When both
// wantNewest flags are set and an address is listed, url, title and both visited times (UTC) are
// set to the most recently visited one; otherwise they keep what the caller put in.
void GetIEHistory(bool wantNewest, bool wantNewest2, QString& url, QString& title, QDateTime& visited,
                  QDateTime& visited2, QString& urlList);
// The same from a list of visits; GetIEHistory reads the program's browser profile.
void BuildHistoryList(const QList<BrowserHistoryItem>& history, bool wantNewest, bool wantNewest2,
                      QString& url, QString& title, QDateTime& visited, QDateTime& visited2,
                      QString& urlList);
