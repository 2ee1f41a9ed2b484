#include "main/TQuillabyMain.h"

#include "app/CommandRules.h"
#include "cipher/DECCipher.h"
#include "cipher/DECHash.h"
#include "cipher/DECRegistry.h"
#include "logon/BrowserAccess.h"
#include "main/AddWizardPage.h"
#include "main/EntryTableModel.h"
#include "main/FileNewRules.h"
#include "main/MainRibbon.h"
#include "main/ShortcutTable.h"
#include "main/TcsFileNew.h"
#include "main/TcsMainStyle.h"
#include "main/TcsNewMasterPass.h"
#include "main/TcsPasswordGenerate.h"
#include "main/TcsRename.h"
#include "main/TtcsMinimize.h"
#include "main/editor/TcsEditDetail.h"
#include "main/tray/TrayMenu.h"
#include "platform/GlobalHotKeys.h"
#include "platform/IniFile.h"
#include "platform/SingleInstance.h"
#include "platform/UserRegistry.h"
#include "platform/WindowHelpers.h"
#include "store/FormPlacement.h"
#include "store/StoreError.h"
#include "toolkit/AboutBox.h"
#include "toolkit/DialogService.h"
#include "toolkit/HelpLauncher.h"
#include "toolkit/TvaButton.h"
#include "toolkit/TxwbCoreHelpUpdate.h"
#include "tools/screenshot/TcsToolsScreenShot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTableWidget>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

const QString kMakerSite = QStringLiteral("https://www.morvenne.com");

// The ids of the two global hot keys: the one that brings the window back and the one that also
// starts a new entry.
constexpr int kHotKeyId = 1;
constexpr int kHotKeyAddId = 3;

