// The main window: the ribbon, the entry list with its search and keyword panes, the lock and
// first-password pages, the status bar, start-up and closing, and the file commands. It stands on
// the session, which owns the data file, the lists, the lock and the log-on, and shows what the
// session tells it.
#pragma once

#include "app/Session.h"

#include <QMainWindow>
#include <functional>

class AddWizardPage;
class EntryTableModel;
class GlobalHotKeys;
class MainRibbon;
class QCheckBox;
class QComboBox;
class QAction;
class QLabel;
class QMenu;
class QLineEdit;
class QStackedWidget;
class QSystemTrayIcon;
class QTableView;
class QTableWidget;
class QTimer;
class SingleInstance;
class TrayMenu;
class TvaButton;

class TQuillabyMain : public QMainWindow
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

    // Runs a command by its button name, as a click or a shortcut would; refused, like a click on
    // a disabled button, when the button is disabled. Returns whether it ran.
    bool RunCommand(const QString& buttonName);

    // Replaceable in tests: the file dialogs of Open and Save As and the new/open dialog.
    std::function<QString()> ChooseFileToOpen;
    std::function<QString()> ChooseFileToSave;
    std::function<bool(int&, QString&, QString&, bool&)> FileNewDialog;
    // Starts the file manager and the terminal of Explore and Command prompt.
    std::function<bool(const ShellRequest&)> StartProgram;
    // The entry editor of Add and Edit: record, keyword list, mode; true when OK was pressed.
    std::function<bool(caBlock&, const QStringList&, bool)> EditEntryDialog;
    // The rename dialog: name, keywords, keyword list; true when OK was pressed.
    std::function<bool(QString&, QString&, const QStringList&)> RenameDialog;

    // The data-file template a first start copies; beside the program unless a test moves it.
    QString TemplatePath;
    int CloseMode = 999;
    bool EditGuard = false;
    QStringList KeywordList;

    // Controls addressed by name.
    QStackedWidget* control = nullptr;
    AddWizardPage* pgAdd = nullptr;
    MainRibbon* main = nullptr;
    QStackedWidget* nb = nullptr;
    QComboBox* edtSearch = nullptr;
    QCheckBox* cbShowDeleted = nullptr;
    QTableWidget* grKeywords = nullptr;
    QTableView* passgrid = nullptr;
    EntryTableModel* passgridModel = nullptr;
    QLineEdit* edtPass = nullptr;
    TvaButton* btnOkA = nullptr;
    TvaButton* btnCancelA = nullptr;
    QLabel* lblInfo = nullptr;
    QLineEdit* edtNew = nullptr;
    QLineEdit* edtNew2 = nullptr;
    QLineEdit* edtData = nullptr;
    TvaButton* btnApply = nullptr;
    QList<QLabel*> stsbr;
    QMenu* pmCat = nullptr;
    QSystemTrayIcon* tray = nullptr;
    QMenu* pmTools = nullptr;
    QAction* mnuTrayLock = nullptr;
    QAction* mnuTrayOpen = nullptr;
    QAction* mnuTrayExit = nullptr;

    bool StayOnTop = false;
    // The top-most state before the capture's done page made the window top-most.
    bool SavedStayOnTop = false;
    // The two global hot keys as shortcut values, and the ids they are registered under (0: none).
    int HotKey = 0;
    int HotKeyAdd = 0;
    int HotKeyAtom = 0;
    int HotKeyAddAtom = 0;

    // True: reads the hot keys from the settings and registers them, the add key only when the
    // first one is set. False: stores them and releases both.
    void RegisterHotKeys(bool doRegister);
    // Takes over the global keys the hot keys are registered with (tests pass their own).
    void SetHotKeys(GlobalHotKeys* keys);
    GlobalHotKeys* HotKeys() const { return m_hotKeys; }
    bool ToggleStayOnTop();
    // Puts a window in or out of the stay-on-top band without moving or sizing it; false when it
    // is not a window.
    static bool SetWindowTopmost(QWidget* window, bool onTop);
    // A request to minimise the window: true when it may go on.
    bool WMGetSysCommand();

    // The selected entry's id, or 0.
    int SelectedId() const;
    void ShowSelectItemHint();
    void GetUnicKeywordsList(QStringList& list) const;
    // Selects the row of the entry with the id; false when the list shows no such row.
    bool SelectEntryRow(int id);
    // The ids of the selected rows, from the last row to the first.
    QList<int> SelectedIdsFromLast() const;
    // Reads the entry with the id; says so and gives false when no entry has it any more.
    bool ReadEntry(int id, caBlock& entry);
    // The selected row's entry; the select-an-item hint when no row is selected.
    bool ReadSelectedEntry(caBlock& entry);
    QString DefaultDataFile() const;

