// The roads past the lock of the main window: the capture wizard and its watched browser window,
// the tray's log-on items, dialogs left open when the lock comes, and every command that reads or
// changes entries, tried through its keys and its queued requests while the list is locked.
#include "MainWindowControls.h"
#include "app/CommandTable.h"
#include "main/AddWizardPage.h"
#include "main/EntryTableModel.h"
#include "main/MainRibbon.h"
#include "main/TQuillabyMain.h"
#include "main/TcsMainStyle.h"
#include "main/TcsNewMasterPass.h"
#include "main/TtcsMinimize.h"
#include "main/editor/TcsEditDetail.h"
#include "main/tray/TrayMenu.h"
#include "platform/GlobalHotKeys.h"
#include "platform/IniFile.h"
#include "platform/UserRegistry.h"
#include "store/Settings.h"
#include "support/FakeBrowserWindow.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "support/WorkingFolder.h"
#include "toolkit/TvaButton.h"
#include "tools/ToolDialogDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

// Registers ApplicationEnvironment as a gtest global environment during static initialisation, so
// its SetUp runs before the first test in this program; the returned pointer is not used again.
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// The master password written into the fixture's data file and typed by unlock(). The Properties
// test also expects the store to still hold it after the lock cancels that dialog.
const QString kPassword = QStringLiteral("pw12");

// Global keys that only remember what was registered.
class RecordingHotKeys : public GlobalHotKeys
{
public:
    RecordingHotKeys() : GlobalHotKeys(QString()) {}
    bool Available() const override { return true; }
    // Registration succeeds for any nonzero id and shortcut, so RegisterHotKeys can register the
    // keys the test writes into the options file without any platform hook.
    bool Register(int id, int shortCut) override { return shortCut != 0 && id != 0; }
    void Unregister(int) override {}
    void UnregisterAll() override {}
};

// Sends posted events and processes pending ones three times, so that work queued by a queued call
// also runs before the test looks at the window. A single pass could leave that second hop
// pending. The count is fixed; the loop does not wait for the queue to empty.
void processQueued()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Each test gets a fresh temporary home holding two saved entries and a shown, still-locked main
// window. Every way out of the process (shell launch, program start, edit and rename dialogs,
// browser) is replaced by a recorder. A test then tells from those lists, and from the data file's
// hash, whether a command got past the lock.
class MainLockRoadsTest : public ::testing::Test
{
protected:
    MainLockRoadsTest()
    {
        // No minimise notice comes up while windows hide and show again.
        UserRegistry().WriteString(TtcsMinimize::RegistryKey(), "Hide", "False");
        // The second entry is a program: its log-on goes to the desktop, where the test sees it.
        EntryStore store;
        // The store writes to the same path that the window's store and fileDigest use, so the
        // hash covers the entries the window works on.
        store.SetDataFile(dataFile());
        store.MasterPassword = kPassword;
        for (const auto& [name, site] : {std::pair<QString, QString>("Bank", "https://bank.example/"),
                                         std::pair<QString, QString>("Tool", "/opt/tools/app")}) {
            caBlock entry;
            InitBlock(entry);
            entry.New = true;
            entry.name = name;
            entry.keywords = "Work";
            entry.website = site;
            entry.folder = "/opt/tools/";
            EXPECT_TRUE(store.ReadWriteXMLBlock(entry));
        }

        // The window is created only after both entries are written; selectEntry later finds them
        // among the window's rows.
        window = std::make_unique<TQuillabyMain>();
        window->WMAfterShow();
        window->show();
        // The start-up step that showing the window queues runs while the list is still locked.
        processQueued();
        // Key clicks go to the focus widget or, failing that, to the window, so the window must be
        // the active one before any test presses keys.
        activate();
        // A log-on's shell launch only records the file it would open. Tests expect opened to stay
        // empty while the lock or another log-on should stop it.
        window->Logon().Shell =
            ShellLaunch([this](const ShellRequest& request, const ShellFailure&) { opened << request.file; });
        window->Entries().SetStartProgram(
            [this](DesktopPrograms::Program, const ShellRequest& request) { started << request.file; });
        // The edit recorder returns false, so a command that reached it gets no confirmed edit and
        // stores nothing; its only trace is the name in edited.
        window->Entries().SetEditEntryDialog([this](caBlock& entry, const QStringList&, bool) {
            edited << entry.name;
            return false;
        });
        window->Entries().SetRenameDialog([this](QString& name, QString&, const QStringList&) {
            renamed << name;
            return false;
        });
        // The capture wizard's browser is the fake window, so startCapture and logOnInBrowser talk
        // to FakeBrowserWindow instead of a real browser.
        Control<AddWizardPage>(*window, "pgAdd")->Capture().OpenBrowser = [this] { return browser.Page(); };
    }
    // window is declared before the recorder lists and detected, so it would otherwise be
    // destroyed after them. The window's callbacks capture this, so resetting it here destroys the
    // window while those members still exist.
    ~MainLockRoadsTest() override { window.reset(); }

