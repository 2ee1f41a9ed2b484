// One browser window, attached through a DevTools session: navigation with a wait for that very
// navigation's load, the document's address, title and ready state, its forms and controls (read,
// set, click, submit) and its events (document complete, navigations held before they go out,
// window closed).
//
// Every wait runs the Qt event loop and has a time limit, so the program stays responsive and
// events of this and other windows are delivered meanwhile; a slot may therefore run in the middle
// of another call on the same page. Values reach the page only as arguments of functions run in a
// world of our own, never as script text.
#pragma once

#include "platform/browser/AddressGuard.h"
#include "platform/browser/BrowserTypes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

class CdpConnection;
class TargetGuard;
struct CdpReply;

// A META element of the document, with its attributes as written (empty when missing).
struct BrowserMetaTag
{
    QString tag; // as the document gives it: "META" in an HTML document
    QString httpEquiv;
    QString name;
    QString content;
};

class BrowserPage : public QObject
{
    Q_OBJECT

public:
    static constexpr int CommandTimeoutMs = 10000;
    static constexpr int DefaultHoldLimitMs = 15000;

    // Made by ChromiumBrowser, which attaches the session and calls Start().
    BrowserPage(CdpConnection* connection, const QString& windowId, const QString& sessionId,
                QObject* parent = nullptr);
    // Lets every held navigation go and detaches; the window stays open.
    ~BrowserPage() override;
    BrowserPage(const BrowserPage&) = delete;
    BrowserPage& operator=(const BrowserPage&) = delete;

    bool Start();

    QString Id() const { return m_windowId; }
    // The window has closed or the browser has ended; every call then fails.
    bool IsClosed() const { return m_closed; }
    // Why the last call failed.
    QString ErrorString() const { return m_error; }

    // Navigates and waits until that navigation's own document has loaded; the previous document
    // never counts. A document the navigation led to in turn (a page that moves on by script
    // while loading) also ends the wait once it has loaded. Asked for Interactive, the wait ends
    // as soon as the document has been parsed, before its images and frames have loaded.
    NavigationOutcome Navigate(const QString& url, int timeoutMs,
                               BrowserReadyState until = BrowserReadyState::Complete);
    // While on, the world our functions run in is made as each new document commits, while the
    // document still loads, so that the first read after the load need not wait for it. Off by
    // default: a window that is only shown need not pay for a world.
    void SetWorldMadeAhead(bool on) { m_worldAhead = on; }
    // The address of the document shown (it changes when a navigation commits).
    QString Location() const { return m_url; }
    QString Title();
    // Loading while a navigation of the window is under way, else the document's own state.
    BrowserReadyState ReadyState();
    bool WaitForComplete(int timeoutMs);

    // Polls until a form control carries any of the names (pages that build their forms by
    // script after loading); false when none appeared within the time.
    bool WaitForFields(const QStringList& names, int timeoutMs);
    // The test WaitForFields makes in the page, on fields read already: a control (input, select,
    // text area, button) whose name, or else whose id, is one of the names.
    static bool ShowsNamedField(const PageFields& fields, const QStringList& names);
    // The document's forms and controls; nothing when the document cannot be read. Without
    // references the elements carry no handle, and the page keeps nothing for the read: for
    // watchers that only look at the values, again and again.
    enum class FieldReferences
    {
        Wanted,
        None
    };
    std::optional<PageFields> ReadFields(FieldReferences references = FieldReferences::Wanted);
    // The document's META elements in document order; nothing when the document cannot be read.
    std::optional<QList<BrowserMetaTag>> ReadMetaTags();
    // Element and form references come from ReadFields and stay valid while the document does;
    // one of a document gone never reaches the document shown.
    bool SetValue(const BrowserElement& element, const QString& value);
    bool SetChecked(const BrowserElement& element, bool checked);
    // The steps in order and then, when a form is given and every value took, its submission as
    // Submit makes it: all in one call to the page, each step in a task of its own, as separate
    // calls would have them. The elements must come from one read. Nothing goes in when a step
    // is secret and the window does not refuse addresses carrying its value (see
    // RefuseAddressesCarrying).
    // The watched elements' disabled state is read once the values are in, before the form goes.
    BrowserFillOutcome FillFields(const QList<BrowserFieldFill>& steps, const BrowserForm* form = nullptr,
                                  const BrowserElement* submitter = nullptr,
                                  const QList<BrowserElement>& watched = {});
    // Whether the element is still in its document; nothing when that document has gone.
    std::optional<bool> IsInDocument(const BrowserElement& element);
    // A mouse click at the element's centre after scrolling it into view; a plain click() when
    // it has no box or something else covers it.
    bool Click(const BrowserElement& element);
    // requestSubmit(submitter) as a user's submit; a plain submit when the page refuses that.
    bool Submit(const BrowserForm& form, const BrowserElement* submitter = nullptr);

    // While on, every document request of the window (navigations, form posts, frames) is held
    // and reported by beforeNavigate until ContinueNavigation or CancelNavigation; one that is
    // not answered within the hold limit goes on by itself. With scriptRequests, the requests
    // the page's scripts send (fetch, XMLHttpRequest) are held and reported too, marked script.
    bool SetNavigationInterception(bool enabled, bool scriptRequests = false);
    void SetNavigationHoldLimit(int ms) { m_holdLimitMs = ms; }
    void ContinueNavigation(const QString& requestId);
    // The request is dropped and the window keeps its document.
    void CancelNavigation(const QString& requestId);

