// The main window's tray menu, global hot keys, stay-on-top switch, and its close, hide and
// minimise requests with the minimise notice.
#include "DemoDataFile.h"
#include "MainWindowControls.h"
#include "main/AddWizardPage.h"
#include "main/EntryTableModel.h"
#include "main/MainRibbon.h"
#include "main/TQuillabyMain.h"
#include "main/TcsMainStyle.h"
#include "main/TtcsMinimize.h"
#include "main/tray/TrayMenu.h"
#include "platform/GlobalHotKeys.h"
#include "platform/IniFile.h"
#include "platform/UserRegistry.h"
#include "platform/WindowHelpers.h"
#include "store/Settings.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "support/WorkingFolder.h"
#include "toolkit/TvaButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

// Registers the ApplicationEnvironment with gtest before any test runs. The returned pointer is
// kept only so the call happens during static initialisation.
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// Global keys that only remember what was registered.
class RecordingHotKeys : public GlobalHotKeys
{
public:
    RecordingHotKeys() : GlobalHotKeys(QString()) {}

    bool available = true;
    QMap<int, int> registered;

    bool Available() const override { return available; }
    // Any earlier shortcut under the id is dropped first. A refused registration (no global keys,
    // or a zero shortcut) therefore leaves that id unregistered, which the case table below
    // depends on.
    bool Register(int id, int shortCut) override
    {
        registered.remove(id);
        if (!available || shortCut == 0)
            return false;
        registered.insert(id, shortCut);
        return true;
    }
    void Unregister(int id) override { registered.remove(id); }
    void UnregisterAll() override { registered.clear(); }
};

// Answers every minimise notice that comes up, and counts them.
class NoticeAnswerer : public QObject
{
public:
    // Ok clicks OK with the box clear. TickAndOk ticks "don't show again" and clicks OK. CloseBox
    // ticks the box but closes the notice, which drops the minimise request and stores nothing.
    enum Answer
    {
        Ok,
        TickAndOk,
        CloseBox
    };

    // Polls every 10 ms because the notice is modal: it runs its own event loop, and the timer
    // fires inside that loop.
    NoticeAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, &NoticeAnswerer::answerNotice);
        m_timer.start(10);
    }

    Answer answer = Ok;
    int shown = 0;

private:
    // The property marks a notice already handled, so it is counted once even if the timer fires
    // again before it has closed.
    void answerNotice()
    {
        auto* notice = qobject_cast<TtcsMinimize*>(QApplication::activeModalWidget());
        if (notice == nullptr || notice->property("answered").toBool())
            return;
        notice->setProperty("answered", true);
        ++shown;
        if (answer == CloseBox) {
            notice->cbDNSA->setChecked(true); // a ticked box is not stored without OK
            notice->close();
            return;
        }
        notice->cbDNSA->setChecked(answer == TickAndOk);
        notice->btnOK->Click();
    }

    QTimer m_timer;
};

class MainTrayTest : public ::testing::Test
{
protected:
    // Writes the data file at the default path, then runs the window's start-up step directly,
    // without showing the window. With a non-empty password the list starts locked.
    std::unique_ptr<TQuillabyMain> start(const QString& password, const QList<DemoEntry>& entries)
    {
        makeDataFile(defaultFile(), password, entries);
        auto window = std::make_unique<TQuillabyMain>();
        window->WMAfterShow();
        return window;
    }

    static QString defaultFile() { return GetProductDocumentsDir() + "qvk-data.qvkx"; }

    // The entries under each keyword item of the tray menu, as the menu shows them.
    static QMap<QString, QStringList> trayLayout(const TQuillabyMain& window,
                                                 QStringList* keywordOrder = nullptr)
    {
        // Only items tagged KeywordTag are keywords; the three fixed items are skipped. QMap sorts
        // its keys, so the menu's own order is returned separately in keywordOrder.
        QMap<QString, QStringList> layout;
        for (QAction* item : Control<QMenu>(window, "pmTools")->actions()) {
            if (item->data().toInt() != TrayMenu::KeywordTag)
                continue;
            const QString keyword = TrayMenu::Caption(item);
            if (keywordOrder)
                *keywordOrder << keyword;
            for (QAction* entry : item->menu()->actions())
                layout[keyword] << TrayMenu::Caption(entry);
        }
        return layout;
    }