public slots:
    void FormShow();
    void WMAfterShow();
    void WMCloseRequest();
    void WMActivateInstance();
    void WMQueryEndSession();
    void btnApplyClick();
    void btnPLockClick();
    void btnOkAClick();
    void btnCancelAClick() { m_session.btnCancelAClick(); }
    // Logon and "Logon and Submit" for the selected entry.
    void btnPLogonClick(bool submit);
    void btnOptionPassClick();
    // Add: an empty entry, or from the global add key one started from the browser's history.
    void btnPAddAClick(bool fromHotKey = false);
    void btnPEditClick();
    void WMEditRequest() { btnPEditClick(); }
    void btnPDelClick();
    void btnCopyClick();
    void btnEExpClick();
    void btnScreenshotClick();
    void btnECmdClick();
    // "Add using IE": the capture wizard page.
    void btnPAddBClick();
    void mnuPmRenameClick();
    void btnFNewClick();
    void btnFOpenClick();
    void btnFSaveClick();
    void btnFCloseClick();
    void btnExitClick();
    void btnHHelpClick();
    void btnHSaverClick();
    void edtSearchKeyUp();
    void grKeywordsCellClick(int row, int column);
    // The "Links" column's direction, turned by a click on its header.
    void gridlinkSortChanged(int column, Qt::SortOrder order);
    void cbShowDeletedClick();
    void passgridKeyDown(QKeyEvent* event);
    void passgridMouseMove();

    // The tray icon and its menu.
    void trayDblClick();
    void mnuTrayOpenClick();
    void mnuTrayLockClick();
    void pmToolsPopup();
    void LogonFromTray(int id, bool submit);
    // A global hot key was pressed.
    void WMHotKey(int id);
    void btnFStayOnTopClick();
    void btnHideClick();
    // The ribbon's own close and minimise buttons.
    void mainCloseButtonClick();
    void mainMinButtonClick();
    // The window was hidden: a minimise request.
    void FormHide();

    // Connects the running instance's hand-over.
    void ListenForSecondInstance(SingleInstance* instance);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    bool FormCloseQuery();
    bool FormShortCut(QKeyEvent* event);
    void BuildListPage(QWidget* page);
    void BuildPasswordPage(QWidget* page);
    void BuildFirstPasswordPage(QWidget* page);
    void BuildStatusBar();
    void BuildTray();
    bool TrayInUse() const;
    // The tray's show operation: the window visible, in its normal state and in front.
    void ShowFromTray();
    void LoadLists();
    void ShowEntryRows();
    void ShowKeywordRows();
    void FocusShownPasswordPage();
    // Copies the template onto the default data file; false (after its notice) when it cannot.
    bool CreateFromTemplate();
    void ApplyButtonStates();
    void ListenToSession();
    // What the session tells the window.
    void SetReadOnlyPanel(const QString& text);
    void SetCaptions(const QString& caption);
    void ShowPage(int page);
    void ClearGrids();
    void SetButtonsEnabled(const QStringList& buttonNames, bool enabled);
    void SetLockIndicator(bool locked);
    void ShowTrayOpenAndLock();
    void FocusPassword(bool onlyWhenShown);
    void HideToTray();
    void OnLocked();

    ::Session m_session;
    QTimer* m_clock = nullptr;
    // Whether each ribbon button would be enabled by the file and lock rules; the window shows
    // it enabled only when its command is built as well.
    QHash<QString, bool> m_buttonStates;
    TrayMenu* m_trayMenu = nullptr;
    GlobalHotKeys* m_hotKeys = nullptr;
    // Said once a run: a hot key is set, but this desktop offers no global keys.
    bool m_hotKeysNoticeShown = false;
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