    // The log-on's guard. From now until the log-on's own sending has ended (see
    // GuardSendingMade), every request of the window whose address or Referer carries the secret
    // (see SecretAddressCheck) is dropped: navigations, form submissions, scripts' requests,
    // images, beacons, style sheets, frames, media, event streams; so are those of its frames of
    // other sites and of the windows it opens, which are held from their start. Service workers
    // are passed by meanwhile, so that none sends a request in the window's stead. The browser
    // cannot hold a WebSocket's opening request; the socket constructor of each document refuses
    // one that carries a secret that went into that document (FillFields tells it).
    // scope: what the page held before the first secret went in (see AddressGuardScope); a later
    // call while the guard holds only adds the secret. False, with ErrorString(), when the browser
    // would not hold the requests: the guard is not in place, and the next call asks again.
    bool RefuseAddressesCarrying(const QString& secret, const AddressGuardScope& scope = {});
    // What the window refuses, for the windows and frames it holds; none while no guard is in place.
    std::shared_ptr<const AddressGuard> Guard() const;
    // The log-on's own sending has gone from the page (its submission or the press of its
    // button). The guard then ends when the window shows the next document, or on SettleGuard
    // with the number returned here, once no navigation of the window is under way, unless the
    // log-on form's own sending was refused: the window then keeps the guard until it leaves the
    // page. 0 when no guard holds.
    int GuardSendingMade();
    void SettleGuard(int guard);
    // How many requests were dropped so, in this window and the windows and frames it holds.
    int RefusedAddresses() const { return m_refusedAddresses; }
    // A window or frame this one holds dropped a request that carried one of its secrets.
    void ReportAddressRefused(RefusedRequest request);

    // Closes the window.
    bool Close();

signals:
    // The window's main document has fired its load event.
    void documentComplete(const QString& url);
    // The window shows a new main document (a navigation has committed); every navigation that
    // leads to a document reports this, also one whose load another navigation cuts short.
    void documentCommitted();
    void beforeNavigate(const BrowserNavigationRequest& request);
    // The window has stopped loading without showing a new main document: the answer to its
    // navigation was a download or had no content (204), or the navigation was dropped.
    void navigationEndedWithoutDocument();
    // A request was dropped because its address carried a secret; the address is not given, as
    // it holds the secret.
    void addressRefused(RefusedRequest request);
    // The log-on's guard has ended: the window is the user's.
    void guardEnded();
    // Once, when the window has closed or the browser has ended.
    void closed();

private:
    bool usable();
    CdpReply command(const QString& method, const QJsonObject& params = {});
    // In the world of the document shown; usedContext, when given, learns which world that was.
    CdpReply callInDocument(const char* function, const QJsonArray& arguments, int* usedContext = nullptr);
    CdpReply callInContext(int context, const QString& function, const QJsonArray& arguments,
                           bool awaitPromise = false);
    CdpReply callOn(const QString& handle, const char* function, const QJsonArray& arguments = {});
    bool succeeded(const CdpReply& reply);
    int worldContext();
    void makeWorldAhead();
    bool reachedSince(const QString& loaderId, const QSet<QString>& reached) const;
    void pause(int ms);
    void handleEvent(const QString& method, const QJsonObject& params, const QString& sessionId);
    void handleRequestPaused(const QJsonObject& params);
    void markClosed();
    bool updateHeldRequestTypes();
    bool startGuard();
    void endGuard();
    void endGuardWhenSettled();
    // Asks the browser, without waiting, to hold the window's requests no more.
    void releaseHolding();
    // Sends the commands at once and waits for every answer: each one's reply (failed when none
    // came), and the first error in ErrorString() when one failed or did not answer in time.
    QList<CdpReply> commandsInTurn(const QList<std::pair<QString, QJsonObject>>& commands);

    QPointer<CdpConnection> m_connection;
    QString m_windowId;
    QString m_sessionId;
    QString m_mainFrameId;
    QString m_url;
    QString m_error;
    int m_worldContext = 0;
    int m_document = 0;      // counts the main documents shown
    int m_worldAskedFor = 0; // the document whose world was asked for ahead and is not made yet
    bool m_worldAhead = false;
    int m_movesWithinDocument = 0;
    bool m_loading = false;
    bool m_startedSinceCommit = false;
    bool m_closed = false;
    bool m_intercepting = false;
    bool m_interceptingScripts = false;
    int m_holdLimitMs = DefaultHoldLimitMs;
    QStringList m_committedLoaders; // main-frame documents in the order they were shown
    QSet<QString> m_loadedLoaders;
    QSet<QString> m_parsedLoaders; // documents that have fired DOMContentLoaded
    QSet<QString> m_heldRequests;
    // While a log-on's guard holds: what it refuses; null between log-ons.
    std::shared_ptr<AddressGuard> m_guard;
    int m_guardNumber = 0;                      // counts the guards the window has had
    bool m_guarding = false;                    // the browser holds every request of the window
    bool m_sendingMade = false;                 // the log-on's own sending has gone from the page
    bool m_settled = false;                     // and had its time to lead somewhere
    bool m_logonFormRefused = false;            // the log-on form's own sending was refused
    bool m_socketGuardAdded = false;            // every document of the window gets the socket guard
    QList<QPointer<TargetGuard>> m_frameGuards; // its frames of other sites, while guarded
    int m_refusedAddresses = 0;
};