    // What the last step posted (window changes, notices) has been delivered when this returns.
    void pump() { testsupport::DeliverPostedEvents(); }

    // Declared before workingFolder, which takes its path from home; members are built in
    // declaration order.
    TempHome home;
    WorkingFolder workingFolder{home.file("cwd")};
    FakeDialogService dialogs;
    TcsMainStyle style;
};

} // namespace

TEST_F(MainTrayTest, TrayMenuListsTheEntriesUnderTheirKeywordsOnlyWhileUnlocked)
{
    auto window = start("pw12", {{"b", "home , work"},
                                 {"A", "home , work"},
                                 {"Glued", "home, work"},
                                 {"Plain", ""},
                                 {"Email", "email"},
                                 {"Post", "mail"}});
    // The start-up's lock command leaves a password-protected list locked.
    ASSERT_TRUE(window->Session().Locked());
    EXPECT_EQ(Control<QSystemTrayIcon>(*window, "tray")->toolTip(), "Quillaby");
    EXPECT_TRUE(Control<QAction>(*window, "mnuTrayLock")->isVisible())
        << "the start-up's lock command shows it";
    EXPECT_EQ(Control<QAction>(*window, "mnuTrayLock")->text(), "Locked");
    // Each popup rebuilds the menu from the current state, so the size is only checked after this
    // call.
    window->Tray().pmToolsPopup();
    ASSERT_EQ(Control<QMenu>(*window, "pmTools")->actions().size(), 3)
        << "a locked list shows only the fixed items";

    TypePasswordAndPressReturn(*window, "pw12");
    EXPECT_EQ(Control<QAction>(*window, "mnuTrayLock")->text(), "Unlocked");
    window->Tray().pmToolsPopup();
    QStringList keywordOrder;
    const QMap<QString, QStringList> layout = trayLayout(*window, &keywordOrder);
    QStringList gridRows;
    gridRows = window->KeywordRows();
    EXPECT_EQ(keywordOrder, gridRows) << "one item per keyword row, in the grid's order";
    EXPECT_EQ(gridRows.value(0), "All Sites");
    EXPECT_EQ(layout.value("All Sites"), (QStringList{"A", "b", "Email", "Glued", "Plain", "Post"}));
    EXPECT_EQ(layout.value("home"), (QStringList{"A", "b"})) << "the comma right after home hides Glued";
    EXPECT_EQ(layout.value("work"), (QStringList{"A", "b", "Glued"}));
    EXPECT_EQ(layout.value("mail"), (QStringList{"Email", "Post"})) << "mail matches the end of email";
    EXPECT_EQ(layout.value("email"), QStringList{"Email"});

    // The log-on items carry the id of their entry.
    QMap<QString, int> ids;
    for (const EntryRow& row : Control<EntryTableModel>(*window, "passgridModel")->Rows())
        ids[row.name] = row.id.toInt();
    // Index 3 is the first keyword item, after the three fixed items, and the first keyword row is
    // "All Sites". Its submenu therefore holds every entry.
    QMenu* allSites = Control<QMenu>(*window, "pmTools")->actions().at(3)->menu();
    for (QAction* entry : allSites->actions()) {
        const int id = ids.value(TrayMenu::Caption(entry));
        ASSERT_NE(id, 0);
        // Every log-on action under an entry carries that entry's id as its data, so a missing id
        // would show up as 0 here.
        for (QAction* logon : entry->menu()->actions())
            EXPECT_EQ(logon->data().toInt(), id) << logon->text().toStdString();
    }

    // Opening again rebuilds; locking empties it again.
    window->Tray().pmToolsPopup();
    EXPECT_EQ(trayLayout(*window), layout);
    window->btnPLockClick();
    window->Tray().pmToolsPopup();
    EXPECT_EQ(Control<QMenu>(*window, "pmTools")->actions().size(), 3);
}

