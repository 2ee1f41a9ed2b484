#include "main/TQuillabyMain.h"

#include "cipher/DECCipher.h"
#include "cipher/DECHash.h"
#include "cipher/DECRegistry.h"
#include "logon/BrowserAccess.h"
#include "main/AddWizardPage.h"
#include "main/CommandActions.h"
#include "main/DesktopPrograms.h"
#include "main/EntryCommands.h"
#include "main/EntryListPage.h"
#include "main/FileCommands.h"
#include "main/FileNewRules.h"
#include "main/MainRibbon.h"
#include "main/MainStatusBar.h"
#include "main/PasswordPages.h"
#include "main/StartUp.h"
#include "main/TcsMainStyle.h"
#include "main/ToolCommands.h"
#include "main/TtcsMinimize.h"
#include "main/tray/TrayAndHotKeys.h"
#include "platform/GlobalHotKeys.h"
#include "platform/UserRegistry.h"
#include "platform/WindowHelpers.h"
#include "store/StoreError.h"
#include "toolkit/DialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>
#include <utility>

TQuillabyMain::TQuillabyMain(QWidget* parent) : QMainWindow(parent)
{
    FormCreate();
}

TQuillabyMain::~TQuillabyMain()
{
    m_closing = true;
    qApp->removeEventFilter(this);
}

void TQuillabyMain::FormCreate()
{
    setObjectName(QStringLiteral("QuillabyMain"));
    setFont(QFont(QStringLiteral("Arial"), 10));
    resize(632, 387);

    dec::SeedRandomFromTime();
    dec::RegisterDECClass(dec::THash_SHA512::ClassInfo());
    dec::RegisterDECClass(dec::TCipher_Rijndael::ClassInfo());

    control = new QStackedWidget(this);
    control->setObjectName(QStringLiteral("control"));
    auto* pgMain = new QWidget(control);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    control->addWidget(pgMain);
    BuildWizardPage();
    setCentralWidget(control);

    m_commands = new CommandActions(this);
    BuildMainPage(pgMain);
    m_statusBar = new MainStatusBar(statusBar());
    BuildControllers();
    BindCommands();

    PaintWithFormColor(this);
    PaintWithFormColor(pgMain);
    qApp->installEventFilter(this);

    ListenToSession();
    m_session.ShowPage(pgList);
    m_session.SetPendingAction(paNone);
    m_session.SetStartMinimized(false);
    m_session.SetFirstShow(true);
    m_closeMode = 999;
    m_session.UpdateCaption();
    QApplication::setApplicationDisplayName(QStringLiteral("Quillaby"));

    m_session.SetLocked(true);
    SetLockIndicator(true);
    m_startUp->ReadSettings();
    m_tray->SetHotKeys(new GlobalHotKeys(this));
    m_tray->RegisterHotKeys(true);
}

void TQuillabyMain::BuildWizardPage()
{
    pgAdd = new AddWizardPage(m_session.Store(), m_session.Lists(), control);
    pgAdd->setObjectName(QStringLiteral("pgAdd"));
    control->addWidget(pgAdd);
    connect(pgAdd, &AddWizardPage::finished, this, &TQuillabyMain::EndWizard);
    connect(pgAdd, &AddWizardPage::doneShown, this, [this] {
        // It may come while the browser holds the user's log-on: re-creating the window waits
        // until the capture is over.
        QMetaObject::invokeMethod(this, &TQuillabyMain::KeepOnTopForWizard, Qt::QueuedConnection);
    });
    connect(pgAdd, &AddWizardPage::editRequested, this, [this](int id) {
        if (id >= 0 && SelectEntryRow(id))
            RunCommand(QStringLiteral("btnPEdit"));
    });
    connect(pgAdd, &AddWizardPage::entryAdded, this, [this] {
        // It may come while the browser holds the user's log-on: reload once the capture is over.
        QMetaObject::invokeMethod(this, &TQuillabyMain::LoadLists, Qt::QueuedConnection);
    });
}