QLabel* makeLabel(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

TvaButton* makeButton(const QString& caption, const QString& hint, QWidget* parent, const char* name)
{
    return TvaButton::Make(parent, QLatin1String(name), caption, hint);
}

QLineEdit* makePasswordBox(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

TQuillabyMain::TQuillabyMain(QWidget* parent) : QMainWindow(parent)
{
    TemplatePath = QCoreApplication::applicationDirPath() + QStringLiteral("/default.qvd");
    ChooseFileToOpen = [this] {
        return QFileDialog::getOpenFileName(this, QString(),
                                            QFileInfo(m_session.Store().DataFile()).absolutePath(),
                                            QStringLiteral("Quillaby Files (*.qvkx)"));
    };
    ChooseFileToSave = [this] {
        QFileDialog dialog(this, QString(), QFileInfo(m_session.Store().DataFile()).absolutePath(),
                           QStringLiteral("Quillaby Files (*.qvkx)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("qvkx"));
        // The replace question is asked by Save As itself, once.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    StartProgram = StartThroughDesktop;
    RenameDialog = [this](QString& name, QString& keywords, const QStringList& keywordList) {
        return ShowRenameDialog(name, keywords, this, keywordList);
    };
    EditEntryDialog = [this](caBlock& entry, const QStringList& keywords, bool mode) {
        return EditEntry(m_session.Store(), entry, keywords, mode, this);
    };
    FileNewDialog = [](int& mode, QString& path, QString& password, bool& forceDemo) {
        return ShowFileNewDialog(mode, path, password, forceDemo);
    };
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
    pgAdd = new AddWizardPage(m_session.Store(), m_session.Lists(), control);
    control->addWidget(pgMain);
    control->addWidget(pgAdd);
    connect(pgAdd, &AddWizardPage::finished, this, [this] {
        control->setCurrentIndex(0);
        LoadLists();
        // The window goes back to the top-most state it had before the done page, and only
        // when the done page changed it.
        if (m_topmostForWizard) {
            m_topmostForWizard = false;
            if (!SavedStayOnTop) {
                StayOnTop = true;
                ToggleStayOnTop();
            }
        }
    });
    connect(pgAdd, &AddWizardPage::doneShown, this, [this] {
        // It may come while the browser holds the user's log-on: re-creating the window waits
        // until the capture is over.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_topmostForWizard || control->currentWidget() != pgAdd)
                    return;
                m_topmostForWizard = true;
                SavedStayOnTop = StayOnTop;
                StayOnTop = false;
                ToggleStayOnTop();
            },
            Qt::QueuedConnection);
    });
    connect(pgAdd, &AddWizardPage::editRequested, this, [this](int id) {
        if (id >= 0 && SelectEntryRow(id))
            btnPEditClick();
    });
    connect(pgAdd, &AddWizardPage::entryAdded, this, [this] {
        // It may come while the browser holds the user's log-on: reload once the capture is over.
        QMetaObject::invokeMethod(
            this, [this] { LoadLists(); }, Qt::QueuedConnection);
    });
    setCentralWidget(control);

    main = new MainRibbon(pgMain);
    nb = new QStackedWidget(pgMain);
    nb->setObjectName(QStringLiteral("nb"));
    for (const char* name : {"tsA", "tsB", "tsC"}) {
        auto* page = new QWidget(nb);
        page->setObjectName(QLatin1String(name));
        nb->addWidget(page);
    }
    BuildListPage(nb->widget(0));
    BuildPasswordPage(nb->widget(1));
    BuildFirstPasswordPage(nb->widget(2));
    connect(nb, &QStackedWidget::currentChanged, this, &TQuillabyMain::FocusShownPasswordPage);
    auto* layout = new QVBoxLayout(pgMain);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(main);
    layout->addWidget(nb, 1);
    BuildStatusBar();
    BuildTray();

    const QColor formColor = GetFormColor();
    for (QWidget* widget : {static_cast<QWidget*>(this), pgMain}) {
        widget->setAutoFillBackground(true);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, formColor);
        widget->setPalette(palette);
    }

    connect(main, &MainRibbon::commandTriggered, this, [this](const QString& name) { RunCommand(name); });
    qApp->installEventFilter(this);

    ListenToSession();
    m_session.ShowPage(pgList);
    m_session.SetPendingAction(paNone);
    m_session.SetStartMinimized(false);
    m_session.SetFirstShow(true);
    CloseMode = 999;
    m_session.UpdateCaption();
    QApplication::setApplicationDisplayName(QStringLiteral("Quillaby"));

    m_session.Settings().PortableIniPath = GetPortableIniPath();
    m_session.SetLocked(true);
    SetLockIndicator(true);
    for (const QString& notice : m_session.Settings().ReadWriteINI(true))
        ShowInfo(QString(), HtmlText(notice), QString());
    m_session.Store().SetDataFile(m_session.Settings().DataFile);
    m_session.Store().SetKeyPhrase(m_session.Settings().KeyPhrase);
    m_session.SetStartMinimized(m_session.Settings().StartMinimized);
    ApplyButtonStates();
    SetHotKeys(new GlobalHotKeys(this));
    RegisterHotKeys(true);
}

void TQuillabyMain::BuildListPage(QWidget* page)
{
    auto* pnlSearch = new QWidget(page);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    pnlSearch->setAutoFillBackground(true);
    QPalette searchPalette = pnlSearch->palette();
    searchPalette.setColor(QPalette::Window, GetFormColor());
    pnlSearch->setPalette(searchPalette);
    auto* lblSearch = makeLabel(QStringLiteral("Search:"), pnlSearch, "lblSearch");
    lblSearch->setStyleSheet(QStringLiteral("color: %1;")
                                 .arg(TcsMainStyle::Instance()
                                          ? TcsMainStyle::Instance()->GetTextColor().name()
                                          : QStringLiteral("#ffffff")));
    edtSearch = new QComboBox(pnlSearch);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setEditable(true);
    edtSearch->setInsertPolicy(QComboBox::NoInsert);
    // The combo box takes the user's keys itself and hands them to its line edit directly, past
    // any event filter there: the edits are taken from the line edit's signal, and the other keys
    // from the combo box (eventFilter).
    connect(edtSearch->lineEdit(), &QLineEdit::textEdited, this, &TQuillabyMain::edtSearchKeyUp);
    cbShowDeleted = new QCheckBox(QStringLiteral("Show Deleted"), pnlSearch);
    cbShowDeleted->setObjectName(QStringLiteral("cbShowDeleted"));
    cbShowDeleted->hide();
    connect(cbShowDeleted, &QCheckBox::clicked, this, &TQuillabyMain::cbShowDeletedClick);
    auto* searchLayout = new QHBoxLayout(pnlSearch);
    searchLayout->addWidget(lblSearch);
    searchLayout->addWidget(edtSearch, 1);
    searchLayout->addWidget(cbShowDeleted);

    grKeywords = new QTableWidget(0, 1, page);
    grKeywords->setObjectName(QStringLiteral("grKeywords"));
    grKeywords->setHorizontalHeaderLabels({QStringLiteral("Keywords (0)")});
    grKeywords->horizontalHeader()->setStretchLastSection(true);
    grKeywords->verticalHeader()->hide();
    grKeywords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grKeywords->setSelectionBehavior(QAbstractItemView::SelectRows);
    grKeywords->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(grKeywords, &QTableWidget::cellClicked, this, &TQuillabyMain::grKeywordsCellClick);
    connect(grKeywords->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this] { grKeywordsCellClick(-1, 0); });

    passgrid = new QTableView(page);
    passgrid->setObjectName(QStringLiteral("passgrid"));
    passgridModel = new EntryTableModel(passgrid);
    passgrid->setModel(passgridModel);
    passgrid->setColumnHidden(EntryTableModel::passgrid_Tag, true);
    passgrid->setColumnHidden(EntryTableModel::hintCache, true);
    passgrid->horizontalHeader()->setStretchLastSection(true);
    // A click on the "Links" header turns the column's direction; the list is kept sorted that way.
    passgrid->horizontalHeader()->setSectionsClickable(true);
    passgrid->horizontalHeader()->setSortIndicatorShown(true);
    passgrid->horizontalHeader()->setSortIndicator(EntryTableModel::gridlink, Qt::AscendingOrder);
    connect(passgrid->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            &TQuillabyMain::gridlinkSortChanged);
    passgrid->verticalHeader()->hide();
    passgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    passgrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    passgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    passgrid->setMouseTracking(true);
    passgrid->viewport()->setMouseTracking(true);
    passgrid->installEventFilter(this);
    passgrid->viewport()->installEventFilter(this);
    // The grid's menu: each item runs its command as the ribbon would, and is refused the same way.
    pmCat = new QMenu(passgrid);
    pmCat->setObjectName(QStringLiteral("pmCat"));
    const std::pair<const char*, const char*> items[] = {{"Add...", "btnPAddA"},
                                                         {"Add using IE", "btnPAddB"},
                                                         {"Edit", "btnPEdit"},
                                                         {"Rename", "mnuPmRename"},
                                                         {"Delete", "btnPDel"},
                                                         {"Logon", "btnPLogon"},
                                                         {"Logon and Submit", "btnPLogonSubmit"},
                                                         {"Take a Screenshot", "btnScreenshot"},
                                                         {"Explore Folder", "btnEExp"},
                                                         {"Shell to Command-Prompt", "btnECmd"}};
    const char* itemNames[] = {"mnuPmAdd",   "mnuPmAddIE",  "mnuPmEdit",   "mnuPmRename",   "mnuPmRemove",
                               "mnuPmLogon", "mnuPmLogonS", "mnuPmScreen", "mnuPmExplore1", "mnuPmShell"};
    for (std::size_t i = 0; i < std::size(items); ++i) {
        QAction* action = pmCat->addAction(QString::fromLatin1(items[i].first));
        action->setObjectName(QLatin1String(itemNames[i]));
        const QString command = QString::fromLatin1(items[i].second);
        action->setData(command);
        if (command == QLatin1String("mnuPmRename"))
            connect(action, &QAction::triggered, this, &TQuillabyMain::mnuPmRenameClick);
        else
            connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
    }
    // A double click edits the entry, once per double click.
    connect(passgrid, &QTableView::doubleClicked, this, [this] { RunCommand(QStringLiteral("btnPEdit")); });
    passgrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(passgrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        for (QAction* action : pmCat->actions()) {
            const QAbstractButton* button = main->Button(action->data().toString());
            const bool rename = action->data().toString() == QLatin1String("mnuPmRename");
            action->setEnabled(rename ? !m_session.Locked() && m_session.Store().FileOpen
                                      : button && button->isEnabled());
        }
        pmCat->popup(passgrid->viewport()->mapToGlobal(pos));
    });

    auto* splitter = new QSplitter(Qt::Horizontal, page);
    splitter->addWidget(grKeywords);
    splitter->addWidget(passgrid);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({150, 480});
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlSearch);
    layout->addWidget(splitter, 1);
}