TEST_F(MainTrayTest, HotKeysAreRegisteredFromTheSettingsAndStoredWhenReleased)
{
    auto window = start("", {{"Entry", ""}});
    auto* keys = new RecordingHotKeys;
    window->Tray().SetHotKeys(keys);
    IniFile options(GetOptionsIniPath());

    // A null hotkey leaves the section erased. Key id 1 holds the main hot key and id 3 the add
    // key. The add key is registered only alongside a non-zero main key.
    const struct
    {
        const char* hotkey;
        const char* hotkeyadd;
        QMap<int, int> registered;
    } cases[] = {
        {nullptr, nullptr, {}},
        {"0", "16449", {}}, // the add key alone is not registered
        {"16465", "0", {{1, 16465}}},
        {"16465", "16449", {{1, 16465}, {3, 16449}}},
    };
    for (const auto& c : cases) {
        options.EraseSection("general");
        if (c.hotkey) {
            options.WriteString("general", "hotkey", c.hotkey);
            options.WriteString("general", "hotkeyadd", c.hotkeyadd);
        }
        window->Tray().RegisterHotKeys(true);
        EXPECT_EQ(keys->registered, c.registered) << c.hotkey;
    }
    // The getters keep the values read by the last RegisterHotKeys(true), here from the final
    // case.
    EXPECT_EQ(window->Tray().HotKey(), 16465);
    EXPECT_EQ(window->Tray().HotKeyAdd(), 16449);

    // Released: what the window holds is written (as the options dialog leaves it), nothing stays
    // registered.
    window->Tray().SetHotKeyValues(0x4000 | 'J', window->Tray().HotKeyAdd());
    // Releasing unregisters everything and writes the values the window holds back to the options
    // file, including the one just set with SetHotKeyValues.
    window->Tray().RegisterHotKeys(false);
    EXPECT_TRUE(keys->registered.isEmpty());
    EXPECT_EQ(options.ReadInteger("general", "hotkey", -1), 0x4000 | 'J');
    EXPECT_EQ(options.ReadInteger("general", "hotkeyadd", -1), 16449);
    // No message comes up because RecordingHotKeys reports the keys as available.
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(MainTrayTest, WithoutGlobalKeysTheProgramSaysSoOnceAndStillKeepsTheSettings)
{
    IniFile options(GetOptionsIniPath());
    options.WriteInteger("general", "hotkey", 0x4000 | 'Q');
    options.WriteInteger("general", "hotkeyadd", 0x4000 | 'W');
    // The tests' windows are offscreen: the real global keys are not available there.
    auto window = start("", {{"Entry", ""}});
    // The window keeps its own GlobalHotKeys here, since no RecordingHotKeys is set.
    ASSERT_FALSE(window->Tray().HotKeys()->Available());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.first().line1, "The global hot keys cannot be used on this desktop.");
    EXPECT_FALSE(dialogs.messages.first().line2.isEmpty()) << "the reason is given";

    // Releasing and registering again must neither repeat the message nor wipe the stored keys,
    // which the window writes back on release and on close.
    window->Tray().RegisterHotKeys(false);
    window->Tray().RegisterHotKeys(true);
    EXPECT_EQ(dialogs.messages.size(), 1) << "said once";
    EXPECT_EQ(options.ReadInteger("general", "hotkeyadd", 0), 0x4000 | 'W');
    window->SetCloseMode(0);
    window->close();
    EXPECT_EQ(options.ReadInteger("general", "hotkey", 0), 0x4000 | 'Q');
    EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST_F(MainTrayTest, TheAddKeyBringsTheWindowBackAndStartsAnEntryOnlyWhenUnlocked)
{
    // "Hide" set to "False" is what TickAndOk stores in the notice test, so no minimise notice
    // comes up here, and this test has no NoticeAnswerer.
    UserRegistry().WriteString(TtcsMinimize::RegistryKey(), "Hide", "False");
    IniFile options(GetOptionsIniPath());
    auto window = start("pw12", {{"Entry", ""}});
    auto* keys = new RecordingHotKeys;
    window->Tray().SetHotKeys(keys);
    options.WriteInteger("general", "hotkey", 0x4000 | 'Q');
    options.WriteInteger("general", "hotkeyadd", 0x4000 | 'W');
    window->Tray().RegisterHotKeys(true);
    int edits = 0;
    bool fromHotKey = false;
    window->Entries().SetEditEntryDialog([&](caBlock&, const QStringList&, bool mode) {
        ++edits;
        fromHotKey = mode;
        return false;
    });

    window->show();
    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());
    // Emitting the signal with the add key's atom stands for the key being pressed.
    emit keys->activated(window->Tray().HotKeyAddAtom());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(edits, 0) << "locked: no editor";
    EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1);

    TypePasswordAndPressReturn(*window, "pw12");
    window->hide();
    emit keys->activated(window->Tray().HotKeyAtom());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(edits, 0) << "the first key only brings the window back";

    window->hide();
    emit keys->activated(window->Tray().HotKeyAddAtom());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(edits, 1);
    EXPECT_TRUE(fromHotKey) << "the editor starts from the browser's history";

    // An id matching neither atom is ignored.
    emit keys->activated(7); // no hot key of this window
    EXPECT_EQ(edits, 1);
}