void TQuillabyMain::KeepOnTopForWizard()
{
    if (m_topmostForWizard || control->currentWidget() != pgAdd)
        return;
    m_topmostForWizard = true;
    m_savedStayOnTop = m_stayOnTop;
    m_stayOnTop = false;
    ToggleStayOnTop();
}

void TQuillabyMain::EndWizard()
{
    control->setCurrentIndex(0);
    LoadLists();
    // The window goes back to the top-most state it had before the done page, and only when the
    // done page changed it.
    if (m_topmostForWizard) {
        m_topmostForWizard = false;
        if (!m_savedStayOnTop) {
            m_stayOnTop = true;
            ToggleStayOnTop();
        }
    }
}

void TQuillabyMain::BuildMainPage(QWidget* pgMain)
{
    main = new MainRibbon(*m_commands, pgMain);
    nb = new QStackedWidget(pgMain);
    nb->setObjectName(QStringLiteral("nb"));
    m_listPage = new EntryListPage(m_session, *m_commands, nb);
    m_passwordPage = new PasswordPage(m_session, nb);
    m_firstPasswordPage = new FirstPasswordPage(nb);
    for (QWidget* page : {static_cast<QWidget*>(m_listPage), static_cast<QWidget*>(m_passwordPage),
                          static_cast<QWidget*>(m_firstPasswordPage)})
        nb->addWidget(page);
    ListenToPages();
    connect(nb, &QStackedWidget::currentChanged, this, &TQuillabyMain::FocusShownPasswordPage);
    auto* layout = new QVBoxLayout(pgMain);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(main);
    layout->addWidget(nb, 1);
}

void TQuillabyMain::BuildControllers()
{
    m_files = new FileCommands(m_session, *this, this, this);
    m_programs = new DesktopPrograms(this);
    m_entries = new EntryCommands(m_session, *m_listPage, this, *m_programs, this);
    m_tray = new TrayAndHotKeys(m_session, *this, this);
    m_startUp = std::make_unique<StartUp>(m_session, *this, *m_files, this);
    m_tools = new ToolCommands(m_session, *this, *m_tray, *m_programs, this);
    m_tray->SetAddFromHotKey([this] { m_entries->btnPAddAClick(true); });
    m_tray->SetExit([this] { btnExitClick(); });
    connect(pgAdd, &AddWizardPage::finished, m_files, &FileCommands::WorkEnded);
    connect(m_entries, &EntryCommands::EditButtonReleased, this,
            [this] { main->Button(QStringLiteral("btnPEdit"))->setDown(false); });
}

void TQuillabyMain::BindCommands()
{
    // While a command waits in a nested event loop (a log-on for its page, a capture, the update
    // check) no other command runs; Exit cancels the dialog it shows and waits for it to end.
    m_commands->SetBusyGuard([this] { return m_session.Busy(); },
                             [this](const std::function<void()>& run) {
                                 const Session::BusyScope busy(m_session);
                                 run();
                             });
    connect(m_commands, &CommandActions::Failed, this,
            [](const QString& message) { ShowInfo(QString(), HtmlText(message), QString()); });
    m_files->Bind(*m_commands);
    m_entries->Bind(*m_commands);
    const auto bind = [this](const char* name, void (TQuillabyMain::*handler)()) {
        m_commands->Bind(QLatin1String(name), [this, handler] { (this->*handler)(); });
    };
    bind("btnPLock", &TQuillabyMain::btnPLockClick);
    bind("btnExit", &TQuillabyMain::btnExitClick);
    bind("btnPAddB", &TQuillabyMain::btnPAddBClick);
    bind("btnHide", &TQuillabyMain::btnHideClick);
    bind("btnFStayOnTop", &TQuillabyMain::btnFStayOnTopClick);
    m_tools->Bind(*m_commands);
}

// ---- What the session tells the window ---------------------------------------------------------