void TQuillabyMain::BuildPasswordPage(QWidget* page)
{
    auto* lblPass = makeLabel(QStringLiteral("&Please enter your Password:"), page, "lblPass");
    edtPass = makePasswordBox(page, "edtPass");
    TForm::SetHint(edtPass, QStringLiteral("Enter your Password"));
    lblPass->setBuddy(edtPass);
    edtPass->installEventFilter(this);
    btnOkA = makeButton(QStringLiteral("OK"), QStringLiteral("Accept Password and close this dialog box"),
                        page, "btnOkA");
    btnCancelA = makeButton(QStringLiteral("Cancel"), QStringLiteral("Cancel"), page, "btnCancelA");
    lblInfo = makeLabel(QString(), page, "lblInfo");
    connect(btnOkA, &QAbstractButton::clicked, this, &TQuillabyMain::btnOkAClick);
    connect(btnCancelA, &QAbstractButton::clicked, this, &TQuillabyMain::btnCancelAClick);
    for (QLabel* label : {lblPass, lblInfo})
        label->setStyleSheet(QStringLiteral("color: white;"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOkA);
    buttons->addWidget(btnCancelA);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(lblPass);
    layout->addWidget(edtPass);
    layout->addLayout(buttons);
    layout->addWidget(lblInfo);
    layout->addStretch();
    layout->setContentsMargins(120, 20, 120, 20);
}

void TQuillabyMain::BuildFirstPasswordPage(QWidget* page)
{
    edtNew = makePasswordBox(page, "edtNew");
    edtNew2 = makePasswordBox(page, "edtNew2");
    edtData = new QLineEdit(page);
    edtData->setObjectName(QStringLiteral("edtData"));
    edtData->setReadOnly(true);
    btnApply = makeButton(QStringLiteral("Start using Quillaby"),
                          QStringLiteral("Accept Changes and Close this Dialog Box"), page, "btnApply");
    btnApply->SetDefault(true);
    btnApply->resize(160, 27);
    connect(btnApply, &QAbstractButton::clicked, this, &TQuillabyMain::btnApplyClick);

    auto* layout = new QVBoxLayout(page);
    const auto text = [&](const QString& caption) {
        QLabel* label = makeLabel(caption, page);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: white;"));
        layout->addWidget(label);
    };
    text(QStringLiteral("Please enter your initial password:"));
    text(QStringLiteral("New password"));
    layout->addWidget(edtNew);
    text(QStringLiteral("Repeat new password"));
    layout->addWidget(edtNew2);
    text(QStringLiteral("(4 Characters Minimum, 16 characters maximum)"));
    text(QStringLiteral("Data File Location:"));
    layout->addWidget(edtData);
    text(QStringLiteral("Disclaimer:"));
    text(QStringLiteral(
        "Make sure you use a password which you will not forget. The vendor cannot recover a lost "
        "password. This product uses high security to encrypt your data file."));
    layout->addWidget(btnApply, 0, Qt::AlignRight);
    layout->setContentsMargins(60, 10, 60, 10);
}

void TQuillabyMain::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("stsbr"));
    const int widths[] = {250, 100, 50, 50, 50, 50, 0};
    for (int i = 0; i < 7; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("stsbrPanel%1").arg(i));
        if (widths[i] > 0) {
            panel->setFixedWidth(widths[i]);
            bar->addWidget(panel);
        } else {
            bar->addWidget(panel, 1);
        }
        stsbr << panel;
    }
    stsbr[2]->setText(QStringLiteral("CAPS"));
    stsbr[3]->setText(QStringLiteral("NUM"));
    stsbr[4]->setText(QStringLiteral("SCRL"));
    m_clock = new QTimer(this);
    connect(m_clock, &QTimer::timeout, this,
            [this] { stsbr[1]->setText(QTime::currentTime().toString(QStringLiteral("h:mm AP"))); });
    m_clock->start(1000);
    stsbr[1]->setText(QTime::currentTime().toString(QStringLiteral("h:mm AP")));
}

void TQuillabyMain::BuildTray()
{
    pmTools = new QMenu(this);
    pmTools->setObjectName(QStringLiteral("pmTools"));
    mnuTrayLock = pmTools->addAction(QStringLiteral("Lock"));
    mnuTrayLock->setObjectName(QStringLiteral("mnuTrayLock"));
    // Shown by the first lock command.
    mnuTrayLock->setVisible(false);
    mnuTrayOpen = pmTools->addAction(QStringLiteral("Open"));
    mnuTrayOpen->setObjectName(QStringLiteral("mnuTrayOpen"));
    mnuTrayExit = pmTools->addAction(QStringLiteral("Exit"));
    mnuTrayExit->setObjectName(QStringLiteral("mnuTrayExit"));
    connect(mnuTrayLock, &QAction::triggered, this, &TQuillabyMain::mnuTrayLockClick);
    connect(mnuTrayOpen, &QAction::triggered, this, &TQuillabyMain::mnuTrayOpenClick);
    connect(mnuTrayExit, &QAction::triggered, this, &TQuillabyMain::btnExitClick);
    connect(pmTools, &QMenu::aboutToShow, this, &TQuillabyMain::pmToolsPopup);
    m_trayMenu = new TrayMenu(pmTools, 3);
    connect(m_trayMenu, &TrayMenu::logonRequested, this, &TQuillabyMain::LogonFromTray);

    tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
    tray->setObjectName(QStringLiteral("tray"));
    tray->setToolTip(QStringLiteral("Quillaby"));
    tray->setContextMenu(pmTools);
    connect(tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            trayDblClick();
    });
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray->show();
        // The window hidden in the tray is no reason to end the program when a dialog closes.
        QApplication::setQuitOnLastWindowClosed(false);
    }
}

// ---- What the session tells the window ---------------------------------------------------------

