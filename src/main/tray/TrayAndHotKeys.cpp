/*
 * Builds the tray icon with its menu and routes tray clicks, menu items and global hot keys to the
 * session and the main view. The menu's log-on part is rebuilt each time it opens: pmToolsPopup
 * drops the old items and, while a file is open and unlocked, adds keyword items and the entries
 * read from the store. The lock, log-on and hot-key actions return at once while the session is
 * busy. Hot keys are read from the options file when registered and written back when released, so
 * values set in between are kept.
 */
#include "main/tray/TrayAndHotKeys.h"

#include "app/CommandTable.h"
#include "app/Session.h"
#include "main/EntryListView.h"
#include "main/tray/TrayMenu.h"
#include "platform/GlobalHotKeys.h"
#include "platform/IniFile.h"
#include "platform/WindowHelpers.h"
#include "store/Settings.h"
#include "store/StoreError.h"
#include "toolkit/DialogService.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

// The ids of the two global hot keys: the one that brings the window back and the one that also
// starts a new entry.
constexpr int kHotKeyId = 1;
constexpr int kHotKeyAddId = 3;

} // namespace

// The window is the parent, so this object is deleted with it.
TrayAndHotKeys::TrayAndHotKeys(Session& session, MainView& view, QWidget* window)
    : QObject(window), m_session(session), m_view(view), m_window(window)
{
    setObjectName(QStringLiteral("trayAndHotKeys"));
    BuildTray();
}

void TrayAndHotKeys::BuildTray()
{
    // Parented to the window, so the menu and its actions live as long as it does.
    m_menu = new QMenu(m_window);
    m_menu->setObjectName(QStringLiteral("pmTools"));
    m_lockItem = m_menu->addAction(QStringLiteral("Lock"));
    m_lockItem->setObjectName(QStringLiteral("mnuTrayLock"));
    // Shown by the first lock command.
    m_lockItem->setVisible(false);
    m_openItem = m_menu->addAction(QStringLiteral("Open"));
    m_openItem->setObjectName(QStringLiteral("mnuTrayOpen"));
    QAction* exitItem = m_menu->addAction(QStringLiteral("Exit"));
    exitItem->setObjectName(QStringLiteral("mnuTrayExit"));
    connect(m_lockItem, &QAction::triggered, this, &TrayAndHotKeys::mnuTrayLockClick);
    connect(m_openItem, &QAction::triggered, this, &TrayAndHotKeys::mnuTrayOpenClick);
    connect(exitItem, &QAction::triggered, this, [this] {
        if (m_exit)
            m_exit();
    });
    connect(m_menu, &QMenu::aboutToShow, this, &TrayAndHotKeys::pmToolsPopup);
    m_trayMenu = new TrayMenu(m_menu, 3);
    connect(m_trayMenu, &TrayMenu::logonRequested, this, &TrayAndHotKeys::LogonFromTray);

    m_tray = new QSystemTrayIcon(QApplication::windowIcon(), m_window);
    m_tray->setObjectName(QStringLiteral("tray"));
    m_tray->setToolTip(QStringLiteral("Quillaby"));
    m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            trayDblClick();
    });
    // Without a notification area the icon is never shown, TrayInUse stays false and closing the
    // last window still quits.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray->show();
        // The window hidden in the tray is no reason to end the program when a dialog closes.
        QApplication::setQuitOnLastWindowClosed(false);
    }
}