void TQuillabyMain::ListenToSession()
{
    connect(&m_session, &Session::CaptionChanged, this, &TQuillabyMain::SetCaptions);
    connect(&m_session, &Session::ReadOnlyNoticeChanged, this,
            [this](const QString& text) { m_statusBar->SetText(MainStatusBar::ReadOnly, text); });
    connect(&m_session, &Session::PageChanged, nb, &QStackedWidget::setCurrentIndex);
    connect(&m_session, &Session::CommandsEnabled, m_commands, &CommandActions::SetAllowed);
    connect(&m_session, &Session::LockIndicatorChanged, this, &TQuillabyMain::SetLockIndicator);
    connect(&m_session, &Session::TrayOpenAndLockShown, m_tray, &TrayAndHotKeys::ShowOpenAndLock);
    connect(&m_session, &Session::PasswordCleared, m_passwordPage, &PasswordPage::ClearPassword);
    connect(&m_session, &Session::InfoChanged, m_passwordPage, &PasswordPage::SetInfo);
    connect(&m_session, &Session::PasswordFocusRequested, this, &TQuillabyMain::FocusPassword);
    connect(&m_session, &Session::HideToTrayRequested, this, &TQuillabyMain::HideToTray);
    connect(&m_session, &Session::LockedDown, this, &TQuillabyMain::OnLocked);
    connect(&m_session, &Session::NoticeRaised, this, [](const Notice& notice) { ShowNotice(notice); });
    connect(&m_session, &Session::BusyChanged, this, [this](bool busy) {
        if (!busy && std::exchange(m_closeWhenIdle, false))
            QMetaObject::invokeMethod(this, &TQuillabyMain::btnExitClick, Qt::QueuedConnection);
    });
    connect(&BrowserAccess::Instance(), &BrowserAccess::NoticeRaised, this,
            [](const QString& text) { ShowInfo(QString(), text, QString()); });
}

void TQuillabyMain::SetCaptions(const QString& caption)
{
    setWindowTitle(caption);
    if (main)
        main->setWindowTitle(caption);
}

void TQuillabyMain::SetLockIndicator(bool locked)
{
    main->SetLockIndicator(locked);
    m_tray->SetLockIndicator(locked);
}

void TQuillabyMain::HideToTray()
{
    if (m_tray->TrayInUse()) {
        hide();
        return;
    }
    // Without a notification area the window goes to the task bar instead, so that it can always
    // be found again.
    if (isVisible())
        showMinimized();
}

void TQuillabyMain::OnLocked()
{
    // Nothing the unlocked list offered stays usable behind the password page: the tray's log-on
    // items, the capture wizard with its watched browser window, and any dialog still open over
    // the window (an entry editor, the properties), which ends as cancelled.
    m_tray->RemoveKeywordItems();
    if (control->currentWidget() == pgAdd)
        pgAdd->btnNCancelClick();
    pgAdd->Capture().IEEvents().Disconnect();
    RejectModalDialogs();
}

// ---- The pages --------------------------------------------------------------------------------

void TQuillabyMain::ListenToPages()
{
    connect(m_listPage, &EntryListPage::HintShown, this,
            [this](const QString& text) { m_statusBar->SetText(MainStatusBar::Hint, text); });
    connect(m_listPage, &EntryListPage::PositionShown, this,
            [this](const QString& text) { m_statusBar->SetText(MainStatusBar::Position, text); });
    m_listPage->SetTooltipsPaused([this] { return m_entries->EditGuard(); });
    connect(m_passwordPage, &PasswordPage::OkClicked, this, &TQuillabyMain::btnOkAClick);
    connect(m_passwordPage, &PasswordPage::CancelClicked, this, &TQuillabyMain::btnCancelAClick);
    connect(m_firstPasswordPage, &FirstPasswordPage::ApplyClicked, this, &TQuillabyMain::btnApplyClick);
}

void TQuillabyMain::btnPLockClick()
{
    m_session.btnPLockClick(m_passwordPage->Typed());
}

void TQuillabyMain::btnOkAClick()
{
    m_session.btnOkAClick(m_passwordPage->Typed());
}

void TQuillabyMain::FocusPassword(bool onlyWhenShown)
{
    if (!onlyWhenShown || isVisible())
        m_passwordPage->FocusPassword();
}