    static QString dataFile() { return GetProductDocumentsDir() + "qvk-data.qvkx"; }

    // Returns the id of the first stored entry with that name, or 0 when none matches. kept lives
    // until return, covering every ReadXMLData call in the scan.
    static int idOf(EntryStore& store, const QString& name)
    {
        const KeptDocument kept(store);
        for (int i = 0; i < store.ReadXMLCount(); ++i) {
            caBlock entry;
            if (store.ReadXMLData(i, entry) && entry.name == name)
                return entry.id;
        }
        return 0;
    }

    void activate()
    {
        QApplication::setActiveWindow(window.get());
        window->activateWindow();
    }

    QWidget* focused() const
    {
        QWidget* widget = QApplication::focusWidget();
        // Falling back to the window gives key clicks a target when nothing has focus, for example
        // right after the window was shown or a dialog closed.
        return widget ? widget : window.get();
    }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focused(), k, modifiers);
    }

    void unlock()
    {
        // Page 1 of nb is the password page. A failing ASSERT here ends only this helper, not the
        // calling test, so later steps in the caller still run.
        ASSERT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1);
        Control<QLineEdit>(*window, "edtPass")->setFocus();
        QTest::keyClicks(focused(), kPassword);
        key(Qt::Key_Return);
        ASSERT_FALSE(window->Session().Locked());
    }

    void lockWithKeys()
    {
        // Ctrl+U locks from the list. The asserts require the session locked and the password page
        // shown straight after the key, with no queued step in between.
        key(Qt::Key_U, Qt::ControlModifier);
        ASSERT_TRUE(window->Session().Locked());
        ASSERT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1);
    }

    // Clicks the first-column cell of every row with that name; with duplicate names, the last row
    // clicked stays selected. The final check compares the selection with the id of the first
    // stored entry of that name.
    void selectEntry(const QString& name)
    {
        const QVector<EntryRow>& rows = Control<EntryTableModel>(*window, "passgridModel")->Rows();
        for (int row = 0; row < rows.size(); ++row) {
            if (rows.at(row).name == name) {
                Control<QTableView>(*window, "passgrid")->setFocus();
                const QRect cell =
                    Control<QTableView>(*window, "passgrid")
                        ->visualRect(Control<EntryTableModel>(*window, "passgridModel")->index(row, 0));
                QTest::mouseClick(Control<QTableView>(*window, "passgrid")->viewport(), Qt::LeftButton, {},
                                  cell.center());
            }
        }
        ASSERT_EQ(window->SelectedId(), idOf(window->Store(), name)) << name.toStdString();
    }

    void showRibbonPage(RibbonPage page)
    {
        QTabBar* tabs = Control<MainRibbon>(*window, "main")->tabBar();
        // Relies on each RibbonPage value being the index of its tab in the ribbon's tab bar.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(int(page)).center());
        ASSERT_EQ(Control<MainRibbon>(*window, "main")->ActivePage(), page);
    }

    // Starts the capture wizard with Alt+I and goes on with Next: the browser window is watched.
    void startCapture()
    {
        key(Qt::Key_I, Qt::AltModifier);
        ASSERT_EQ(Control<QStackedWidget>(*window, "control")->currentWidget(),
                  Control<AddWizardPage>(*window, "pgAdd"));
        QTest::keyClicks(focused(), "Bank two");
        QTest::mouseClick(Control<AddWizardPage>(*window, "pgAdd")->btnNNext, Qt::LeftButton);
        ASSERT_EQ(Control<AddWizardPage>(*window, "pgAdd")->controb->currentWidget(),
                  Control<AddWizardPage>(*window, "pgAdd")->adv2);
        ASSERT_TRUE(Control<AddWizardPage>(*window, "pgAdd")->Capture().IEEvents().Connected());
        ASSERT_TRUE(browser.Intercepting());
    }

    // The browser window sends a log-on form; true when the wizard took it for the log-on.
    bool logOnInBrowser(const QString& requestId)
    {
        // The password field as the watcher recorded it while the user typed.
        Control<AddWizardPage>(*window, "pgAdd")->Capture().PasswordName = "pw";
        // detected only rises once countDetections has wrapped SaveValues; without that call this
        // always returns false.
        const int before = detected;
        // The form field named pw matches the PasswordName set just above, so the wizard can
        // recognise the post as the log-on.
        browser.Post(requestId, "https://bank.example/session", "user=ann&pw=secret");
        EXPECT_TRUE(browser.WaitUntilAnswered(requestId)) << "the window's request is never left hanging";
        processQueued();
        return detected > before;
    }

    void countDetections()
    {
        // The wrapper captures the current SaveValues by value and still calls it, so saving
        // behaves as before and detected counts one per save. Calling this twice would count two
        // per save.
        LogonCapture& capture = Control<AddWizardPage>(*window, "pgAdd")->Capture();
        capture.SaveValues = [this, original = capture.SaveValues] {
            ++detected;
            original();
        };
    }

    // SHA-256 of the whole data file; tests compare it before and after a step to show that
    // nothing was written. If the file cannot be opened, the EXPECT fails and the hash is taken of
    // empty data.
    QByteArray fileDigest() const
    {
        QFile file(dataFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    // Reads the window flag itself, while StayOnTop() is the window's own setting; the wizard
    // tests check both, so the flag and the setting must agree.
    bool onTop() const { return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

    // Members are built in this order, so the temporary home and working folder exist before the
    // fakes and before the constructor body writes the data file and creates the window.
    TempHome home;
    WorkingFolder workingFolder{home.file("cwd")};
    FakeDialogService dialogs;
    TcsMainStyle style;
    FakeBrowserWindow browser;
    std::unique_ptr<TQuillabyMain> window;
    QStringList opened;
    QStringList started;
    QStringList edited;
    QStringList renamed;
    int detected = 0;
};

} // namespace

TEST_F(MainLockRoadsTest, EscLeavesTheCaptureWizardAndItsBrowserWindowIsNoLongerWatched)
{
    unlock();
    countDetections();
    // Counts BeforeNavigate2 signals. Connecting with the window as context ties the connection to
    // the window's lifetime, so the count only rises while the watcher reports.
    int seen = 0;
    QObject::connect(&Control<AddWizardPage>(*window, "pgAdd")->Capture().IEEvents(),
                     &TIEEvents::BeforeNavigate2, window.get(),
                     [&seen](const QString&, const QByteArray&, bool&) { ++seen; });
    startCapture();
    // The watcher sees the window's navigations while the wizard waits.
    browser.Post("search", "https://bank.example/find?q=x", QByteArray());
    ASSERT_TRUE(browser.WaitUntilAnswered("search"));
    // One post gives exactly one navigation; the final check expects this count unchanged after
    // Esc.
    ASSERT_EQ(seen, 1);

    // Esc must leave the wizard, return it to its first page adv1 and disconnect the watcher, as
    // the checks below show.
    key(Qt::Key_Escape);
    EXPECT_NE(Control<QStackedWidget>(*window, "control")->currentWidget(),
              Control<AddWizardPage>(*window, "pgAdd"));
    EXPECT_EQ(Control<AddWizardPage>(*window, "pgAdd")->controb->currentWidget(),
              Control<AddWizardPage>(*window, "pgAdd")->adv1);
    EXPECT_FALSE(Control<AddWizardPage>(*window, "pgAdd")->Capture().IEEvents().Connected());
    EXPECT_FALSE(browser.Intercepting()) << "the window's navigations are its own again";
    const QByteArray before = fileDigest();
    EXPECT_FALSE(logOnInBrowser("later-logon")) << "a later log-on in that window makes no entry";
    EXPECT_EQ(fileDigest(), before);
    EXPECT_EQ(detected, 0);
    EXPECT_EQ(seen, 1) << "the watcher is gone";
}

TEST_F(MainLockRoadsTest, EscOnTheDonePageGivesTheWindowItsStayOnTopStateBack)
{
    unlock();
    // The first pass runs with stay-on-top off. Before the second pass Ctrl+T turns it on, and
    // activate gives the window focus back for the next keys.
    for (bool onTopBefore : {false, true}) {
        if (onTopBefore) {
            key(Qt::Key_T, Qt::ControlModifier);
            activate();
        }
        ASSERT_EQ(onTop(), onTopBefore);
        startCapture();
        // The capture's done page makes the window top-most, so that it shows over the browser.
        Control<AddWizardPage>(*window, "pgAdd")
            ->controb->setCurrentWidget(Control<AddWizardPage>(*window, "pgAdd")->tsDone);
        emit Control<AddWizardPage>(*window, "pgAdd")->doneShown();
        processQueued();
        ASSERT_TRUE(onTop()) << onTopBefore;
        activate();

        // Esc must put the stay-on-top flag and setting back to what they were before the capture,
        // not just clear them.
        key(Qt::Key_Escape);
        processQueued();
        EXPECT_NE(Control<QStackedWidget>(*window, "control")->currentWidget(),
                  Control<AddWizardPage>(*window, "pgAdd"))
            << onTopBefore;
        EXPECT_EQ(onTop(), onTopBefore) << onTopBefore;
        EXPECT_EQ(window->StayOnTop(), onTopBefore) << onTopBefore;
        EXPECT_FALSE(browser.Intercepting()) << onTopBefore;
        activate();
    }
}

TEST_F(MainLockRoadsTest, EveryWayOutOfTheWizardStopsWatchingAndGivesTheStayOnTopStateBack)
{
    // Wrapped once before the loop, so a detection from any pass shows up in the final check.
    countDetections();
    struct Way
    {
        const char* name;
        bool fromDonePage;
        std::function<void()> leave;
    };
    // Each way is tried from the waiting page and, where it exists, from the done page. The window
    // starts each pass not on top, so every way must end with onTop false.
    const Way ways[] = {
        {"Esc", false, [this] { key(Qt::Key_Escape); }},
        {"Esc", true, [this] { key(Qt::Key_Escape); }},
        {"Cancel", false,
         [this] {
             QTest::mouseClick(Control<AddWizardPage>(*window, "pgAdd")->btnNCancel2, Qt::LeftButton);
         }},
        {"OK", true,
         [this] { QTest::mouseClick(Control<AddWizardPage>(*window, "pgAdd")->btnOK, Qt::LeftButton); }},
        {"close box", false, [this] { window->close(); }},
        {"close box", true, [this] { window->close(); }},
        {"Ctrl+U", false, [this] { key(Qt::Key_U, Qt::ControlModifier); }},
        {"Ctrl+U", true, [this] { key(Qt::Key_U, Qt::ControlModifier); }},
        {"tray Lock", false, [this] { Control<QAction>(*window, "mnuTrayLock")->trigger(); }},
        {"tray Lock", true, [this] { Control<QAction>(*window, "mnuTrayLock")->trigger(); }},
    };
    // Gives each pass's log-on a unique request id (logon-1, logon-2 and so on), so
    // WaitUntilAnswered waits for this pass's post rather than an earlier one.
    int post = 0;
    for (const Way& way : ways) {
        const std::string what = std::string(way.name) + (way.fromDonePage ? " on the done page" : "");
        // Shows the window again in case the previous way closed it. The fixture leaves the list
        // locked, and the ways that lock leave it locked, so unlock runs only when needed.
        window->showNormal();
        activate();
        if (window->Session().Locked())
            unlock();
        startCapture();
        if (way.fromDonePage) {
            Control<AddWizardPage>(*window, "pgAdd")
                ->controb->setCurrentWidget(Control<AddWizardPage>(*window, "pgAdd")->tsDone);
            emit Control<AddWizardPage>(*window, "pgAdd")->doneShown();
            processQueued();
            ASSERT_TRUE(onTop()) << what;
            activate();
        }
        const QByteArray before = fileDigest();

        way.leave();
        processQueued();
        EXPECT_NE(Control<QStackedWidget>(*window, "control")->currentWidget(),
                  Control<AddWizardPage>(*window, "pgAdd"))
            << what;
        EXPECT_FALSE(Control<AddWizardPage>(*window, "pgAdd")->Capture().IEEvents().Connected()) << what;
        EXPECT_FALSE(browser.Intercepting()) << what;
        EXPECT_FALSE(onTop()) << what;
        EXPECT_FALSE(window->StayOnTop()) << what;
        EXPECT_FALSE(logOnInBrowser(QString("logon-%1").arg(++post))) << what;
        EXPECT_EQ(fileDigest(), before) << what;
    }
    EXPECT_EQ(detected, 0);
}

TEST_F(MainLockRoadsTest, TrayLogonItemsBuiltWhileUnlockedAreGoneOnceLocked)
{
    unlock();
    // Popping the tray menu up while unlocked builds its keyword submenus, including the log-on
    // item for each entry.
    Control<QMenu>(*window, "pmTools")->popup(QPoint(0, 0));
    // The QPointer becomes null when the action is deleted, which is how the test sees that the
    // lock removed it.
    QPointer<QAction> logon;
    for (QAction* keyword : Control<QMenu>(*window, "pmTools")->actions()) {
        // Only actions tagged as keywords that have a submenu are searched; Tool's own submenu
        // holds the log-on item first.
        if (keyword->data().toInt() != TrayMenu::KeywordTag || !keyword->menu())
            continue;
        for (QAction* entry : keyword->menu()->actions()) {
            if (TrayMenu::Caption(entry) == "Tool" && entry->menu())
                logon = entry->menu()->actions().value(0);
        }
    }
    Control<QMenu>(*window, "pmTools")->hide();
    ASSERT_FALSE(logon.isNull());
    ASSERT_EQ(logon->text(), TrayMenu::LogonCaption());

    lockWithKeys();
    EXPECT_EQ(Control<QMenu>(*window, "pmTools")->actions().size(), 3) << "only the fixed items are left";
    // If the item somehow survived the lock, triggering it must still open nothing.
    if (logon)
        logon->trigger();
    processQueued();
    EXPECT_TRUE(logon.isNull());
    EXPECT_TRUE(opened.isEmpty()) << opened.join(", ").toStdString();
}

TEST_F(MainLockRoadsTest, AnEntryEditorOpenWhenTheTrayLocksTheListEndsCancelled)
{
    unlock();
    // Uses the real editor here, so a TcsEditDetail modal opens and the lock has a live dialog to
    // close.
    window->Entries().SetEditEntryDialog([this](caBlock& entry, const QStringList& keywords, bool mode) {
        return EditEntry(window->Store(), entry, keywords, mode, window.get());
    });
    selectEntry("Bank");
    const QByteArray before = fileDigest();
    bool editorSeen = false;
    bool stillOpen = false;
    // Held in a const local so the step stays registered until the test ends. Alt+E below runs the
    // modal, so the test goes on only once the editor has closed.
    const auto modalStep = WhenModal([&](QWidget* modal) {
        auto* editor = qobject_cast<TcsEditDetail*>(modal);
        ASSERT_NE(editor, nullptr);
        editorSeen = true;
        editor->edtName->setFocus();
        editor->edtName->selectAll();
        QTest::keyClicks(editor->edtName, "Changed");
        Control<QAction>(*window, "mnuTrayLock")->trigger();
        // Whatever is still open over the password page gets the user's OK.
        QTimer::singleShot(0, editor, [&stillOpen, editor] {
            if (!editor->isVisible())
                return;
            stillOpen = true;
            editor->btnOK->Click();
        });
    });
    key(Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(editorSeen);
    EXPECT_FALSE(stillOpen) << "the lock closes the editor";
    EXPECT_TRUE(window->Session().Locked());
    EXPECT_EQ(fileDigest(), before) << "nothing of the editor is stored";
}

TEST_F(MainLockRoadsTest, AnEditorThatSaysOkAfterTheLockStoresNothing)
{
    unlock();
    // An editor that could not be closed (it waits for the browser) and is then confirmed.
    window->Entries().SetEditEntryDialog([this](caBlock& entry, const QStringList&, bool) {
        entry.name = "Changed";
        Control<QAction>(*window, "mnuTrayLock")->trigger();
        return true;
    });
    // Edit needs a selected entry; Add, given an empty name, selects nothing.
    for (auto command : {std::make_pair(Qt::Key_E, "Bank"), std::make_pair(Qt::Key_A, "")}) {
        if (window->Session().Locked())
            unlock();
        if (!QString(command.second).isEmpty())
            selectEntry(command.second);
        const QByteArray before = fileDigest();
        key(command.first, Qt::AltModifier);
        EXPECT_TRUE(window->Session().Locked());
        EXPECT_EQ(fileDigest(), before) << command.first;
    }
}

TEST_F(MainLockRoadsTest, PropertiesOpenWhenTheLockComesEndsCancelledAndTheListStaysLocked)
{
    unlock();
    showRibbonPage(RibbonPage::Admin);
    const QByteArray before = fileDigest();
    bool dialogSeen = false;
    bool stillOpen = false;
    // The step fills in the old password and the same new password twice, so the dialog would
    // change the master password if its OK went through after the lock.
    const auto modalStep = WhenModal([&](QWidget* modal) {
        auto* properties = qobject_cast<TcsNewMasterPass*>(modal);
        ASSERT_NE(properties, nullptr);
        dialogSeen = true;
        for (QLineEdit* box : {properties->edtOld, properties->edtNew, properties->edtNew2}) {
            box->setFocus();
            QTest::keyClicks(box, box == properties->edtOld ? kPassword : QString("other1"));
        }
        Control<QAction>(*window, "mnuTrayLock")->trigger();
        QTimer::singleShot(0, properties, [&stillOpen, properties] {
            if (!properties->isVisible())
                return;
            stillOpen = true;
            properties->btnOK->Click();
        });
    });
    key(Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(dialogSeen);
    EXPECT_FALSE(stillOpen) << "the lock closes the dialog";
    EXPECT_TRUE(window->Session().Locked());
    EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1);
    // The master password is unchanged, so the cancelled dialog changed nothing in memory either.
    EXPECT_EQ(window->Store().MasterPassword, kPassword);
    EXPECT_EQ(fileDigest(), before);
}

TEST_F(MainLockRoadsTest, NoCommandReadsOrChangesEntriesWhileLocked)
{
    // Records registrations without a platform hook, so the add hot key can be fired by emitting
    // activated.
    auto* hotKeys = new RecordingHotKeys;
    window->Tray().SetHotKeys(hotKeys);
    IniFile options(GetOptionsIniPath());
    // Nonzero keys are written before RegisterHotKeys reads the options, so both hot keys get
    // registered.
    options.WriteInteger("general", "hotkey", 0x4000 | 'Q');
    options.WriteInteger("general", "hotkeyadd", 0x4000 | 'W');
    window->Tray().RegisterHotKeys(true);
    ASSERT_NE(window->Tray().HotKeyAddAtom(), 0);

    unlock();
    // Tool is selected before locking, so a command acting on the selection would have an entry to
    // act on if it got past the lock.
    selectEntry("Tool");
    lockWithKeys();

    struct Road
    {
        const char* name;
        std::function<void()> run;
    };
    // Builds a road that shows the ribbon page and then presses the key with focus in the locked
    // page's password box.
    const auto shortcut = [this](RibbonPage page, Qt::Key k, Qt::KeyboardModifiers modifiers) {
        return [=, this] {
            showRibbonPage(page);
            Control<QLineEdit>(*window, "edtPass")->setFocus();
            key(k, modifiers);
        };
    };
    // Besides the key shortcuts, two roads skip the keys: a queued WMEditRequest call and the add
    // hot key's activation signal.
    const Road roads[] = {
        {"Logon Alt+L", shortcut(RibbonPage::Home, Qt::Key_L, Qt::AltModifier)},
        {"Logon and Submit Alt+K", shortcut(RibbonPage::Home, Qt::Key_K, Qt::AltModifier)},
        {"Edit Alt+E", shortcut(RibbonPage::Home, Qt::Key_E, Qt::AltModifier)},
        {"Delete Alt+D", shortcut(RibbonPage::Home, Qt::Key_D, Qt::AltModifier)},
        {"Duplicate Ctrl+D", shortcut(RibbonPage::Home, Qt::Key_D, Qt::ControlModifier)},
        {"Explore Alt+M", shortcut(RibbonPage::Home, Qt::Key_M, Qt::AltModifier)},
        {"Command prompt Alt+N", shortcut(RibbonPage::Home, Qt::Key_N, Qt::AltModifier)},
        {"Add Alt+A", shortcut(RibbonPage::Home, Qt::Key_A, Qt::AltModifier)},
        {"Add using Browser Alt+I", shortcut(RibbonPage::Home, Qt::Key_I, Qt::AltModifier)},
        {"Properties Ctrl+I", shortcut(RibbonPage::Admin, Qt::Key_I, Qt::ControlModifier)},
        {"Edit request",
         [this] { QMetaObject::invokeMethod(window.get(), "WMEditRequest", Qt::QueuedConnection); }},
        {"Add hot key", [this, hotKeys] { emit hotKeys->activated(window->Tray().HotKeyAddAtom()); }},
    };
    // Once with the buttons as the lock left them, once with the file commands' buttons enabled
    // as the file-state rule enables them for an open file: each command refuses by itself.
    for (bool buttonsEnabled : {false, true}) {
        if (buttonsEnabled)
            emit window->Session().CommandsEnabled(CommandTable::FileCommandButtons(), true);
        for (const Road& road : roads) {
            const std::string what = std::string(road.name) + (buttonsEnabled ? ", buttons enabled" : "");
            const QByteArray before = fileDigest();
            QStringList modals;
            // Polls every 5 ms for a modal, records its class and closes it, so a command that
            // opens a dialog is reported instead of blocking the test. The timer is deleted after
            // each road so it cannot catch the next road's dialog.
            auto* watcher = new QTimer;
            QObject::connect(watcher, &QTimer::timeout, watcher, [&modals] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    modals << modal->metaObject()->className();
                    modal->close();
                }
            });
            watcher->start(5);
            road.run();
            processQueued();
            delete watcher;

            EXPECT_TRUE(modals.isEmpty()) << what << ": " << modals.join(", ").toStdString();
            EXPECT_TRUE(opened.isEmpty()) << what;
            EXPECT_TRUE(started.isEmpty()) << what;
            EXPECT_TRUE(edited.isEmpty()) << what;
            EXPECT_TRUE(renamed.isEmpty()) << what;
            EXPECT_TRUE(dialogs.messages.isEmpty()) << what;
            EXPECT_NE(Control<QStackedWidget>(*window, "control")->currentWidget(),
                      Control<AddWizardPage>(*window, "pgAdd"))
                << what;
            EXPECT_TRUE(window->Session().Locked()) << what;
            EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1) << what;
            EXPECT_EQ(fileDigest(), before) << what;
            // Clears the recorders, and below returns the control stack to page 0 if a road
            // reached the wizard, so one failure does not carry over into the next road's checks.
            opened.clear();
            started.clear();
            edited.clear();
            renamed.clear();
            dialogs.messages.clear();
            if (Control<QStackedWidget>(*window, "control")->currentWidget() ==
                Control<AddWizardPage>(*window, "pgAdd"))
                Control<QStackedWidget>(*window, "control")->setCurrentIndex(0);
        }
    }
}