bool TrayAndHotKeys::TrayInUse() const
{
    // Both checks are needed: the icon stays hidden when no tray existed at build time, and the
    // tray can go away later.
    return m_tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayAndHotKeys::ShowFromTray()
{
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TrayAndHotKeys::SetLockIndicator(bool locked)
{
    const CommandTable::IndicatorText text = CommandTable::LockIndicator(locked);
    m_lockItem->setText(text.caption);
    m_lockItem->setToolTip(text.hint);
}

void TrayAndHotKeys::ShowOpenAndLock()
{
    m_openItem->setVisible(true);
    m_lockItem->setVisible(true);
}

void TrayAndHotKeys::RemoveKeywordItems()
{
    m_trayMenu->RemoveKeywordItems();
}

void TrayAndHotKeys::Close()
{
    m_trayMenu->RemoveKeywordItems();
    m_tray->hide();
    RegisterHotKeys(false);
}

void TrayAndHotKeys::trayDblClick()
{
    ShowFromTray();
}

void TrayAndHotKeys::mnuTrayOpenClick()
{
    ShowFromTray();
}

void TrayAndHotKeys::mnuTrayLockClick()
{
    if (m_session.Busy())
        return;
    // A locked list comes back with its password page.
    if (m_session.Locked())
        mnuTrayOpenClick();
    m_view.LockCommand();
}

void TrayAndHotKeys::pmToolsPopup()
{
    // Removed first on every opening, so items from an earlier opening never pile up, and a locked
    // session shows none.
    m_trayMenu->RemoveKeywordItems();
    if (m_session.Locked())
        return;
    const QStringList keywordRows = m_view.KeywordRows();
    // Without an open file the keyword list is empty, and so is the log-on part of the menu.
    if (keywordRows.isEmpty())
        return;
    m_trayMenu->AddKeywordItems(keywordRows);
    try {
        QList<TrayEntry> entries;
        const KeptDocument kept(m_session.Store());
        const int count = m_session.Store().ReadXMLCount();
        for (int i = 0; i < count; ++i) {
            caBlock entry;
            // A failed read ends the list early; the entries read so far are still offered, e.g.
            // with count 5 and a failure at index 3, entries 0 to 2.
            if (!m_session.Store().ReadXMLData(i, entry))
                break;
            entries.append({entry.id, entry.name, entry.keywords});
        }
        m_trayMenu->TrayLaunchAdd(entries);
    } catch (const StoreError& error) {
        ShowInfo(QString(), HtmlText(error.message()), QString());
    }
}

void TrayAndHotKeys::LogonFromTray(int id, bool submit)
{
    // An item of a menu built while the list was open is no way past the lock.
    if (!m_session.FileOpen() || m_session.Locked() || m_session.Busy())
        return;
    try {
        m_session.LogonEntry(id, submit, LogonRoad::TrayWaits);
    } catch (const StoreError& error) {
        ShowInfo(QString(), HtmlText(error.message()), QString());
    }
}

void TrayAndHotKeys::SetHotKeys(GlobalHotKeys* keys)
{
    // Handing back the same object returns here; otherwise it would be deleted and then kept.
    if (m_hotKeys == keys)
        return;
    delete m_hotKeys;
    m_hotKeys = keys;
    // Parenting makes this object the owner, so the keys are deleted with it.
    m_hotKeys->setParent(this);
    connect(m_hotKeys, &GlobalHotKeys::activated, this, &TrayAndHotKeys::WMHotKey);
}

void TrayAndHotKeys::RegisterHotKeys(bool doRegister)
{
    const QString general = QStringLiteral("general");
    IniFile options(GetOptionsIniPath());
    if (doRegister) {
        // 0 means no key set; with the main key 0 the code falls through to release everything, so
        // the add key is not registered even when it has a value.
        m_hotKey = options.ReadInteger(general, QStringLiteral("hotkey"), 0);
        m_hotKeyAdd = options.ReadInteger(general, QStringLiteral("hotkeyadd"), 0);
        if (m_hotKey != 0) {
            // A combination another program holds is silently not available.
            m_hotKeyAtom = kHotKeyId;
            m_hotKeys->Register(m_hotKeyAtom, m_hotKey);
            m_hotKeyAddAtom = kHotKeyAddId;
            m_hotKeys->Register(m_hotKeyAddAtom, m_hotKeyAdd);
            // The notice is shown at most once per run; the flag is never cleared.
            if (!m_hotKeys->Available() && !m_hotKeysNoticeShown) {
                m_hotKeysNoticeShown = true;
                ShowInfo(QString(), QStringLiteral("The global hot keys cannot be used on this desktop."),
                         HtmlText(m_hotKeys->ErrorString()));
            }
            // Skips the release below, which only the unset and store cases reach.
            return;
        }
    } else {
        // Stores the values, then falls through to release both keys.
        options.WriteInteger(general, QStringLiteral("hotkey"), m_hotKey);
        options.WriteInteger(general, QStringLiteral("hotkeyadd"), m_hotKeyAdd);
    }
    m_hotKeys->UnregisterAll();
    m_hotKeyAtom = 0;
    m_hotKeyAddAtom = 0;
}

void TrayAndHotKeys::WMHotKey(int id)
{
    // Id 0 is refused because unregistered atoms are 0 and would otherwise match it.
    if (id == 0 || (id != m_hotKeyAtom && id != m_hotKeyAddAtom) || m_session.Busy())
        return;
    ShowFromTray();
    // The window comes back for either key, even locked; only the add key on an unlocked session
    // goes on.
    if (id != m_hotKeyAddAtom || m_session.Locked())
        return;
    // The window is brought to the foreground before the add command runs.
    ForceForegroundWindow(m_window, true);
    try {
        if (m_addFromHotKey)
            m_addFromHotKey();
    } catch (const StoreError& error) {
        ShowInfo(QString(), HtmlText(error.message()), QString());
    }
}