void TQuillabyMain::FocusShownPasswordPage()
{
    // Whenever the password page comes into view the password box has the keyboard, never a
    // button clicked before the window went away (Enter would click it again).
    if (m_passwordPage->isVisibleTo(this))
        m_passwordPage->FocusPassword();
}

void TQuillabyMain::ShowFirstPasswordPage(const QString& path)
{
    m_session.ShowPage(pgFirstPassword);
    m_firstPasswordPage->Start(path);
}

void TQuillabyMain::btnApplyClick()
{
    const QString problem =
        CheckNewPassword(m_firstPasswordPage->NewPassword(), m_firstPasswordPage->Repeated());
    if (!problem.isEmpty()) {
        ShowInfo(QString(), problem, QString());
        m_firstPasswordPage->StartAgain();
        return;
    }
    const QString password = m_firstPasswordPage->NewPassword();
    m_firstPasswordPage->ClearPasswords();
    m_session.StartFileWithPassword(m_firstPasswordPage->DataPath(), password);
}

// ---- Lists ----------------------------------------------------------------------------------

void TQuillabyMain::LoadLists()
{
    m_listPage->LoadLists();
}

int TQuillabyMain::SelectedId() const
{
    return m_listPage->SelectedId();
}

bool TQuillabyMain::SelectEntryRow(int id)
{
    return m_listPage->SelectEntryRow(id);
}

QStringList TQuillabyMain::KeywordRows() const
{
    return m_listPage->KeywordRows();
}

// ---- Start-up and closing ---------------------------------------------------------------------

void TQuillabyMain::showEvent(QShowEvent* event)
{
    m_closing = false;
    QMainWindow::showEvent(event);
    // A window that comes back from its re-creation was never away: no start-up step, which would
    // lock the list again while the first start is not over.
    if (!m_recreating)
        FormShow();
    FocusShownPasswordPage();
}

void TQuillabyMain::FormShow()
{
    QMetaObject::invokeMethod(this, &TQuillabyMain::WMAfterShow, Qt::QueuedConnection);
}

void TQuillabyMain::WMAfterShow()
{
    m_startUp->WMAfterShow();
}

void TQuillabyMain::WMCloseRequest()
{
    m_closeMode = 0;
    close();
}

void TQuillabyMain::WMActivateInstance()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->showNormal();
        modal->raise();
        return;
    }
    show();
    ForceForegroundWindow(this, true);
}

bool TQuillabyMain::AddWizardShown() const
{
    return control->currentWidget() == pgAdd;
}

void TQuillabyMain::WMQueryEndSession()
{
    m_closeMode = 0;
    m_endingSession = true;
    close();
}

void TQuillabyMain::OpenFileOnStart(const QString& path)
{
    m_startUp->SetFileToOpen(path);
}

bool TQuillabyMain::FormCloseQuery()
{
    if (m_closeMode == 999) {
        if (!m_session.Locked())
            btnPLockClick();
        HideToTray();
        return false;
    }
    m_closeMode = 0;
    return true;
}