// A log-on waits for its page in a nested event loop. Keys pressed meanwhile run nothing: no
// second log-on, no delete, no lock; Exit waits until the log-on is over and then ends the window.
TEST_F(MainLockRoadsTest, WhileALogOnRunsOtherCommandsAreRefusedAndExitWaitsForIt)
{
    unlock();
    selectEntry("Tool");
    const QByteArray before = fileDigest();
    // Both flags start at the values the checks reject, so the test fails if the blocking step
    // never runs.
    bool lockedDuring = true;
    bool visibleDuring = false;
    // The blocking fake: the program's road to the desktop does not return until the keys were
    // pressed and the window looked at.
    window->Logon().Shell = ShellLaunch([&](const ShellRequest& request, const ShellFailure&) {
        opened << request.file;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            key(Qt::Key_L, Qt::AltModifier);
            key(Qt::Key_D, Qt::AltModifier);
            key(Qt::Key_U, Qt::ControlModifier);
            key(Qt::Key_X, Qt::AltModifier);
            lockedDuring = window->Session().Locked();
            visibleDuring = window->isVisible();
            loop.quit();
        });
        loop.exec();
    });
    // With Tool selected, Alt+L sends its program path to the shell, which blocks in the fake
    // until the keys have been tried.
    key(Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(opened, QStringList{"/opt/tools/app"}) << "one log-on, not a second one from its keys";
    EXPECT_FALSE(lockedDuring) << "the lock key waited";
    EXPECT_TRUE(visibleDuring) << "Exit waited";
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "Delete asked nothing";
    EXPECT_EQ(fileDigest(), before);
    // Exit was held back during the log-on; processing the queue lets it run and hide the window.
    processQueued();
    EXPECT_FALSE(window->isVisible()) << "Exit ran once the log-on was over";
}