TEST_F(MainTrayTest, StayOnTopSwitchesTheFlagTheButtonAndItsCaption)
{
    NoticeAnswerer notices;
    auto window = start("", {{"Entry", ""}});
    window->show();
    window->setGeometry(100, 120, 640, 400);
    const QRect geometry = window->geometry();
    QAbstractButton* button = window->Ribbon()->Button("btnFStayOnTop");

    // Three toggles, checked after each: the window flag, the checked state and the caption all
    // follow StayOnTop, while visibility and geometry survive the flag change.
    const struct
    {
        bool onTop;
        const char* caption;
    } steps[] = {{true, "At Top"}, {false, "Stay at Top"}, {true, "At Top"}};
    for (const auto& step : steps) {
        ASSERT_TRUE(window->RunCommand("btnFStayOnTop"));
        EXPECT_EQ(window->StayOnTop(), step.onTop);
        EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), step.onTop);
        EXPECT_EQ(button->isChecked(), step.onTop);
        EXPECT_EQ(button->text(), step.caption);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->geometry(), geometry);
    }
    pump();
    EXPECT_EQ(notices.shown, 0) << "re-creating the window is no minimise request";
    // SetWindowTopmost refuses a child widget such as the grid and returns false.
    EXPECT_FALSE(SetWindowTopmost(Control<QTableView>(*window, "passgrid"), true)) << "not a window";
}

TEST_F(MainTrayTest, CloseBoxLocksAndHidesAndTheTrayBringsThePasswordPageBack)
{
    NoticeAnswerer notices;
    auto window = start("pw12", {{"Entry", ""}});
    TypePasswordAndPressReturn(*window, "pw12");
    window->show();
    // Close mode 999 turns the close box into lock and hide. The close event is ignored, so
    // close() returns false.
    ASSERT_EQ(window->CloseMode(), 999);

    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->Session().Locked());
    // No notification area offscreen: the window goes to the task bar.
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(notices.shown, 1);

    window->Tray().trayDblClick();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1) << "the password page";

    // The Hide button and the tray's Lock item take the same roads.
    ASSERT_TRUE(window->RunCommand("btnHide"));
    EXPECT_TRUE(window->isMinimized());
    window->Tray().mnuTrayLockClick();
    EXPECT_FALSE(window->isMinimized()) << "a locked list comes back first";
    EXPECT_EQ(notices.shown, 2);

    // Mode 0 makes close end the program, which raises no minimise notice.
    window->SetCloseMode(0);
    EXPECT_TRUE(window->close());
    pump();
    EXPECT_EQ(notices.shown, 2) << "ending the program is no minimise";
}

TEST_F(MainTrayTest, MinimiseNoticeComesUntilDontShowAgainAndItsCloseBoxCancels)
{
    NoticeAnswerer notices;
    auto window = start("", {{"Entry", ""}});
    window->show();
    // Without a password the start-up step has already ended.
    ASSERT_TRUE(window->Session().FirstShow() == false);

    // The close box of the notice drops the request.
    notices.answer = NoticeAnswerer::CloseBox;
    window->showMinimized();
    EXPECT_EQ(notices.shown, 1);
    EXPECT_FALSE(window->isMinimized());

    // Hiding the window (as the tray does) asks the same way.
    notices.answer = NoticeAnswerer::Ok;
    // The hide is handled through posted events, so pump() must run before the notice can be
    // counted.
    window->hide();
    pump();
    EXPECT_EQ(notices.shown, 2);
    window->show();

    notices.answer = NoticeAnswerer::TickAndOk;
    window->showMinimized();
    EXPECT_EQ(notices.shown, 3);
    EXPECT_TRUE(window->isMinimized());
    // Ticking and OK stores "Hide" as "False", after which neither minimising nor hiding asks
    // again.
    EXPECT_EQ(UserRegistry().ReadString(TtcsMinimize::RegistryKey(), "Hide", ""), "False");

    window->showNormal();
    window->showMinimized();
    EXPECT_TRUE(window->isMinimized());
    window->showNormal();
    window->hide();
    pump();
    EXPECT_EQ(notices.shown, 3) << "not after \"Don't show this again\"";
}

