// The tray icon with its menu (Lock, Open, Exit and the log-on items by keyword) and the two
// global hot keys: the one that brings the window back and the one that also starts a new entry.
#pragma once

#include <QObject>
#include <functional>

class GlobalHotKeys;
class MainView;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;
class Session;
class TrayMenu;

class TrayAndHotKeys : public QObject
{
    Q_OBJECT

public:
    // `window` is the window the tray brings back; it owns this object.
    TrayAndHotKeys(Session& session, MainView& view, QWidget* window);

    // The add command a hot key runs, and the program's exit.
    void SetAddFromHotKey(std::function<void()> add) { m_addFromHotKey = std::move(add); }
    void SetExit(std::function<void()> exit) { m_exit = std::move(exit); }

    // Whether the window can go to the tray: the icon shows in a notification area.
    bool TrayInUse() const;
    // The tray's show operation: the window visible, in its normal state and in front.
    void ShowFromTray();
    void SetLockIndicator(bool locked);
    // The lock command has run once: the menu offers Open and Lock from now on.
    void ShowOpenAndLock();
    // The menu's log-on items are taken away (the lock, the end of the program).
    void RemoveKeywordItems();
    // At the end of the program: the icon goes, and the hot keys are stored and released.
    void Close();

    // Takes over the global keys the hot keys are registered with (tests pass their own).
    void SetHotKeys(GlobalHotKeys* keys);
    GlobalHotKeys* HotKeys() const { return m_hotKeys; }
    // True: reads the hot keys from the settings and registers them, the add key only when the
    // first one is set. False: stores them and releases both.
    void RegisterHotKeys(bool doRegister);
    // The two hot keys as shortcut values, and the ids they are registered under (0: none).
    int HotKey() const { return m_hotKey; }
    int HotKeyAdd() const { return m_hotKeyAdd; }
    int HotKeyAtom() const { return m_hotKeyAtom; }
    int HotKeyAddAtom() const { return m_hotKeyAddAtom; }
    // The values the options dialog hands back; stored when the hot keys are released.
    void SetHotKeyValues(int hotKey, int hotKeyAdd)
    {
        m_hotKey = hotKey;
        m_hotKeyAdd = hotKeyAdd;
    }

    void trayDblClick();
    void mnuTrayOpenClick();
    void mnuTrayLockClick();
    void pmToolsPopup();
    void LogonFromTray(int id, bool submit);
    // A global hot key was pressed.
    void WMHotKey(int id);

private:
    void BuildTray();

    Session& m_session;
    MainView& m_view;
    QWidget* m_window;
    std::function<void()> m_addFromHotKey;
    std::function<void()> m_exit;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_lockItem = nullptr;
    QAction* m_openItem = nullptr;
    TrayMenu* m_trayMenu = nullptr;
    GlobalHotKeys* m_hotKeys = nullptr;
    int m_hotKey = 0;
    int m_hotKeyAdd = 0;
    int m_hotKeyAtom = 0;
    int m_hotKeyAddAtom = 0;
    // Said once a run: a hot key is set, but this desktop offers no global keys.
    bool m_hotKeysNoticeShown = false;
};