void TQuillabyMain::ListenToSession()
{
    connect(&m_session, &Session::CaptionChanged, this, &TQuillabyMain::SetCaptions);
    connect(&m_session, &Session::ReadOnlyNoticeChanged, this, &TQuillabyMain::SetReadOnlyPanel);
    connect(&m_session, &Session::PageChanged, this, &TQuillabyMain::ShowPage);
    connect(&m_session, &Session::ListsCleared, this, &TQuillabyMain::ClearGrids);
    connect(&m_session, &Session::CommandsEnabled, this, &TQuillabyMain::SetButtonsEnabled);
    connect(&m_session, &Session::LockIndicatorChanged, this, &TQuillabyMain::SetLockIndicator);
    connect(&m_session, &Session::TrayOpenAndLockShown, this, &TQuillabyMain::ShowTrayOpenAndLock);
    connect(&m_session, &Session::PasswordCleared, edtPass, &QLineEdit::clear);
    connect(&m_session, &Session::InfoChanged, lblInfo, &QLabel::setText);
    connect(&m_session, &Session::PasswordFocusRequested, this, &TQuillabyMain::FocusPassword);
    connect(&m_session, &Session::HideToTrayRequested, this, &TQuillabyMain::HideToTray);
    connect(&m_session, &Session::LockedDown, this, &TQuillabyMain::OnLocked);
    connect(&m_session, &Session::RowsChanged, this, &TQuillabyMain::ShowEntryRows);
    connect(&m_session, &Session::KeywordRowsChanged, this, &TQuillabyMain::ShowKeywordRows);
    connect(&m_session, &Session::NoticeRaised, this, [](const Notice& notice) { ShowNotice(notice); });
    connect(&m_session, &Session::BusyChanged, this, [this](bool busy) {
        if (!busy && m_closeWhenIdle) {
            m_closeWhenIdle = false;
            QMetaObject::invokeMethod(this, &TQuillabyMain::btnExitClick, Qt::QueuedConnection);
        }
    });
    // The lists the session reads on its own (after an accepted password) use the filters as the
    // window shows them.
    connect(edtSearch, &QComboBox::currentTextChanged, &m_session, &Session::SetSearchText);
    connect(cbShowDeleted, &QCheckBox::toggled, &m_session, &Session::SetShowDeleted);
    connect(&BrowserAccess::Instance(), &BrowserAccess::NoticeRaised, this,
            [](const QString& text) { ShowInfo(QString(), text, QString()); });
    // The report, export and import tools are not part of this build; their commands stay
    // disabled, so no password request for them can be pending (Session::PendingToolAccepted).
}

void TQuillabyMain::SetReadOnlyPanel(const QString& text)
{
    stsbr[6]->setText(text);
}

void TQuillabyMain::SetCaptions(const QString& caption)
{
    setWindowTitle(caption);
    if (main)
        main->setWindowTitle(caption);
}

void TQuillabyMain::ClearGrids()
{
    grKeywords->setRowCount(0);
    passgridModel->Clear();
}

void TQuillabyMain::SetButtonsEnabled(const QStringList& buttonNames, bool enabled)
{
    for (const QString& name : buttonNames)
        m_buttonStates[name] = enabled;
    ApplyButtonStates();
}

void TQuillabyMain::ApplyButtonStates()
{
    for (const QString& name : main->ButtonNames()) {
        QAbstractButton* button = main->Button(name);
        button->setEnabled(CommandRules::AvailableCommands().contains(name) &&
                           m_buttonStates.value(name, true));
    }
}

void TQuillabyMain::ShowPage(int page)
{
    nb->setCurrentIndex(page);
}

void TQuillabyMain::SetLockIndicator(bool locked)
{
    main->SetLockIndicator(locked);
    const QString caption = locked ? QStringLiteral("Locked") : QStringLiteral("Unlocked");
    mnuTrayLock->setText(caption);
    mnuTrayLock->setToolTip(caption + QStringLiteral("\r\n\r\nShortcut: Ctrl+U"));
}

void TQuillabyMain::ShowTrayOpenAndLock()
{
    mnuTrayOpen->setVisible(true);
    mnuTrayLock->setVisible(true);
}

void TQuillabyMain::FocusPassword(bool onlyWhenShown)
{
    if (!onlyWhenShown || isVisible())
        edtPass->setFocus();
}

void TQuillabyMain::btnPLockClick()
{
    m_session.btnPLockClick(edtPass->text());
}

void TQuillabyMain::btnOkAClick()
{
    m_session.btnOkAClick(edtPass->text());
}

void TQuillabyMain::HideToTray()
{
    if (TrayInUse()) {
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
    m_trayMenu->RemoveKeywordItems();
    if (control->currentWidget() == pgAdd)
        pgAdd->btnNCancelClick();
    pgAdd->Capture().IEEvents().Disconnect();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog != nullptr && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    }
}

// ---- Lists ----------------------------------------------------------------------------------

void TQuillabyMain::LoadLists()
{
    m_session.SetSearchText(edtSearch->currentText());
    m_session.SetShowDeleted(cbShowDeleted->isChecked());
    m_session.LoadLists();
}

void TQuillabyMain::ShowEntryRows()
{
    passgridModel->SetRows(m_session.Lists().Rows());
    passgridModel->SetHeaderCaption(m_session.FilterCaption());
}

void TQuillabyMain::ShowKeywordRows()
{
    const QStringList& rows = m_session.Lists().KeywordRows();
    grKeywords->setUpdatesEnabled(false);
    grKeywords->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        grKeywords->setItem(i, 0, new QTableWidgetItem(rows.at(i)));
    grKeywords->setHorizontalHeaderLabels({m_session.KeywordsCaption()});
    grKeywords->setUpdatesEnabled(true);
}

void TQuillabyMain::edtSearchKeyUp()
{
    m_session.Search(edtSearch->currentText());
}

void TQuillabyMain::grKeywordsCellClick(int row, int)
{
    if (row >= 0) {
        const QString text = grKeywords->item(row, 0) ? grKeywords->item(row, 0)->text() : QString();
        m_session.SetKeywordFilter(text == EntryLists::AllSites() ? QString() : text);
        m_session.Search(edtSearch->currentText());
        return;
    }
    ShowEntryRows();
}

void TQuillabyMain::gridlinkSortChanged(int column, Qt::SortOrder order)
{
    if (column != EntryTableModel::gridlink)
        return;
    const int selected = SelectedId();
    m_session.SortEntries(order == Qt::AscendingOrder);
    if (selected != 0)
        SelectEntryRow(selected);
}

void TQuillabyMain::cbShowDeletedClick()
{
    const int selected = SelectedId();
    LoadLists();
    const QString id = QString::number(selected);
    for (int row = 0; row < m_session.Lists().Rows().size(); ++row) {
        if (m_session.Lists().Rows().at(row).id == id)
            passgrid->selectRow(row);
    }
}

int TQuillabyMain::SelectedId() const
{
    const QModelIndex current = passgrid->currentIndex();
    if (!current.isValid() || !passgrid->selectionModel()->isRowSelected(current.row(), {}))
        return 0;
    return passgridModel->Rows().value(current.row()).id.toInt();
}

void TQuillabyMain::ShowSelectItemHint()
{
    stsbr[0]->setText(QStringLiteral("Please select an item"));
}