TEST_F(MainTrayTest, TheFirstMinimiseEndsTheStartUpStep)
{
    UserRegistry().WriteString(TtcsMinimize::RegistryKey(), "Hide", "False");
    IniFile(GetOptionsIniPath()).WriteString("data", "lastfile", defaultFile());
    auto window = start("pw12", {{"Entry", ""}});
    // The last file's pending password keeps the start-up step open until the window is first
    // minimised.
    ASSERT_TRUE(window->Session().FirstShow()) << "the last file's pending password keeps it";
    window->show();
    window->showMinimized();
    EXPECT_FALSE(window->Session().FirstShow());
}

TEST_F(MainTrayTest, StayOnTopLeavesAnUnlockedListOpen)
{
    NoticeAnswerer notices;
    IniFile(GetOptionsIniPath()).WriteString("data", "lastfile", defaultFile());
    auto window = start("pw12", {{"Entry", ""}});
    window->show();
    pump();
    TypePasswordAndPressReturn(*window, "pw12");
    ASSERT_FALSE(window->Session().Locked());
    ASSERT_TRUE(window->Session().FirstShow()) << "the start-up step ended at the password";

    // Re-creating the window for the flag change must not rerun the start-up lock.
    ASSERT_TRUE(window->RunCommand("btnFStayOnTop"));
    pump();
    EXPECT_FALSE(window->Session().Locked()) << "re-creating the window is no new start";
    EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 0);
}

TEST_F(MainTrayTest, CaptureDonePageStaysOnTopUntilTheWizardEndsAndGoToEditOpensTheEntry)
{
    NoticeAnswerer notices;
    auto window = start("", {{"Bank", ""}, {"Shop", ""}});
    window->show();
    // Reads the window flag directly, apart from the StayOnTop setting, which the wizard's raising
    // must not change.
    const auto onTop = [&] { return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint); };

    // Not top-most before: the done page raises the window, the end of the wizard lowers it.
    ASSERT_TRUE(window->RunCommand("btnPAddB"));
    emit Control<AddWizardPage>(*window, "pgAdd")->doneShown();
    pump();
    EXPECT_TRUE(onTop());
    emit Control<AddWizardPage>(*window, "pgAdd")->finished();
    pump();
    EXPECT_FALSE(onTop());
    EXPECT_FALSE(window->StayOnTop());

    // Top-most before: it stays so, whether or not the done page showed.
    ASSERT_TRUE(window->RunCommand("btnFStayOnTop"));
    for (bool donePage : {true, false}) {
        ASSERT_TRUE(window->RunCommand("btnPAddB"));
        if (donePage)
            emit Control<AddWizardPage>(*window, "pgAdd")->doneShown();
        pump();
        emit Control<AddWizardPage>(*window, "pgAdd")->finished();
        pump();
        EXPECT_TRUE(onTop()) << donePage;
        EXPECT_TRUE(window->StayOnTop()) << donePage;
    }

    // "Go to Edit Detail Screen After this" edits the entry the capture made.
    QStringList edited;
    window->Entries().SetEditEntryDialog([&](caBlock& entry, const QStringList&, bool mode) {
        EXPECT_TRUE(mode);
        edited << entry.name;
        return false;
    });
    // Rows come as Bank then Shop, so index 1 is Shop. Selecting row 0 (Bank) shows that the edit
    // follows the id given, not the selection, and an id of -1 opens nothing.
    const int shopId = Control<EntryTableModel>(*window, "passgridModel")->Rows().at(1).id.toInt();
    Control<QTableView>(*window, "passgrid")->selectRow(0);
    emit Control<AddWizardPage>(*window, "pgAdd")->editRequested(shopId);
    emit Control<AddWizardPage>(*window, "pgAdd")->editRequested(-1);
    EXPECT_EQ(edited, QStringList{"Shop"});
}
