// The log-on: a web entry is opened in a new browser window (through its main page first when
// the entry asks for it), its log-on page is filled from the entry's field list and, on request,
// sent; the visit is then recorded. Any other entry is opened on the desktop.
#pragma once

#include "logon/ShellLaunch.h"
#include "store/Notice.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class BrowserPage;
class EntryStore;
struct caBlock;
struct MainSettings;

enum class LogonOutcome
{
    NoEntry,   // no entry has the id
    NoBrowser, // no browser window could be had
    NavigationFailed,
    OtherSite, // the page moved to another site: nothing was filled
    WebDone,
    ShellDone,
};

// What a log-on came to, and what the user is to be told of it, in the order it happened.
struct LogonResult
{
    LogonOutcome outcome = LogonOutcome::NoEntry;
    QList<Notice> notices;
};

class LogonRoad
{
public:
    struct Waits
    {
        int mainPageMs;
        int sitePageMs;
    };
    // The waits of the ribbon's log-on and of the tray's.
    static constexpr Waits RibbonWaits{15000, 50000};
    static constexpr Waits TrayWaits{30000, 30000};

    LogonRoad(EntryStore& store, const MainSettings& settings);

    // Runs after either road when the option to minimise after a log-on is on.
    std::function<void()> HideToTray;
    // Takes what the user is to be told after a log-on has returned: its window may still refuse
    // to send the filled form later, and the desktop's opener tells late what it could not open.
    std::function<void(const Notice&)> LateNotice;
    // How long a log-on's sending that leads nowhere (a page that logs on by script) keeps the
    // window's guard; then the window is the user's.
    static constexpr int SettleMs = 2000;
    // Runs settled once the sending has had that time; tests run it when they choose.
    std::function<void(std::function<void()> settled)> AfterSettleTime = [](std::function<void()> settled) {
        QTimer::singleShot(SettleMs, std::move(settled));
    };
    // The clock of the visit; tests fix it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    ShellLaunch Shell;

    LogonResult Logon(int id, bool submit, Waits waits = RibbonWaits);
    // The window of the last web log-on.
    BrowserPage* LastPage() const { return m_lastPage; }

private:
    void NextStep(BrowserPage& page, const caBlock& entry, const QStringList& shown, int waitMs,
                  QList<Notice>& notices);
    void WatchRefusedAddresses(BrowserPage& page);
    // Into the notices of the log-on under way, or, after it, to LateNotice.
    void tell(const Notice& notice);
    // The log-on's own sending has gone from the page: its guard ends with the document it leads
    // to, or once it has settled.
    void EndGuardAfterSending(BrowserPage& page);

    EntryStore& m_store;
    const MainSettings& m_settings;
    BrowserPage* m_lastPage = nullptr;
    // The notices of the log-on under way; none between log-ons.
    QList<Notice>* m_running = nullptr;
    // Holds the connections to the log-on windows for as long as the road lives.
    QObject m_watch;
};

// What the user is told when the window refused to send the filled log-on form, because the
// page sends it with the password in its address.
Notice RefusedAddressNotice();
// What the user is told when the log-on form went and the site answered with a move to an address
// that carries the password, which the window did not follow.
Notice RefusedRedirectNotice();
// What the user is told when the window refused another request of the page (a script's, an
// image's, a frame's, a window's the page opened) because its address carried the password.
Notice RefusedPageRequestNotice();
// What the user is told when nothing was filled, because the window could not be made to refuse
// the requests whose address would carry the password.
Notice UnguardedNotice();
// An entry that is no web address could not be opened, for the reason the launch gave; the entry
// is named by its name, or its website when it has none.
Notice NotOpenedNotice(const QString& entryName, const QString& reason);