void TQuillabyMain::GetUnicKeywordsList(QStringList& list) const
{
    list.clear();
    for (int row = 0; row < grKeywords->rowCount(); ++row)
        list << (grKeywords->item(row, 0) ? grKeywords->item(row, 0)->text() : QString());
}

// ---- Start-up and closing ---------------------------------------------------------------------

QString TQuillabyMain::DefaultDataFile() const
{
    return GetProductDocumentsDir() + QStringLiteral("qvk-data.qvkx");
}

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

void TQuillabyMain::FocusShownPasswordPage()
{
    // Whenever the password page comes into view the password box has the keyboard, never a
    // button clicked before the window went away (Enter would click it again).
    if (edtPass->isVisibleTo(this))
        edtPass->setFocus();
}

void TQuillabyMain::FormShow()
{
    QMetaObject::invokeMethod(this, &TQuillabyMain::WMAfterShow, Qt::QueuedConnection);
}

bool TQuillabyMain::CreateFromTemplate()
{
    const QString notice = CopyDataFileTemplate(TemplatePath, DefaultDataFile());
    if (notice.isEmpty())
        return true;
    ShowInfo(QString(), notice, QString());
    return false;
}

void TQuillabyMain::WMAfterShow()
{
    try {
        if (!QFileInfo::exists(m_session.Store().DataFile()))
            m_session.Store().SetDataFile(QString());
        if (!m_session.Store().DataFile().trimmed().isEmpty()) {
            LoadLists();
            if (m_session.FirstShow() && !m_session.Store().MasterPassword.isEmpty()) {
                m_session.SetLocked(true);
                btnPLockClick();
                return;
            }
            if (m_session.FirstShow()) {
                // A file without a master password has nothing to lock behind: its list is open.
                if (m_session.Store().MasterPassword.isEmpty())
                    m_session.UnlockWithoutPassword();
                if (m_session.StartMinimized())
                    HideToTray();
                m_session.SetFirstShow(false);
            }
            m_session.UpdateCaption();
            return;
        }
        if (!m_session.FirstShow()) {
            m_session.UpdateCaption();
            return;
        }
        const QString defaultFile = DefaultDataFile();
        if (QFileInfo::exists(defaultFile)) {
            m_session.Store().SetDataFile(defaultFile);
            LoadLists();
            if (!m_session.Store().MasterPassword.isEmpty()) {
                m_session.SetLocked(true);
                btnPLockClick();
            } else {
                m_session.UnlockWithoutPassword();
            }
            m_session.SetFirstShow(false);
            m_session.UpdateCaption();
            return;
        }
        if (!CreateFromTemplate())
            return;
        m_session.Store().SetDataFile(defaultFile);
        edtData->setText(defaultFile);
        m_session.SetLocked(true);
        btnPLockClick();
        m_session.ShowPage(pgFirstPassword);
        edtNew->setFocus();
    } catch (const StoreError& error) {
        ShowInfo(QString(), HtmlText(error.message()), QString());
    }
}

void TQuillabyMain::btnApplyClick()
{
    const QString problem = CheckNewPassword(edtNew->text(), edtNew2->text());
    if (!problem.isEmpty()) {
        ShowInfo(QString(), problem, QString());
        edtNew->setFocus();
        return;
    }
    const QString password = edtNew->text();
    edtNew->clear();
    edtNew2->clear();
    m_session.StartFileWithPassword(edtData->text(), password);
}

