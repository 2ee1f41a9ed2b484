// The main window: the ribbon, the entry list with its search and keyword panes, the lock and
// first-password pages and the status bar. It stands on the session, which owns the data file, the
// lists, the lock and the log-on, and shows what the session tells it; the commands live in their
// controllers (files, entries, tray and hot keys, start-up), bound to the command table's actions.
#pragma once

#include "app/Session.h"
#include "main/EntryListView.h"

#include <QMainWindow>
#include <memory>

class AddWizardPage;
class CommandActions;
class DesktopPrograms;
class EntryCommands;
class EntryListPage;
class FileCommands;
class FirstPasswordPage;
class MainRibbon;
class MainStatusBar;
class PasswordPage;
class QLabel;
class QStackedWidget;
class QTimer;
class StartUp;
class ToolCommands;
class TrayAndHotKeys;

class TQuillabyMain : public QMainWindow, public MainView
{
    Q_OBJECT

public:
    explicit TQuillabyMain(QWidget* parent = nullptr);
    ~TQuillabyMain() override;

    // The session the window stands on; dialogs and tools take it.
    ::Session& Session() { return m_session; }
    EntryStore& Store() { return m_session.Store(); }
    EntryLists& Lists() { return m_session.Lists(); }
    MainSettings& Settings() { return m_session.Settings(); }
    LogonRoad& Logon() { return m_session.Logon(); }
    MainRibbon* Ribbon() const { return main; }

    // The controllers, for the dialogs they open (tests replace those).
    FileCommands& Files() { return *m_files; }
    EntryCommands& Entries() { return *m_entries; }
    TrayAndHotKeys& Tray() { return *m_tray; }
    // The file manager, the command prompt and the screensaver, as the commands start them.
    DesktopPrograms& Programs() { return *m_programs; }

    // Runs a command by its name, as a click or a shortcut would; refused, like a click on a
    // disabled button, when its action is disabled. Returns whether it ran.
    bool RunCommand(const QString& name);

    // 999: closing the window hides it in the tray (and locks the list); 0: it ends the program.
    int CloseMode() const { return m_closeMode; }
    void SetCloseMode(int mode) { m_closeMode = mode; }
    bool StayOnTop() const { return m_stayOnTop; }
    bool ToggleStayOnTop();
    // A request to minimise the window: true when it may go on.
    bool WMGetSysCommand();

    // The selected entry's id, or 0.
    int SelectedId() const;
    // Selects the row of the entry with the id; false when the list shows no such row.
    bool SelectEntryRow(int id);

    // ---- MainView ----
    void LoadLists() override;
    QStringList KeywordRows() const override;
    void LockCommand() override;
    void ShowFirstPasswordPage(const QString& path) override;
    void HideToTray() override;
    bool AddWizardShown() const override;

public slots:
    void FormShow();
    void WMAfterShow();
    void WMCloseRequest();
    void WMActivateInstance() override;
    void WMQueryEndSession();
    void WMEditRequest();
    void btnApplyClick();
    void btnPLockClick();
    void btnOkAClick();
    void btnCancelAClick() { m_session.btnCancelAClick(); }
    void btnExitClick();
    void btnFStayOnTopClick();
    void btnHideClick();
    // The ribbon's own close and minimise buttons.
    void mainCloseButtonClick();
    void mainMinButtonClick();
    // The window was hidden: a minimise request.
    void FormHide();

    // The file the program was started with, opened at the first show in place of the last one.
    void OpenFileOnStart(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void BuildWizardPage();
    void BuildMainPage(QWidget* pgMain);
    void FormClose();
    bool FormCloseQuery();
    bool FormShortCut(QKeyEvent* event);
    void BuildControllers();
    // Gives the commands the window runs itself their handlers.
    void BindCommands();
    void FocusShownPasswordPage();
    void ListenToSession();
    void ListenToPages();
    // What the session tells the window.
    void SetCaptions(const QString& caption);
    void SetLockIndicator(bool locked);
    void FocusPassword(bool onlyWhenShown);
    void OnLocked();
    // The capture wizard's done page makes the window top-most until the wizard ends.
    void KeepOnTopForWizard();
    // "Add using Browser": the capture wizard page.
    void btnPAddBClick();
    void EndWizard();

    ::Session m_session;
    CommandActions* m_commands = nullptr;
    FileCommands* m_files = nullptr;
    EntryCommands* m_entries = nullptr;
    TrayAndHotKeys* m_tray = nullptr;
    ToolCommands* m_tools = nullptr;
    DesktopPrograms* m_programs = nullptr;
    std::unique_ptr<StartUp> m_startUp;

    // Controls, named as the window's parts are.
    QStackedWidget* control = nullptr;
    AddWizardPage* pgAdd = nullptr;
    MainRibbon* main = nullptr;
    QStackedWidget* nb = nullptr;
    EntryListPage* m_listPage = nullptr;
    PasswordPage* m_passwordPage = nullptr;
    FirstPasswordPage* m_firstPasswordPage = nullptr;
    MainStatusBar* m_statusBar = nullptr;

    int m_closeMode = 999;
    bool m_stayOnTop = false;
    // The top-most state before the capture's done page made the window top-most.
    bool m_savedStayOnTop = false;
    // Set once a close is allowed: the window's hiding is then no request to minimise it.
    bool m_closing = false;
    bool m_endingSession = false;
    // Exit came while a log-on was under way: the window closes once it has ended.
    bool m_closeWhenIdle = false;
    // Set while the notice is up or the window is re-created: its hiding and minimising then are
    // no requests of the user either.
    bool m_ignoreHide = false;
    // Set while the window is re-created: its showing again is no return of the window.
    bool m_recreating = false;
    // The capture's done page has made the window top-most until the wizard ends.
    bool m_topmostForWizard = false;
};