void TQuillabyMain::closeEvent(QCloseEvent* event)
{
    // A command still waiting in its nested event loop is let finish (its dialog cancelled, a
    // log-on waiting for its page let run); an end asked for meanwhile comes after it.
    if (m_session.Busy()) {
        if (m_closeMode != 999) {
            m_closeWhenIdle = true;
            RejectModalDialogs();
        }
        event->ignore();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    m_closing = true;
    FormClose();
    event->accept();
    // With the tray in use, hidden windows do not end the program; this close does.
    if (!QApplication::quitOnLastWindowClosed())
        QCoreApplication::quit();
}

// ---- Commands ---------------------------------------------------------------------------------

void TQuillabyMain::FormClose()
{
    m_startUp->SaveAtClose(m_endingSession);
    // A browser window the capture wizard still watches is the user's own after the program.
    pgAdd->Capture().IEEvents().Disconnect();
    m_tray->Close();
}

void TQuillabyMain::WMEditRequest()
{
    RunCommand(QStringLiteral("btnPEdit"));
}

void TQuillabyMain::LockCommand()
{
    btnPLockClick();
}

bool TQuillabyMain::RunCommand(const QString& name)
{
    return m_commands->Run(name);
}

void TQuillabyMain::btnPAddBClick()
{
    if (!m_session.Store().FileOpen || m_session.Locked())
        return;
    FlushKeyMessages();
    control->setCurrentWidget(pgAdd);
    pgAdd->StartAdd();
}

void TQuillabyMain::btnExitClick()
{
    m_closeMode = 0;
    close();
}

// ---- Keys -------------------------------------------------------------------------------------

bool TQuillabyMain::FormShortCut(QKeyEvent* event)
{
    bool handled = false;
    const QStringList commands =
        CommandTable::ShortcutCommands(main->ActivePage(), event->modifiers(), event->key(), handled);
    for (const QString& name : commands)
        RunCommand(name);
    return handled;
}

bool TQuillabyMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only the key's first delivery, inside this window, and not while a dialog is up.
        QWidget* focused = focusWidget();
        if (widget && widget->window() == this && widget == (focused ? focused : this) &&
            QApplication::activeModalWidget() == nullptr) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && control->currentIndex() == 1) {
                // Left as by its Cancel: the browser window stops being watched, and the window
                // leaves the stay-on-top state the done page gave it.
                pgAdd->btnNCancelClick();
                return true;
            }
            if (FormShortCut(key))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Stay on top, close and minimise --------------------------------------------------------

bool TQuillabyMain::ToggleStayOnTop()
{
    m_stayOnTop = !m_stayOnTop;
    const QScopedValueRollback<bool> ignoreHide(m_ignoreHide, true);
    const QScopedValueRollback<bool> recreating(m_recreating, true);
    return SetWindowTopmost(this, m_stayOnTop);
}

void TQuillabyMain::btnFStayOnTopClick()
{
    ToggleStayOnTop();
    QAction* action = m_commands->Action(QStringLiteral("btnFStayOnTop"));
    action->setChecked(m_stayOnTop);
    const QString caption = m_stayOnTop ? QStringLiteral("At Top") : QStringLiteral("Stay at Top");
    action->setText(caption);
    action->setIconText(caption);
}

void TQuillabyMain::btnHideClick()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    HideToTray();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void TQuillabyMain::mainCloseButtonClick()
{
    // The same road as the window's own close box: to the tray (locked) while the close-to-tray
    // rule is in force, otherwise the end of the program.
    close();
}

void TQuillabyMain::mainMinButtonClick()
{
    HideToTray();
}

bool TQuillabyMain::WMGetSysCommand()
{
    m_session.SetFirstShow(false);
    if (!MinimizeNoticeWanted(UserRegistry()))
        return true;
    const QScopedValueRollback<bool> noticeUp(m_ignoreHide, true);
    return ShowMinimizeNotice();
}

void TQuillabyMain::FormHide()
{
    // Back already (a quick return from the tray): nothing is being minimised any more.
    if (isVisible())
        return;
    WMGetSysCommand();
}

void TQuillabyMain::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    // The window system's own hiding comes with minimising, which changeEvent handles.
    if (event->spontaneous() || m_closing || m_ignoreHide)
        return;
    QMetaObject::invokeMethod(this, &TQuillabyMain::FormHide, Qt::QueuedConnection);
}

void TQuillabyMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if ((event->type() == QEvent::ActivationChange && isActiveWindow()) ||
        (event->type() == QEvent::WindowStateChange && !isMinimized()))
        FocusShownPasswordPage();
    if (event->type() != QEvent::WindowStateChange || m_closing || m_ignoreHide)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if (!isMinimized() || change->oldState().testFlag(Qt::WindowMinimized))
        return;
    // A minimise that the notice drops does not happen.
    if (!WMGetSysCommand())
        setWindowState(windowState() & ~Qt::WindowMinimized);
}