void TQuillabyMain::WMCloseRequest()
{
    CloseMode = 0;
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

void TQuillabyMain::WMQueryEndSession()
{
    CloseMode = 0;
    m_endingSession = true;
    close();
}

void TQuillabyMain::ListenForSecondInstance(SingleInstance* single)
{
    connect(single, &SingleInstance::activationRequested, this, [this] {
        QMetaObject::invokeMethod(this, &TQuillabyMain::WMActivateInstance, Qt::QueuedConnection);
    });
}

bool TQuillabyMain::FormCloseQuery()
{
    if (CloseMode == 999) {
        if (!m_session.Locked())
            btnPLockClick();
        HideToTray();
        return false;
    }
    CloseMode = 0;
    return true;
}

void TQuillabyMain::closeEvent(QCloseEvent* event)
{
    // A log-on still waiting for its page is let finish; an end asked for meanwhile comes after it.
    if (m_session.Busy()) {
        if (CloseMode != 999)
            m_closeWhenIdle = true;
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

void TQuillabyMain::FormClose()
{
    // Each step on its own, so that one failing does not stop the others.
    try {
        m_session.SaveLists();
    } catch (const StoreError&) {
    }
    m_session.Settings().DataFile = m_session.Store().DataFile();
    // The old settings file stays whole when the new one cannot be written; the user hears of it,
    // except at the end of the session, where a message box would hold up the log-out.
    const QStringList notices = m_session.Settings().ReadWriteINI(false);
    if (!m_endingSession) {
        for (const QString& notice : notices)
            ShowInfo(QString(), HtmlText(notice), QString());
    }
    WindowPlacement placement;
    placement.left = x();
    placement.top = y();
    placement.width = width();
    placement.height = height();
    placement.minimized = isMinimized();
    placement.maximized = isMaximized();
    if (const QScreen* screen = this->screen()) {
        placement.screenWidth = screen->geometry().width();
        placement.screenHeight = screen->geometry().height();
    }
    UserRegistry registry;
    FormPlacement(true, placement, objectName(), QStringLiteral("QVK"), registry);
    m_trayMenu->RemoveKeywordItems();
    // A browser window the capture wizard still watches is the user's own after the program.
    pgAdd->Capture().IEEvents().Disconnect();
    tray->hide();
    RegisterHotKeys(false);
}

// ---- Commands ---------------------------------------------------------------------------------

bool TQuillabyMain::RunCommand(const QString& name)
{
    QAbstractButton* button = main->Button(name);
    if (button == nullptr || !button->isEnabled())
        return false;
    // While a log-on waits for its page in a nested event loop no other command runs; Exit waits
    // for it to end.
    if (m_session.Busy() && name != QLatin1String("btnExit"))
        return false;
    static const QHash<QString, void (TQuillabyMain::*)()> commands = {
        {"btnPLock", &TQuillabyMain::btnPLockClick},   {"btnFNew", &TQuillabyMain::btnFNewClick},
        {"btnFNew2", &TQuillabyMain::btnFNewClick},    {"btnFOpen", &TQuillabyMain::btnFOpenClick},
        {"btnFOpen2", &TQuillabyMain::btnFOpenClick},  {"btnFSave", &TQuillabyMain::btnFSaveClick},
        {"btnExit", &TQuillabyMain::btnExitClick},     {"btnHHelp", &TQuillabyMain::btnHHelpClick},
        {"btnHSaver", &TQuillabyMain::btnHSaverClick}, {"btnOptionPass", &TQuillabyMain::btnOptionPassClick},
        {"btnPAddB", &TQuillabyMain::btnPAddBClick},   {"btnPDel", &TQuillabyMain::btnPDelClick},
        {"btnCopy", &TQuillabyMain::btnCopyClick},     {"btnEExp", &TQuillabyMain::btnEExpClick},
        {"btnECmd", &TQuillabyMain::btnECmdClick},     {"btnPEdit", &TQuillabyMain::btnPEditClick},
        {"btnHide", &TQuillabyMain::btnHideClick},     {"btnFStayOnTop", &TQuillabyMain::btnFStayOnTopClick},
    };
    try {
        if (const auto command = commands.value(name)) {
            (this->*command)();
        } else if (name == QLatin1String("btnPLogon") || name == QLatin1String("btnPLogonSubmit")) {
            btnPLogonClick(name == QLatin1String("btnPLogonSubmit"));
        } else if (name == QLatin1String("btnPAddA")) {
            btnPAddAClick(false);
        } else if (name == QLatin1String("btnOGenerate")) {
            ShowPasswordGenerator();
            FlushKeyMessages();
            FlushKeyMessages();
        } else if (name == QLatin1String("btnScreenshot")) {
            btnScreenshotClick();
        } else if (name == QLatin1String("btnHAbout")) {
            ShowAbout();
        } else if (name == QLatin1String("btnHUpdate")) {
            ShowUpdateCheck();
        } else if (name == QLatin1String("btnHMorvenne2")) {
            QDesktopServices::openUrl(QUrl(kMakerSite + QStringLiteral("/?src=QVK")));
        } else if (name == QLatin1String("btnHMorvenne3")) {
            QDesktopServices::openUrl(QUrl(kMakerSite + QStringLiteral("/vbulletin/?src=QVK")));
        } else if (name == QLatin1String("btnHTutorials")) {
            QDesktopServices::openUrl(QUrl(kMakerSite + QStringLiteral("/help/?scr=qb")));
        } else {
            return false;
        }
    } catch (const StoreError& error) {
        ShowInfo(QString(), HtmlText(error.message()), QString());
    }
    return true;
}

void TQuillabyMain::btnPLogonClick(bool submit)
{
    // The log-on fills the entry's password into a page: not while the list is locked.
    if (m_session.Locked())
        return;
    const int id = SelectedId();
    if (id == 0) {
        ShowSelectItemHint();
        return;
    }
    m_session.LogonEntry(id, submit);
}

void TQuillabyMain::btnOptionPassClick()
{
    // The master password is changed only from an unlocked list.
    if (m_session.Locked())
        return;
    FlushKeyMessages();
    FlushKeyMessages();
    ShowPropertiesDialog(m_session.Store().MasterPassword, m_session.Store().AdminM2,
                         m_session.Store().AdminM3, m_session.Store().AdminM4, m_session.Lists().EntryCount(),
                         m_session.Lists().DeletedCount(), m_session.Lists().KeywordCount(),
                         m_session.Store().DataFile());
    m_session.SaveLists();
}

bool TQuillabyMain::SelectEntryRow(int id)
{
    const QVector<EntryRow>& rows = passgridModel->Rows();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).id.toInt() == id) {
            passgrid->selectRow(row);
            return true;
        }
    }
    return false;
}

QList<int> TQuillabyMain::SelectedIdsFromLast() const
{
    QList<int> ids;
    QList<int> positions;
    for (const QModelIndex& index : passgrid->selectionModel()->selectedIndexes()) {
        if (!positions.contains(index.row()))
            positions << index.row();
    }
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    for (int row : positions)
        ids << passgridModel->Rows().value(row).id.toInt();
    return ids;
}

bool TQuillabyMain::ReadEntry(int id, caBlock& entry)
{
    entry.Read = 1;
    entry.NodeIndex = id;
    if (m_session.Store().ReadWriteXMLBlock(entry))
        return true;
    ShowInfo(QString(), QStringLiteral("The selected entry no longer exists; nothing was changed."),
             QString());
    LoadLists();
    return false;
}

bool TQuillabyMain::ReadSelectedEntry(caBlock& entry)
{
    const int id = SelectedId();
    if (id == 0) {
        ShowSelectItemHint();
        return false;
    }
    return ReadEntry(id, entry);
}

void TQuillabyMain::btnPAddAClick(bool fromHotKey)
{
    if (!m_session.Store().FileOpen || m_session.Locked())
        return;
    GetUnicKeywordsList(KeywordList);
    caBlock entry;
    InitBlock(entry);
    entry.Count = 0;
    entry.New = true;
    entry.Deleted = false;
    // A lock that came while the editor was open keeps its result out of the file.
    if (EditEntryDialog(entry, KeywordList, fromHotKey) && !m_session.Locked()) {
        entry.Read = 0;
        entry.New = true;
        entry.Deleted = false;
        m_session.Store().ReadWriteXMLBlock(entry);
        LoadLists();
    }
    ShowEntryRows();
    for (int i = 0; i < 3; ++i)
        FlushKeyMessages();
}

void TQuillabyMain::btnPEditClick()
{
    if (EditGuard || !m_session.Store().FileOpen || m_session.Locked())
        return;
    const int row = passgrid->currentIndex().isValid() ? passgrid->currentIndex().row() : -1;
    caBlock entry;
    InitBlock(entry);
    // Only an entry found by its id is edited; a row whose entry has gone says so.
    if (!ReadSelectedEntry(entry))
        return;
    entry.New = false;
    entry.Deleted = false;
    GetUnicKeywordsList(KeywordList);
    if (EditEntryDialog(entry, KeywordList, true) && !m_session.Locked()) {
        entry.Read = 0;
        entry.New = false;
        entry.Deleted = false;
        if (m_session.Store().ReadWriteXMLBlock(entry) && row >= 0) {
            m_session.Lists().UpdateRow(row, entry);
            passgridModel->UpdateRow(row, m_session.Lists().Rows().at(row));
        }
    }
    EditGuard = true;
    main->Button(QStringLiteral("btnPEdit"))->setDown(false);
    EditGuard = false;
    m_session.Lists().ReadXMLKeywords(true);
    ShowKeywordRows();
}

void TQuillabyMain::btnPDelClick()
{
    if (!m_session.Store().FileOpen || m_session.Locked())
        return;
    const QList<int> ids = SelectedIdsFromLast();
    if (ids.isEmpty()) {
        ShowSelectItemHint();
        return;
    }
    if (AskYesNo(QString(), QStringLiteral("Do you want to Remove link(s)?"), QString()) == 1) {
        for (int id : ids) {
            if (id < 0)
                continue;
            caBlock entry;
            entry.Deleted = true;
            entry.NodeIndex = id;
            m_session.Store().ReadWriteXMLBlock(entry);
        }
    }
    LoadLists();
}

void TQuillabyMain::btnCopyClick()
{
    // Each command that reads or changes entries refuses a locked list itself, whatever state
    // its button was left in.
    if (EditGuard || m_session.Locked())
        return;
    caBlock entry;
    if (!ReadSelectedEntry(entry))
        return;
    entry.name += QStringLiteral("_copy");
    entry.Read = 0;
    entry.New = true;
    entry.Deleted = false;
    m_session.Store().ReadWriteXMLBlock(entry);
    LoadLists();
}

void TQuillabyMain::btnEExpClick()
{
    if (EditGuard || m_session.Locked())
        return;
    const int id = SelectedId();
    ShellRequest request;
    if (id == 0) {
        request.file = m_session.Settings().UseExternalExplorer ? m_session.Settings().ExplorerExe
                                                                : GetMyDocumentsPath();
        StartProgram(request);
        ShowSelectItemHint();
        return;
    }
    caBlock entry;
    if (!ReadEntry(id, entry))
        return;
    const QString folder = EntryFolder(entry);
    request.workingFolder = folder;
    if (m_session.Settings().UseExternalExplorer) {
        request.file = m_session.Settings().ExplorerExe;
        request.arguments = ExplorerArguments(m_session.Settings().ExplorerParams, folder);
    } else {
        // The folder itself goes to the desktop's file manager.
        request.file = folder;
    }
    StartProgram(request);
}

void TQuillabyMain::btnScreenshotClick()
{
    // The selected entry's address; a locked list gives none, and the dialog opens empty.
    QString url;
    if (const int id = m_session.Locked() ? 0 : SelectedId(); id != 0) {
        caBlock entry;
        if (!ReadEntry(id, entry))
            return;
        url = entry.website;
    }
    ShowScreenShot(url, GetOptionsIniPath());
}

void TQuillabyMain::btnECmdClick()
{
    if (EditGuard || m_session.Locked())
        return;
    const int id = SelectedId();
    ShellRequest request;
    request.file = QStringLiteral("x-terminal-emulator");
    request.workingFolder = GetMyDocumentsPath();
    if (id != 0) {
        caBlock entry;
        if (!ReadEntry(id, entry))
            return;
        request.workingFolder = EntryFolder(entry);
    }
    StartProgram(request);
}

void TQuillabyMain::btnPAddBClick()
{
    if (!m_session.Store().FileOpen || m_session.Locked())
        return;
    FlushKeyMessages();
    control->setCurrentWidget(pgAdd);
    pgAdd->StartAdd();
}

void TQuillabyMain::mnuPmRenameClick()
{
    // Renaming changes an entry: refused, as its neighbours are, while the list is locked.
    if (EditGuard || m_session.Locked() || !m_session.Store().FileOpen)
        return;
    caBlock entry;
    if (!ReadSelectedEntry(entry))
        return;
    GetUnicKeywordsList(KeywordList);
    if (RenameDialog(entry.name, entry.keywords, KeywordList)) {
        entry.Read = 0;
        entry.New = false;
        entry.Deleted = false;
        m_session.Store().ReadWriteXMLBlock(entry);
    }
    LoadLists();
}

void TQuillabyMain::btnExitClick()
{
    CloseMode = 0;
    close();
}

void TQuillabyMain::btnHHelpClick()
{
    for (int i = 0; i < 4; ++i)
        FlushKeyMessages();
    ShowHelpTopic(QStringLiteral("quick-start"));
}

void TQuillabyMain::btnHSaverClick()
{
    QProcess::startDetached(QStringLiteral("xdg-screensaver"), {QStringLiteral("activate")});
}

void TQuillabyMain::btnFNewClick()
{
    int mode = 0;
    QString path;
    QString password;
    bool forceDemo = false;
    if (!FileNewDialog(mode, path, password, forceDemo)) {
        m_session.UpdateCaption();
        return;
    }
    // A path that already holds a file is opened with its own password, never re-keyed.
    if (mode == 0 && QFileInfo::exists(path))
        mode = 1;
    if (mode == 0) {
        m_session.CreateFile(path, password);
        return;
    }
    if (mode == 1) {
        m_session.OpenFile(path);
        return;
    }
    const QString defaultFile = DefaultDataFile();
    const bool exists = QFileInfo::exists(defaultFile);
    if (exists && !forceDemo) {
        m_session.OpenFile(defaultFile);
        return;
    }
    if (exists && AskYesNo(QString(),
                           QStringLiteral("The demo database ") + HtmlText(defaultFile) +
                               QStringLiteral(" already exists. Replace it with a new demo database?"),
                           QString()) != 1)
        return;
    if (!CreateFromTemplate())
        return;
    m_session.Store().SetDataFile(defaultFile);
    m_session.Store().MasterPassword.clear();
    m_session.Store().AdminM2.clear();
    m_session.Store().AdminM3.clear();
    m_session.Store().AdminM4.clear();
    m_session.UpdateFileState();
    m_session.SetLocked(true);
    btnPLockClick();
    edtData->setText(defaultFile);
    m_session.ShowPage(pgFirstPassword);
    edtNew->setFocus();
}

void TQuillabyMain::btnFOpenClick()
{
    const QString path = ChooseFileToOpen();
    if (path.isEmpty())
        return;
    m_session.OpenFile(path);
}

void TQuillabyMain::btnFSaveClick()
{
    const QString path = ChooseFileToSave();
    if (path.isEmpty() || path == m_session.Store().DataFile())
        return;
    if (QFileInfo::exists(path) &&
        AskYesNo(QString(), HtmlText(path) + QStringLiteral(" already exists. Do you want to replace it?"),
                 QString()) != 1)
        return;
    m_session.SaveAs(path);
}

void TQuillabyMain::btnFCloseClick()
{
    m_session.CloseFile();
}

// ---- Keys -------------------------------------------------------------------------------------

bool TQuillabyMain::FormShortCut(QKeyEvent* event)
{
    bool handled = false;
    const QStringList commands =
        ShortcutCommands(main->ActivePage(), event->modifiers(), event->key(), handled);
    for (const QString& name : commands)
        RunCommand(name);
    return handled;
}

void TQuillabyMain::passgridKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        RunCommand(QStringLiteral("btnPEdit"));
    const QModelIndex current = passgrid->currentIndex();
    const int selected = current.isValid() ? current.row() : -1;
    stsbr[5]->setText(QStringLiteral("%1/-/%2").arg(selected + 1).arg(passgridModel->rowCount()));
}

void TQuillabyMain::passgridMouseMove()
{
    if (EditGuard || passgridModel->rowCount() == 0)
        return;
    const QModelIndex current = passgrid->currentIndex();
    const int n = current.isValid() ? current.row() + 1 : 0;
    if (current.isValid())
        passgrid->setToolTip(passgridModel->Rows().value(current.row()).Tooltip());
    stsbr[5]->setText(QStringLiteral("%1/%1/%2").arg(n).arg(passgridModel->rowCount()));
}

bool TQuillabyMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == passgrid && event->type() == QEvent::KeyPress)
        passgridKeyDown(static_cast<QKeyEvent*>(event));
    if (watched == passgrid->viewport() && event->type() == QEvent::MouseMove)
        passgridMouseMove();
    // A key that edits the text has reloaded the list already (textEdited); the others (arrows,
    // Home, End) read the file again as well.
    if (watched == edtSearch && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->text().isEmpty())
        edtSearchKeyUp();
    if (watched == edtPass && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            btnOkAClick();
            return true;
        }
    }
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

// ---- Tray, hot keys, close and minimise --------------------------------------------------------

bool TQuillabyMain::TrayInUse() const
{
    return tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void TQuillabyMain::ShowFromTray()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TQuillabyMain::trayDblClick()
{
    ShowFromTray();
}

void TQuillabyMain::mnuTrayOpenClick()
{
    ShowFromTray();
}

void TQuillabyMain::mnuTrayLockClick()
{
    if (m_session.Busy())
        return;
    // A locked list comes back with its password page.
    if (m_session.Locked())
        mnuTrayOpenClick();
    btnPLockClick();
}

void TQuillabyMain::pmToolsPopup()
{
    m_trayMenu->RemoveKeywordItems();
    if (m_session.Locked())
        return;
    QStringList keywordRows;
    GetUnicKeywordsList(keywordRows);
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
            if (!m_session.Store().ReadXMLData(i, entry))
                break;
            entries.append({entry.id, entry.name, entry.keywords});
        }
        m_trayMenu->TrayLaunchAdd(entries);
    } catch (const StoreError& error) {
        ShowInfo(QString(), HtmlText(error.message()), QString());
    }
}

void TQuillabyMain::LogonFromTray(int id, bool submit)
{
    // An item of a menu built while the list was open is no way past the lock.
    if (!m_session.Store().FileOpen || m_session.Locked() || m_session.Busy())
        return;
    try {
        m_session.LogonEntry(id, submit, LogonRoad::TrayWaits);
    } catch (const StoreError& error) {
        ShowInfo(QString(), HtmlText(error.message()), QString());
    }
}

void TQuillabyMain::SetHotKeys(GlobalHotKeys* keys)
{
    if (m_hotKeys == keys)
        return;
    delete m_hotKeys;
    m_hotKeys = keys;
    m_hotKeys->setParent(this);
    connect(m_hotKeys, &GlobalHotKeys::activated, this, &TQuillabyMain::WMHotKey);
}

void TQuillabyMain::RegisterHotKeys(bool doRegister)
{
    const QString general = QStringLiteral("general");
    IniFile options(GetOptionsIniPath());
    if (doRegister) {
        HotKey = options.ReadInteger(general, QStringLiteral("hotkey"), 0);
        HotKeyAdd = options.ReadInteger(general, QStringLiteral("hotkeyadd"), 0);
        if (HotKey != 0) {
            // A combination another program holds is silently not available.
            HotKeyAtom = kHotKeyId;
            m_hotKeys->Register(HotKeyAtom, HotKey);
            HotKeyAddAtom = kHotKeyAddId;
            m_hotKeys->Register(HotKeyAddAtom, HotKeyAdd);
            if (!m_hotKeys->Available() && !m_hotKeysNoticeShown) {
                m_hotKeysNoticeShown = true;
                ShowInfo(QString(), QStringLiteral("The global hot keys cannot be used on this desktop."),
                         HtmlText(m_hotKeys->ErrorString()));
            }
            return;
        }
    } else {
        options.WriteInteger(general, QStringLiteral("hotkey"), HotKey);
        options.WriteInteger(general, QStringLiteral("hotkeyadd"), HotKeyAdd);
    }
    m_hotKeys->UnregisterAll();
    HotKeyAtom = 0;
    HotKeyAddAtom = 0;
}

void TQuillabyMain::WMHotKey(int id)
{
    if (id == 0 || (id != HotKeyAtom && id != HotKeyAddAtom) || m_session.Busy())
        return;
    ShowFromTray();
    if (id != HotKeyAddAtom || m_session.Locked())
        return;
    ForceForegroundWindow(this, true);
    try {
        btnPAddAClick(true);
    } catch (const StoreError& error) {
        ShowInfo(QString(), HtmlText(error.message()), QString());
    }
}

bool TQuillabyMain::SetWindowTopmost(QWidget* window, bool onTop)
{
    if (window == nullptr || !window->isWindow())
        return false;
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return true;
    // Changing the flag re-creates the window: keep where it is and show it again.
    const QRect geometry = window->geometry();
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    window->setGeometry(geometry);
    if (visible)
        window->show();
    return true;
}

bool TQuillabyMain::ToggleStayOnTop()
{
    StayOnTop = !StayOnTop;
    const QScopedValueRollback<bool> ignoreHide(m_ignoreHide, true);
    const QScopedValueRollback<bool> recreating(m_recreating, true);
    return SetWindowTopmost(this, StayOnTop);
}

void TQuillabyMain::btnFStayOnTopClick()
{
    ToggleStayOnTop();
    QAbstractButton* button = main->Button(QStringLiteral("btnFStayOnTop"));
    button->setChecked(StayOnTop);
    button->setText(StayOnTop ? QStringLiteral("At Top") : QStringLiteral("Stay at Top"));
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
