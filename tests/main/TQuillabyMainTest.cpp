/*
 * Drives the program's main window end to end under gtest. Each test writes data files into a
 * temporary home with makeDataFile, builds a window with start(), and then works it through
 * RunCommand, named child controls and real key and mouse events. FakeDialogService records every
 * message box and answers questions from a queue, so no box blocks a test. The helpers read back
 * model rows, focus and the password page's file label, and FirstDialog acts on a modal dialog
 * that a command opens while it runs. A separate EntryStore reads the files back from disk, which
 * proves what was written and not only what the window holds.
 */
#include "main/TQuillabyMain.h"

#include "DemoDataFile.h"
#include "MainWindowControls.h"
#include "MainWindowGrid.h"
#include "main/EntryTableModel.h"
#include "main/MainRibbon.h"
#include "main/TcsMainStyle.h"
#include "main/TtcsMinimize.h"
#include "platform/IniFile.h"
#include "platform/UserRegistry.h"
#include "store/Settings.h"
#include "support/FakeDialogService.h"
#include "support/FullDisk.h"
#include "support/QtPrinters.h"
#include "support/RecordingProgram.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "support/WorkingFolder.h"
#include "toolkit/TvaButton.h"
#include "tools/options/TcsToolsOptions.h"
#include "tools/reports/TcsToolsReport.h"
#include "tools/screenshot/TcsToolsFlash.h"
#include "tools/screenshot/TcsToolsScreenShot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

// Reads the names from the entry model in the model's own order, so the result reflects the active
// keyword filter, search and sort. The tests take an empty list to mean that no entries are
// exposed.
QStringList rowNames(TQuillabyMain& window)
{
    QStringList names;
    for (const EntryRow& row : Control<EntryTableModel>(window, "passgridModel")->Rows())
        names << row.name;
    return names;
}

using testsupport::linksCaption;
using testsupport::shownNames;

// Shows the window and waits until it has the keyboard, as it has for a user in front of it.
void showActive(TQuillabyMain& window)
{
    // The 30 second wait gives a slow window manager time to grant focus. A failed ASSERT returns
    // only from this helper, so the calling test goes on without focus and fails at a later check.
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
}

// The key helpers send to whatever has the application's focus and never to a chosen widget, so
// they exercise the real focus chain.
QWidget* focused()
{
    return QApplication::focusWidget();
}

// Stops early when nothing has focus, because QTest::keyClicks needs a target widget. In that case
// no text is typed at all.
void typeInto(const QString& text)
{
    ASSERT_NE(focused(), nullptr);
    QTest::keyClicks(focused(), text);
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    ASSERT_NE(focused(), nullptr);
    QTest::keyClick(focused(), key, modifiers);
}

// Clicks the centre of the keyword cell as a user would, so the grid's own click handling applies
// the filter. The helper stops unless exactly one cell matches, so a keyword that is missing or
// listed twice ends it.
void clickKeyword(TQuillabyMain& window, const QString& keyword)
{
    const QList<QTableWidgetItem*> items =
        Control<QTableWidget>(window, "grKeywords")->findItems(keyword, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << keyword.toStdString();
    QTest::mouseClick(Control<QTableWidget>(window, "grKeywords")->viewport(), Qt::LeftButton, {},
                      Control<QTableWidget>(window, "grKeywords")->visualItemRect(items.first()).center());
}

// The password page names the file it asks for: the path's end as the label shows it, the whole
// path as its tip.
::testing::AssertionResult pageNames(TQuillabyMain& window, const QString& path)
{
    auto* label = Control<QLabel>(window, "lblFile");
    const QString shown = label->text();
    // Only the label's ending file name is compared, so any text or shortening before the name
    // passes. The tip must equal the whole path with the platform's native separators.
    if (label->isVisible() && shown.endsWith(QFileInfo(path).fileName()) &&
        label->toolTip() == QDir::toNativeSeparators(path))
        return ::testing::AssertionSuccess();
    // The failure message carries the label text, its tip and whether it is hidden, so a mismatch
    // shows what the page named instead.
    return ::testing::AssertionFailure()
           << "the page shows \"" << shown.toStdString() << "\" (tip \"" << label->toolTip().toStdString()
           << "\"" << (label->isVisible() ? "" : ", hidden") << ")";
}

// Returns an empty array when the file cannot be opened. A missing file and an empty file
// therefore compare alike.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Acts on the first dialog that comes up, whenever the command lets it come (a command drops the
// keys still queued before its dialog opens, which runs the event loop).
class FirstDialog
{
public:
    // The timer polls every 5 ms for an active modal widget. A single shot at a fixed moment could
    // fire before the dialog exists, because the command may run the event loop before it opens
    // its dialog.
    FirstDialog()
    {
        QObject::connect(&m_watcher, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                // Stopped before the action runs, so one Expect handles exactly one dialog, even
                // if the action opens another.
                m_watcher.stop();
                m_act(modal);
            }
        });
    }

    // Must be called before the command that opens the dialog, because the command blocks inside
    // the dialog's own event loop. Calling it again replaces the action and restarts the polling.
    void Expect(std::function<void(QWidget*)> act)
    {
        m_act = std::move(act);
        m_watcher.start(5);
    }

private:
    // Held by value, so the polling ends when the FirstDialog goes out of scope.
    QTimer m_watcher;
    std::function<void(QWidget*)> m_act;
};

// Each test gets a fresh temporary home, working folder, fake dialog service and main style. The
// members are built in declaration order, and home must come first because workingFolder takes one
// of its paths.
class MainWindowTest : public ::testing::Test
{
protected:
    MainWindowTest()
    {
        // The application object must exist before any widget is made. The template written here
        // has no password and three entries with comma-separated keyword lists.
        TestApplication();
        makeDataFile(home.file("template.qvd"), QString(),
                     {{"Web Mail", "Mail, Demo"}, {"Bank", "Finance, Demo"}, {"Shop", "Shopping"}});
    }
    // The template path has to be set before WMAfterShow, which the tests show chooses the
    // start-up file: the remembered last file, then the default file, then a copy of the template.
    // The window is not shown here, so tests that need focus or real events show it themselves.
    std::unique_ptr<TQuillabyMain> start()
    {
        auto window = std::make_unique<TQuillabyMain>();
        window->Files().SetTemplatePath(home.file("template.qvd"));
        window->WMAfterShow();
        return window;
    }

    // The file that a first start creates, and the one opened when no remembered file exists.
    QString defaultFile() const { return GetProductDocumentsDir() + "qvk-data.qvkx"; }

    TempHome home;
    // Built from a path inside home, which is why home is declared before it.
    WorkingFolder workingFolder{home.file("cwd")};
    // Records each message box in messages and answers questions from the queued answers instead
    // of showing anything.
    FakeDialogService dialogs;
    TcsMainStyle style;
};

} // namespace

TEST_F(MainWindowTest, FirstStartCopiesTheTemplateAndAsksForTheFirstPassword)
{
    // With no data file yet, start copies the template to the default path. It then shows notebook
    // page 2, the new-password page, with that path filled in.
    auto window = start();
    ASSERT_TRUE(QFile::exists(defaultFile()));
    EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 2);
    EXPECT_EQ(Control<QLineEdit>(*window, "edtData")->text(), defaultFile());

    // Each refused case must raise exactly one notice and leave page 2 showing. Three characters
    // fall below the minimum of 4, the seventeen-character string is above the maximum of 16, and
    // "abcd" against "abce" fails the match check.
    const struct
    {
        QString first, second, notice;
    } refused[] = {{"abc", "abc", "Password needs to be 4 characters minimum."},
                   {"12345678901234567", "12345678901234567", "Password needs to be 16 characters maximum."},
                   {"abcd", "abce", "Both Passwords don't match. Please reenter your password"}};
    for (const auto& r : refused) {
        // Cleared for each case, so the size check counts only this attempt's notice.
        dialogs.messages.clear();
        Control<QLineEdit>(*window, "edtNew")->setText(r.first);
        Control<QLineEdit>(*window, "edtNew2")->setText(r.second);
        window->btnApplyClick();
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_EQ(dialogs.messages.first().line1, r.notice);
        EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 2);
    }

    Control<QLineEdit>(*window, "edtNew")->setText("Pass1234");
    Control<QLineEdit>(*window, "edtNew2")->setText("Pass1234");
    // An accepted new password locks the list and asks for it again on page 1. Only after it is
    // typed does page 0 show the rows, sorted by name: Bank, Shop, Web Mail, although the template
    // held Web Mail first.
    window->btnApplyClick();
    EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1)
        << "the new password is asked once more";
    EXPECT_TRUE(window->Session().Locked());
    TypePasswordAndPressReturn(*window, "Pass1234");
    EXPECT_FALSE(window->Session().Locked());
    EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 0);
    EXPECT_EQ(rowNames(*window), (QStringList{"Bank", "Shop", "Web Mail"}));

    // A separate store reads only the admin section from disk, which proves the password reached
    // the file and not just memory.
    EntryStore check;
    check.SetDataFile(defaultFile());
    check.ReadXMLAdmin();
    EXPECT_EQ(check.MasterPassword, "Pass1234");
}

TEST_F(MainWindowTest, LastFileAndDefaultFileRoadsLockBehindTheirPasswords)
{
    makeDataFile(home.file("last.qvkx"), "lastpw", {{"From Last", ""}});
    // The options ini's [data] lastfile value is what start reads to choose the remembered file.
    IniFile(GetOptionsIniPath()).WriteString("data", "lastfile", home.file("last.qvkx"));
    {
        auto window = start();
        // The remembered file wins over the default one, and its password locks it on page 1.
        EXPECT_EQ(window->Store().DataFile(), home.file("last.qvkx"));
        EXPECT_TRUE(window->Session().Locked());
        EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1);
        TypePasswordAndPressReturn(*window, "lastpw");
        EXPECT_EQ(rowNames(*window), QStringList{"From Last"});
        // With close mode 0, close really closes the window. The close-box test shows the default
        // refuses to close and locks the list instead.
        window->SetCloseMode(0);
        window->close();
    }

    // A remembered file that is gone is forgotten; the default data file is opened instead.
    QFile::remove(home.file("last.qvkx"));
    // The default file has no password, so this start shows its rows on page 0 at once, without
    // asking.
    makeDataFile(defaultFile(), "", {{"Default One", ""}});
    auto window = start();
    EXPECT_EQ(window->Store().DataFile(), defaultFile());
    EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 0);
    EXPECT_EQ(rowNames(*window), QStringList{"Default One"});
}

TEST_F(MainWindowTest, LockedListRefusesEveryCommandThatReachesEntriesOrFiles)
{
    makeDataFile(defaultFile(), "pw12", {{"Entry", ""}});
    auto window = start();
    ASSERT_TRUE(window->Session().Locked());
    bool opened = false;
    // Both choosers set the flag. Any command that gets as far as asking for a path shows up, even
    // though the chooser returns an empty one.
    window->Files().SetChooseFileToOpen([&] {
        opened = true;
        return QString();
    });
    window->Files().SetChooseFileToSave([&] {
        opened = true;
        return QString();
    });
    // While the list is locked, RunCommand must return false for every one of these names, and no
    // chooser may run.
    for (const char* command : {"btnFOpen", "btnFOpen2", "btnFSave", "btnFNew", "btnPLogon", "btnCopy",
                                "btnEExp", "btnDBackup", "btnDRestore", "btnDExport", "btnReport"})
        EXPECT_FALSE(window->RunCommand(command)) << command;
    EXPECT_FALSE(opened);

    // Shortcuts go the same way as the buttons.
    window->show();
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(opened);

    TypePasswordAndPressReturn(*window, "pw12");
    // Once unlocked, btnFOpen reaches the chooser, which shows the flag could have been set all
    // along.
    EXPECT_TRUE(window->RunCommand("btnFOpen"));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(window->RunCommand("btnPLock")) << "the lock itself always works";
    EXPECT_TRUE(window->Session().Locked());
}

TEST_F(MainWindowTest, SearchAndKeywordFilterWorkOnTheFile)
{
    makeDataFile(defaultFile(), "",
                 {{"Bank of Tests", "Finance"}, {"Mail Box", "Mail"}, {"BANKING", "Finance, Mail"}});
    auto window = start();
    // Typing into the combo's line edit, and not setEditText, drives the filter key by key. The
    // match ignores case, so "bank" finds BANKING, and Bank of Tests sorts first because "bank "
    // precedes "banki" when case is ignored.
    QTest::keyClicks(Control<QComboBox>(*window, "edtSearch")->lineEdit(), "bank");
    EXPECT_EQ(rowNames(*window), (QStringList{"Bank of Tests", "BANKING"}));

    // With the search empty, the keyword grid lists All Sites first and then each distinct keyword
    // split from the comma lists. Finance and Mail appear once each, although BANKING names both.
    Control<QComboBox>(*window, "edtSearch")->setEditText("");
    EXPECT_EQ(window->KeywordRows(), (QStringList{"All Sites", "Finance", "Mail"}));
    window->show();
    // The window must be exposed before any click, because visualItemRect and mouse positions need
    // laid-out geometry.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const auto clickKeyword = [&window](const QString& keyword) {
        auto* grid = Control<QTableWidget>(*window, "grKeywords");
        const QList<QTableWidgetItem*> items = grid->findItems(keyword, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << keyword.toStdString();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(items[0]).center());
    };
    clickKeyword("Mail");
    // BANKING's list "Finance, Mail" contains Mail, so two rows show. The column header then names
    // the keyword and the count of 2, ending in a space.
    EXPECT_EQ(rowNames(*window), (QStringList{"BANKING", "Mail Box"}));
    EXPECT_EQ(Control<EntryTableModel>(*window, "passgridModel")
                  ->headerData(0, Qt::Horizontal, Qt::DisplayRole)
                  .toString(),
              "Shortcuts Filtered by Keyword: Mail (2 items) ");
    // All Sites removes the keyword filter, and all three rows come back.
    clickKeyword("All Sites");
    EXPECT_EQ(rowNames(*window).size(), 3);
}

TEST_F(MainWindowTest, TabLeavesTheKeywordListAndTheEntryListWhateverTheyHold)
{
    // Rows of several cells (the entry list's hidden columns included) once kept Tab inside the
    // table, cell after cell and round again: a keyboard user could not get out.
    makeDataFile(defaultFile(), "", {{"Bank", "Finance"}, {"Mail Box", "Mail"}, {"Shop", "Shopping"}});
    auto window = start();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* keywords = Control<QTableWidget>(*window, "grKeywords");
    auto* grid = Control<QTableView>(*window, "passgrid");
    const QList<QTableWidgetItem*> mail = keywords->findItems("Mail", Qt::MatchExactly);
    ASSERT_EQ(mail.size(), 1);
    QTest::mouseClick(keywords->viewport(), Qt::LeftButton, {}, keywords->visualItemRect(mail[0]).center());
    // The click must move focus into the keyword grid, so that Tab starts from there.
    ASSERT_EQ(QApplication::focusWidget(), keywords);

    // One Tab moves focus to the entry list without changing the keyword row or the filtered rows,
    // so Mail Box stays alone.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(keywords->currentRow(), mail[0]->row());
    EXPECT_EQ(rowNames(*window), QStringList{"Mail Box"});

    // A second Tab leaves the entry list for another widget. Two Backtabs then walk back through
    // the list to the keywords, so neither table keeps Tab to itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), grid);
    EXPECT_NE(QApplication::focusWidget(), keywords);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), keywords);
}

TEST_F(MainWindowTest, NewCreatesAFileWithEmptyAdminValuesAndNeverReKeysAnExistingOne)
{
    makeDataFile(defaultFile(), "", {{"Old", ""}});
    auto window = start();
    // A leftover admin value on the open store checks that a new file starts with empty admin
    // values and does not inherit this one.
    window->Store().AdminM2 = "left over";
    // The stub answers mode 0 with a path and a password, and leaves the last bool untouched.
    // Returning true accepts the dialog.
    window->Files().SetFileNewDialog([&](int& mode, QString& path, QString& password, bool&) {
        mode = 0;
        path = home.file("fresh.qvkx");
        password = "newpass";
        return true;
    });
    ASSERT_TRUE(window->RunCommand("btnFNew"));
    EXPECT_EQ(window->Store().DataFile(), home.file("fresh.qvkx"));
    // The new file becomes the open one, unlocked under the password just chosen. Its AdminM2 on
    // disk is empty.
    EXPECT_FALSE(window->Session().Locked());
    EntryStore check;
    check.SetDataFile(home.file("fresh.qvkx"));
    check.ReadXMLAdmin();
    EXPECT_EQ(check.MasterPassword, "newpass");
    EXPECT_EQ(check.AdminM2, "");

    // "Create" on a path that holds a file opens it with its own password.
    makeDataFile(home.file("other.qvkx"), "otherpw", {{"Other", ""}});
    // The bytes are read before the second Create, so the file can be shown to be unchanged
    // afterwards.
    const QByteArray before = [&] {
        QFile f(home.file("other.qvkx"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    window->Files().SetFileNewDialog([&](int& mode, QString& path, QString& password, bool&) {
        mode = 0;
        path = home.file("other.qvkx");
        password = "hijack";
        return true;
    });
    ASSERT_TRUE(window->RunCommand("btnFNew"));
    // Because the path already holds a file, the window asks for that file's own password on page
    // 1 and keeps "otherpw" as the master password. The "hijack" password never reaches the disk,
    // which still holds the earlier bytes.
    EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1);
    EXPECT_EQ(window->Store().MasterPassword, "otherpw");
    QFile f(home.file("other.qvkx"));
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(MainWindowTest, AFileJustCreatedTakesNewOpenAndStayOnTopAtOnce)
{
    makeDataFile(defaultFile(), "", {{"Old", ""}});
    auto window = start();
    showActive(*window);
    int newDialogs = 0;
    // Each call names a new numbered file, so the second Ctrl+N can be told apart from the first:
    // fresh1, then fresh2.
    window->Files().SetFileNewDialog([&](int& mode, QString& path, QString& password, bool&) {
        ++newDialogs;
        mode = 0;
        path = home.file(QString("fresh%1.qvkx").arg(newDialogs));
        password = "newpass";
        return true;
    });
    int openDialogs = 0;
    window->Files().SetChooseFileToOpen([&] {
        ++openDialogs;
        return QString();
    });
    // Ctrl+N through the focused widget runs the stub once, and the window ends up unlocked on
    // fresh1.
    pressKey(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(newDialogs, 1);
    ASSERT_EQ(window->Store().DataFile(), home.file("fresh1.qvkx"));
    ASSERT_FALSE(window->Session().Locked());

    // Right after creation, the file commands and stay-on-top must already be enabled.
    for (const char* name : {"btnFNew", "btnFNew2", "btnFOpen", "btnFOpen2", "btnFStayOnTop"})
        EXPECT_TRUE(window->Ribbon()->Button(name)->isEnabled()) << name;
    // Each shortcut must act on the file just created: Ctrl+O reaches the chooser, Ctrl+N makes
    // fresh2, and Ctrl+T flips stay-on-top.
    pressKey(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(openDialogs, 1);
    pressKey(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(newDialogs, 2);
    EXPECT_EQ(window->Store().DataFile(), home.file("fresh2.qvkx"));
    const bool onTop = window->StayOnTop();
    pressKey(Qt::Key_T, Qt::ControlModifier);
    EXPECT_NE(window->StayOnTop(), onTop);
}

TEST_F(MainWindowTest, NoCaptionNamesABrowserTheProgramDoesNotDriveNorTheProgramTwice)
{
    makeDataFile(defaultFile(), "", {{"Entry", ""}});
    auto window = start();
    // The word boundaries keep the two-letter name from matching inside longer words.
    static const QRegularExpression otherBrowser(QStringLiteral("\\bIE\\b|Internet Explorer"));
    QStringList found;
    // Records the owner's object name together with the offending text, so a failure lists where
    // each text sits.
    const auto check = [&](const QObject* owner, const QStringList& texts) {
        for (const QString& text : texts)
            if (text.contains(otherBrowser))
                found << owner->objectName() + ": " + text;
    };
    // Buttons, actions and labels are scanned through their text, tooltips and, where they exist,
    // status tips.
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        check(button, {button->text(), button->toolTip(), button->statusTip()});
    for (const QAction* action : window->findChildren<QAction*>())
        check(action, {action->text(), action->toolTip(), action->statusTip()});
    for (const QLabel* label : window->findChildren<QLabel*>())
        check(label, {label->text(), label->toolTip()});
    EXPECT_EQ(found, QStringList());

    // The browser-add button names no particular browser, only "using Browser".
    EXPECT_EQ(window->Ribbon()->Button("btnPAddB")->text(), "using Browser");
    // The window system adds the program's name to a title that does not end with it: the title
    // is the name alone, so that it is not shown twice.
    EXPECT_EQ(window->windowTitle(), QApplication::applicationDisplayName());
}

TEST_F(MainWindowTest, DemoDatabaseIsOpenedWithItsOwnPasswordAndReplacedOnlyWhenConfirmed)
{
    makeDataFile(defaultFile(), "demopw", {{"Mine", ""}});
    makeDataFile(home.file("current.qvkx"), "", {{"Current", ""}});
    IniFile(GetOptionsIniPath()).WriteString("data", "lastfile", home.file("current.qvkx"));
    auto window = start();
    // The stub answers mode 2 with force false. The test then expects the default file, which
    // holds "demopw", to be opened and its own password asked for.
    window->Files().SetFileNewDialog([&](int& mode, QString&, QString&, bool& force) {
        mode = 2;
        force = false;
        return true;
    });
    ASSERT_TRUE(window->RunCommand("btnFNew2"));
    EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1)
        << "its own password is asked, not a new one";
    EXPECT_EQ(window->Store().MasterPassword, "demopw");

    // A wrong password returns to the file that was open before, current.qvkx, along with its
    // empty master password.
    TypePasswordAndPressReturn(*window, "wrong");
    EXPECT_EQ(window->Store().DataFile(), home.file("current.qvkx"));
    EXPECT_EQ(window->Store().MasterPassword, "") << "the previous file's admin values come back";

    // With force true the replacement must first ask a question. The queued reply 2 declines it,
    // so the demo file on disk keeps "demopw".
    window->Files().SetFileNewDialog([&](int& mode, QString&, QString&, bool& force) {
        mode = 2;
        force = true;
        return true;
    });
    dialogs.answers = {2};
    // The empty password is current.qvkx's own, so these steps leave that file unlocked before
    // btnFNew runs.
    TypePasswordAndPressReturn(*window, "");
    window->btnPLockClick();
    TypePasswordAndPressReturn(*window, "");
    ASSERT_TRUE(window->RunCommand("btnFNew"));
    ASSERT_FALSE(dialogs.messages.isEmpty());
    // The last message must be the replacement question, not a plain notice.
    EXPECT_TRUE(dialogs.messages.last().question);
    EntryStore check;
    check.SetDataFile(defaultFile());
    check.ReadXMLAdmin();
    EXPECT_EQ(check.MasterPassword, "demopw") << "answering No keeps the demo file";
}

TEST_F(MainWindowTest, SaveAsWritesTheCollectionToTheNewPathAndWorksOnIt)
{
    makeDataFile(defaultFile(), "", {{"Keep Me", ""}});
    auto window = start();
    makeDataFile(home.file("taken.qvkx"), "", {{"Taken", ""}});
    // The chosen path already holds a file. The queued reply 2 refuses to replace it, so the store
    // stays on the default file.
    window->Files().SetChooseFileToSave([&] { return home.file("taken.qvkx"); });
    dialogs.answers = {2};
    ASSERT_TRUE(window->RunCommand("btnFSave"));
    EXPECT_EQ(window->Store().DataFile(), defaultFile()) << "declining the replacement changes nothing";

    // Saving to a fresh path writes the collection there and makes it the open file, with exactly
    // one entry.
    window->Files().SetChooseFileToSave([&] { return home.file("copy.qvkx"); });
    ASSERT_TRUE(window->RunCommand("btnFSave"));
    EXPECT_EQ(window->Store().DataFile(), home.file("copy.qvkx"));
    EXPECT_EQ(window->Store().ReadXMLCount(), 1);
    // ReadWriteXMLBlock reads when Read is 1 and writes when it is 0, as the tests use it.
    // NodeIndex 1 here is the saved entry.
    caBlock block;
    block.Read = 1;
    block.NodeIndex = 1;
    ASSERT_TRUE(window->Store().ReadWriteXMLBlock(block));
    EXPECT_EQ(block.name, "Keep Me");

    // Closing the file clears the path and the FileOpen flag, shows the password page and disables
    // Save.
    window->Files().btnFCloseClick();
    EXPECT_EQ(window->Store().DataFile(), "");
    EXPECT_FALSE(window->Store().FileOpen);
    EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1);
    EXPECT_FALSE(window->Ribbon()->Button("btnFSave")->isEnabled());
}

TEST_F(MainWindowTest, CloseBoxKeepsTheProgramRunningAndLocksTheList)
{
    makeDataFile(defaultFile(), "pw99", {{"Entry", ""}});
    auto window = start();
    TypePasswordAndPressReturn(*window, "pw99");
    // Going to the tray would show the minimise notice, which has tests of its own.
    UserRegistry().WriteString(TtcsMinimize::RegistryKey(), "Hide", "False");
    window->show();
    // The close box returns false: the window keeps running, and the list is locked.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->Session().Locked());
    window->SetCloseMode(0);
    EXPECT_TRUE(window->close());
    // A real close stores the open file's path under [data] lastfile for the next start.
    EXPECT_EQ(IniFile(GetOptionsIniPath()).ReadString("data", "lastfile", ""), defaultFile());
}

TEST_F(MainWindowTest, OpenAsksTheFilesOwnPasswordAndARefusalRestoresThePreviousFile)
{
    makeDataFile(defaultFile(), "first1", {{"First", ""}});
    makeDataFile(home.file("second.qvkx"), "second2", {{"Second", ""}});
    auto window = start();
    TypePasswordAndPressReturn(*window, "first1");
    // Marks the first file's admin values, so the test can see whether they come back after the
    // refused open.
    window->Store().AdminM2 = "first's m2";
    window->Files().SetChooseFileToOpen([&] { return home.file("second.qvkx"); });

    // Opening the second file shows page 1 at once, and the model holds no rows until its password
    // is given.
    ASSERT_TRUE(window->RunCommand("btnFOpen"));
    EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1);
    EXPECT_TRUE(Control<EntryTableModel>(*window, "passgridModel")->Rows().isEmpty())
        << "the entries stay hidden until the password";
    // The first file's password is refused for the second file. The window then falls back to the
    // first file with its password, its AdminM2 and the invalid-password notice.
    TypePasswordAndPressReturn(*window, "first1");
    EXPECT_EQ(window->Store().DataFile(), defaultFile());
    EXPECT_EQ(window->Store().MasterPassword, "first1");
    EXPECT_EQ(window->Store().AdminM2, "first's m2");
    EXPECT_EQ(Control<QLabel>(*window, "lblInfo")->text(), "Password is invalid. Please try again");

    // Closing now writes the first file's own admin values back into it, nothing of the second.
    window->SetCloseMode(0);
    window->close();
    EntryStore check;
    check.SetDataFile(defaultFile());
    check.ReadXMLAdmin();
    EXPECT_EQ(check.MasterPassword, "first1");
    EXPECT_EQ(check.AdminM2, "first's m2");

    // A fresh window shows that the second file opens with its own password and shows its one
    // entry.
    auto again = start();
    TypePasswordAndPressReturn(*again, "first1");
    again->Files().SetChooseFileToOpen([&] { return home.file("second.qvkx"); });
    ASSERT_TRUE(again->RunCommand("btnFOpen"));
    TypePasswordAndPressReturn(*again, "second2");
    EXPECT_EQ(again->Store().DataFile(), home.file("second.qvkx"));
    EXPECT_EQ(rowNames(*again), QStringList{"Second"});
}

TEST_F(MainWindowTest, GridKeysAndMenuFollowTheCommands)
{
    makeDataFile(defaultFile(), "", {{"A", ""}, {"B", ""}, {"C", ""}});
    auto window = start();
    window->show();
    Control<QTableView>(*window, "passgrid")->setFocus();
    // The third row is selected, then Down is pressed in the grid. Status panel 5 is expected to
    // read 3/-/3.
    Control<QTableView>(*window, "passgrid")->selectRow(2);
    QTest::keyClick(Control<QTableView>(*window, "passgrid"), Qt::Key_Down);
    EXPECT_EQ(StatusPanel(*window, 5)->text(), "3/-/3");
    // Every action of the context menu except mnuPmRename must carry non-empty data, and the menu
    // holds exactly 10 actions.
    for (QAction* action : Control<QMenu>(*window, "pmCat")->actions())
        EXPECT_FALSE(action->data().toString().isEmpty() && action->objectName() != "mnuPmRename")
            << action->objectName().toStdString();
    EXPECT_EQ(Control<QMenu>(*window, "pmCat")->actions().size(), 10);
}

TEST_F(MainWindowTest, DeleteRemovesEverySelectedEntryOnlyAfterYes)
{
    makeDataFile(defaultFile(), "", {{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}});
    auto window = start();
    // Rows 0, 2 and 3 are selected as whole rows, which leaves only B unselected.
    Control<QTableView>(*window, "passgrid")->selectionModel()->clearSelection();
    for (int row : {0, 2, 3})
        Control<QTableView>(*window, "passgrid")
            ->selectionModel()
            ->select(Control<EntryTableModel>(*window, "passgridModel")->index(row, 0),
                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The queued reply 2 declines the question: all four rows stay, and the question's text is
    // checked.
    dialogs.answers = {2};
    ASSERT_TRUE(window->RunCommand("btnPDel"));
    EXPECT_EQ(rowNames(*window).size(), 4);
    EXPECT_EQ(dialogs.messages.last().line1, "Do you want to Remove link(s)?");
    // The same three rows are selected again, whatever selection the first attempt left.
    for (int row : {0, 2, 3})
        Control<QTableView>(*window, "passgrid")
            ->selectionModel()
            ->select(Control<EntryTableModel>(*window, "passgridModel")->index(row, 0),
                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Reply 1 confirms. Only B is left, both in the list and in the file.
    dialogs.answers = {1};
    ASSERT_TRUE(window->RunCommand("btnPDel"));
    EXPECT_EQ(rowNames(*window), QStringList{"B"});
    EXPECT_EQ(window->Store().ReadXMLCount(), 1);
}

TEST_F(MainWindowTest, DuplicateCopiesTheEntryUnderANewIdAndOnlyAnEntryThatStillExists)
{
    makeDataFile(defaultFile(), "", {{"Bank", "Finance"}});
    auto window = start();
    Control<QTableView>(*window, "passgrid")->selectRow(0);
    ASSERT_TRUE(window->RunCommand("btnCopy"));
    // The copy takes the source name with _copy added, so copying the copy gives Bank_copy_copy.
    EXPECT_EQ(rowNames(*window), (QStringList{"Bank", "Bank_copy"}));
    Control<QTableView>(*window, "passgrid")->selectRow(1);
    window->RunCommand("btnCopy");
    EXPECT_EQ(rowNames(*window), (QStringList{"Bank", "Bank_copy", "Bank_copy_copy"}));

    // The row still shows an entry that another command removed meanwhile.
    Control<QTableView>(*window, "passgrid")->selectRow(0);
    // The selected entry is marked deleted in the store while its row still shows. btnCopy must
    // then show one message and write nothing, so the file holds 2 entries: three minus the
    // deleted one.
    caBlock gone;
    gone.Deleted = true;
    gone.NodeIndex = window->SelectedId();
    ASSERT_TRUE(window->Store().ReadWriteXMLBlock(gone));
    dialogs.messages.clear();
    window->RunCommand("btnCopy");
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(window->Store().ReadXMLCount(), 2);
}

TEST_F(MainWindowTest, ExploreAndCommandPromptStartInTheEntrysFolder)
{
    makeDataFile(defaultFile(), "", {{"Docs", ""}});
    auto window = start();
    // Reads entry 1 and writes it back with Read 0 and a folder set, so the command has a folder
    // to use.
    caBlock entry;
    entry.Read = 1;
    entry.NodeIndex = 1;
    ASSERT_TRUE(window->Store().ReadWriteXMLBlock(entry));
    entry.Read = 0;
    entry.folder = "/data/My Docs/";
    ASSERT_TRUE(window->Store().ReadWriteXMLBlock(entry));

    QList<ShellRequest> started;
    // The stub records each start request instead of launching anything, so the file, arguments
    // and working folder can be inspected.
    window->Entries().SetStartProgram(
        [&](DesktopPrograms::Program, const ShellRequest& request) { started << request; });
    Control<QTableView>(*window, "passgrid")->selectRow(0);
    window->Settings().UseExternalExplorer = true;
    window->Settings().ExplorerExe = "/usr/bin/thunar";
    window->Settings().ExplorerParams = "--open=%1";
    // %1 in ExplorerParams is replaced by the folder. That gives the single argument
    // "--open=/data/My Docs/" with its space kept inside, and the program starts in that folder.
    ASSERT_TRUE(window->RunCommand("btnEExp"));
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].file, "/usr/bin/thunar");
    EXPECT_EQ(started[0].arguments, QStringList{"--open=/data/My Docs/"});
    EXPECT_EQ(started[0].workingFolder, "/data/My Docs/");

    // Without the external explorer, the folder itself is the file handed to the start call.
    window->Settings().UseExternalExplorer = false;
    window->RunCommand("btnEExp");
    EXPECT_EQ(started[1].file, "/data/My Docs/");

    // The command prompt starts in the entry's folder. With no selection and no current index, it
    // falls back to the documents folder.
    window->RunCommand("btnECmd");
    EXPECT_EQ(started[2].workingFolder, "/data/My Docs/");
    Control<QTableView>(*window, "passgrid")->clearSelection();
    Control<QTableView>(*window, "passgrid")->setCurrentIndex(QModelIndex());
    window->RunCommand("btnECmd");
    EXPECT_EQ(started[3].workingFolder, GetMyDocumentsPath());
}

TEST_F(MainWindowTest, AddAppendsWhatTheEditorAcceptsAndNothingWhenCancelled)
{
    makeDataFile(defaultFile(), "", {{"Bank", "Finance"}});
    auto window = start();
    // Holds copies of what the editor stub was handed, taken before the stub changes the entry.
    struct Call
    {
        caBlock entry;
        QStringList keywords;
        bool mode;
    };
    QList<Call> calls;
    // Starts false, so the first add is cancelled.
    bool accept = false;
    window->Entries().SetEditEntryDialog([&](caBlock& entry, const QStringList& keywords, bool mode) {
        calls << Call{entry, keywords, mode};
        entry.name = "Mail";
        entry.website = "https://mail.example.com/";
        entry.keywords = "Post";
        return accept;
    });

    // The cancelled add still reached the editor with a new entry's defaults, mode false and the
    // known keywords. The file keeps its one entry.
    ASSERT_TRUE(window->RunCommand("btnPAddA"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].entry.New);
    EXPECT_EQ(calls[0].entry.Count, 0);
    EXPECT_TRUE(calls[0].entry.bPing); // the defaults of a new entry
    EXPECT_FALSE(calls[0].mode);
    EXPECT_TRUE(calls[0].keywords.contains("Finance"));
    EXPECT_EQ(window->Store().ReadXMLCount(), 1);

    accept = true;
    // Passing true reaches the editor with mode true. The accepted entry is appended, sorted after
    // Bank, and adds Post to the keyword list.
    window->Entries().btnPAddAClick(true); // the global add key
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls[1].mode);
    EXPECT_EQ(rowNames(*window), (QStringList{"Bank", "Mail"}));
    EXPECT_TRUE(window->Lists().KeywordRows().contains("Post"));
    caBlock stored;
    stored.Read = 1;
    // The row's id from the model finds the stored entry, and its website is checked on disk.
    stored.NodeIndex = Control<EntryTableModel>(*window, "passgridModel")->Rows().at(1).id.toInt();
    ASSERT_TRUE(window->Store().ReadWriteXMLBlock(stored));
    EXPECT_EQ(stored.website, "https://mail.example.com/");
}

TEST_F(MainWindowTest, EditRewritesTheEntryAndRefreshesItsRowInPlace)
{
    makeDataFile(defaultFile(), "", {{"Bank", "Finance"}, {"Shop", "Shopping"}});
    auto window = start();
    // The file's bytes are taken before editing, so a cancelled edit can be shown to write
    // nothing.
    QFile file(defaultFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    int calls = 0;
    bool accept = false;
    // The stub checks that it was handed the existing Shop entry in edit mode. It then changes the
    // name, keywords, hint and last visit, and accept decides its answer.
    window->Entries().SetEditEntryDialog([&](caBlock& entry, const QStringList&, bool mode) {
        ++calls;
        EXPECT_TRUE(mode);
        EXPECT_FALSE(entry.New);
        EXPECT_EQ(entry.name, "Shop");
        entry.name = "Market";
        entry.keywords = "Food";
        entry.hint = "fresh";
        entry.dtLastV = QDateTime(QDate(2026, 3, 4), QTime(17, 5));
        return accept;
    });
    Control<QTableView>(*window, "passgrid")->selectRow(1);
    ASSERT_TRUE(window->RunCommand("btnPEdit"));
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before); // cancelled: nothing written
    file.close();

    accept = true;
    window->RunCommand("btnPEdit");
    EXPECT_EQ(calls, 2);
    const EntryRow row = Control<EntryTableModel>(*window, "passgridModel")->Rows().at(1);
    EXPECT_EQ(row.name, "Market");
    EXPECT_EQ(row.hint, "fresh");
    // The tooltip joins its fields with carriage returns, and its URL is the one the file already
    // held for Shop.
    EXPECT_EQ(row.Tooltip(),
              "Name: Market\rURL: https://shop.example.com/\rComment: fresh\rLastVisit:03/04/2026");
    // Food appears in the keyword list. Shopping goes, because after the edit no entry uses it:
    // Bank has Finance and Market has Food.
    EXPECT_TRUE(window->Lists().KeywordRows().contains("Food"));
    EXPECT_FALSE(window->Lists().KeywordRows().contains("Shopping"));
    caBlock stored;
    stored.Read = 1;
    stored.NodeIndex = row.id.toInt();
    ASSERT_TRUE(window->Store().ReadWriteXMLBlock(stored));
    EXPECT_EQ(stored.name, "Market");

    // An entry removed behind the row's back is not edited.
    caBlock gone;
    // The entry is deleted by its id behind the row. Editing it must then show one message and
    // never open the editor, so calls stays at 2.
    gone.Deleted = true;
    gone.NodeIndex = row.id.toInt();
    ASSERT_TRUE(window->Store().ReadWriteXMLBlock(gone));
    dialogs.messages.clear();
    window->RunCommand("btnPEdit");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(dialogs.messages.size(), 1);

    // Without a selected row: the hint, no editor.
    Control<QTableView>(*window, "passgrid")->clearSelection();
    window->RunCommand("btnPEdit");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(StatusPanel(*window, 0)->text(), "Please select an item");
}

TEST_F(MainWindowTest, ExploreAndCommandPromptStartRealProgramsWithTheirFolderAndArguments)
{
    makeDataFile(defaultFile(), "", {{"Docs", ""}});
    auto window = start();
    // A real folder under the temporary home, with a space in its name and a trailing slash.
    const QString work = home.file("My Docs") + "/";
    ASSERT_TRUE(QDir().mkpath(work));
    caBlock entry;
    // ReadEntry fetches the entry by the id its row shows, and the folder is then written back
    // with Read set to 0.
    ASSERT_TRUE(window->Entries().ReadEntry(
        Control<EntryTableModel>(*window, "passgridModel")->Rows().at(0).id.toInt(), entry));
    entry.Read = 0;
    entry.folder = work;
    ASSERT_TRUE(window->Store().ReadWriteXMLBlock(entry));

    // Each RecordingProgram records the folder it ran in, then its arguments. Ready must hold for
    // both before the commands run.
    RecordingProgram fileManager(home.file("bin"), "quillaby-file-manager");
    RecordingProgram terminal(home.file("bin"), "x-terminal-emulator");
    ASSERT_TRUE(fileManager.Ready() && terminal.Ready());
    window->Settings().UseExternalExplorer = true;
    window->Settings().ExplorerExe = "quillaby-file-manager";
    // The parameters mix a quoted %1, $HOME and a semicolon. The expected record shows three
    // arguments: the quotes are removed, the space in the folder stays inside one argument, and
    // $HOME;x arrives literally.
    window->Settings().ExplorerParams = "--select \"%1\" $HOME;x";
    Control<QTableView>(*window, "passgrid")->selectRow(0);

    ASSERT_TRUE(window->RunCommand("btnEExp"));
    std::optional<QStringList> record = fileManager.WaitForRecord();
    ASSERT_TRUE(record) << "the file manager did not start";
    ASSERT_EQ(record->size(), 4) << record->join('|').toStdString();
    // canonicalPath compares the two folders after resolving links and redundant parts, since the
    // recorded folder may differ from the text given.
    EXPECT_EQ(QDir(record->at(0)).canonicalPath(), QDir(work).canonicalPath());
    EXPECT_EQ(record->mid(1), (QStringList{"--select", work, "$HOME;x"}));

    // The terminal gets no arguments. It records only the working folder it ran in.
    ASSERT_TRUE(window->RunCommand("btnECmd"));
    record = terminal.WaitForRecord();
    ASSERT_TRUE(record) << "the terminal did not start";
    ASSERT_EQ(record->size(), 1) << record->join('|').toStdString();
    EXPECT_EQ(QDir(record->at(0)).canonicalPath(), QDir(work).canonicalPath());
}

TEST_F(MainWindowTest, RenameRewritesNameAndKeywordsOfTheEntryFoundByItsId)
{
    makeDataFile(defaultFile(), "", {{"Bank", "Finance"}, {"Shop", "Shopping"}});
    auto window = start();
    int calls = 0;
    bool accept = false;
    // The stub checks the current name and keywords and the full keyword list, then proposes new
    // ones. accept decides its answer.
    window->Entries().SetRenameDialog([&](QString& name, QString& keywords, const QStringList& keywordList) {
        ++calls;
        EXPECT_EQ(name, "Shop");
        EXPECT_EQ(keywords, "Shopping");
        EXPECT_TRUE(keywordList.contains("Finance"));
        name = "Market";
        keywords = "Food";
        return accept;
    });
    // The cancelled rename leaves both rows as they were.
    Control<QTableView>(*window, "passgrid")->selectRow(1);
    window->Entries().mnuPmRenameClick();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rowNames(*window), (QStringList{"Bank", "Shop"})); // cancelled: nothing written

    accept = true;
    // Row 1 is selected again before the accepted rename, which changes the name and keywords
    // only.
    Control<QTableView>(*window, "passgrid")->selectRow(1);
    window->Entries().mnuPmRenameClick();
    EXPECT_EQ(rowNames(*window), (QStringList{"Bank", "Market"}));
    EXPECT_TRUE(window->Lists().KeywordRows().contains("Food"));
    caBlock stored;
    stored.Read = 1;
    stored.NodeIndex = Control<EntryTableModel>(*window, "passgridModel")->Rows().at(1).id.toInt();
    ASSERT_TRUE(window->Store().ReadWriteXMLBlock(stored));
    EXPECT_EQ(stored.keywords, "Food");
    EXPECT_EQ(stored.website, "https://shop.example.com/"); // nothing else changes

    // An entry removed behind the row's back is not renamed.
    caBlock gone;
    // The entry is deleted by its stored id behind the row. The rename then shows one message and
    // does not open the dialog, so calls stays at 2.
    gone.Deleted = true;
    gone.NodeIndex = stored.id;
    ASSERT_TRUE(window->Store().ReadWriteXMLBlock(gone));
    Control<QTableView>(*window, "passgrid")->selectRow(1);
    dialogs.messages.clear();
    window->Entries().mnuPmRenameClick();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST_F(MainWindowTest, TypingInTheSearchBoxFiltersTheListAsTheUserTypes)
{
    makeDataFile(defaultFile(), "",
                 {{"Bank of Tests", "Finance"},
                  {"Mail Box", "Mail"},
                  {"BANKING", "Finance, Mail"},
                  {"Savings", "Finance"}});
    auto window = start();
    showActive(*window);
    // The Finance filter leaves three entries before any search text is typed.
    clickKeyword(*window, "Finance");
    ASSERT_EQ(shownNames(*window), (QStringList{"Bank of Tests", "BANKING", "Savings"}));

    // Clicking the line edit focuses either the combo or its child editor, and either counts.
    QTest::mouseClick(Control<QComboBox>(*window, "edtSearch")->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(Control<QComboBox>(*window, "edtSearch")->isAncestorOf(focused()) ||
                focused() == Control<QComboBox>(*window, "edtSearch"));
    // The search works inside the keyword filter, and the header counts the 2 entries left.
    typeInto("bank");
    EXPECT_EQ(shownNames(*window), (QStringList{"Bank of Tests", "BANKING"}));
    EXPECT_EQ(linksCaption(*window), "Shortcuts Filtered by Keyword: Finance (2 items) ");

    // A key that leaves the text as it is still reads the file again.
    makeDataFile(defaultFile(), "", {{"Bankside", "Finance"}});
    pressKey(Qt::Key_Left);
    EXPECT_EQ(shownNames(*window), (QStringList{"Bank of Tests", "BANKING", "Bankside"}));

    // End and four Backspaces erase "bank". The empty search shows all four Finance entries,
    // Bankside included.
    pressKey(Qt::Key_End);
    for (int i = 0; i < 4; ++i)
        pressKey(Qt::Key_Backspace);
    EXPECT_EQ(Control<QComboBox>(*window, "edtSearch")->currentText(), "");
    EXPECT_EQ(shownNames(*window).size(), 4);
    EXPECT_EQ(linksCaption(*window), "Shortcuts Filtered by Keyword: Finance (4 items) ");

    // Typing SAV and pressing Return leaves only Savings, and the header counts 1 item.
    typeInto("SAV");
    pressKey(Qt::Key_Return);
    EXPECT_EQ(shownNames(*window), QStringList{"Savings"});
    EXPECT_EQ(linksCaption(*window), "Shortcuts Filtered by Keyword: Finance (1 items) ");

    // The search holds when the keyword filter goes.
    clickKeyword(*window, "All Sites");
    EXPECT_EQ(shownNames(*window), QStringList{"Savings"});
    EXPECT_EQ(linksCaption(*window), "No Filter is in effect ");
}

TEST_F(MainWindowTest, ClickingTheLinksHeaderSortsTheListOneWayThenTheOther)
{
    makeDataFile(defaultFile(), "", {{"bravo", ""}, {"Alpha", ""}, {"charlie", ""}, {"Delta", ""}});
    auto window = start();
    showActive(*window);
    // The starting order ignores case: Alpha, bravo, charlie, Delta.
    ASSERT_EQ(shownNames(*window), (QStringList{"Alpha", "bravo", "charlie", "Delta"}));
    QHeaderView* header = Control<QTableView>(*window, "passgrid")->horizontalHeader();
    // Clicks the middle of header section 0, the links column, at half the header's height.
    const auto clickLinks = [&] {
        const QPoint middle(header->sectionViewportPosition(0) + header->sectionSize(0) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
    };

    // The first click reverses the order to descending.
    clickLinks();
    EXPECT_EQ(shownNames(*window), (QStringList{"Delta", "charlie", "bravo", "Alpha"}));
    // The list keeps that order when the search refills it.
    QTest::mouseClick(Control<QComboBox>(*window, "edtSearch")->lineEdit(), Qt::LeftButton);
    // Typing "r" keeps the descending order among the matches: charlie before bravo. Alpha and
    // Delta hold no r.
    typeInto("r");
    EXPECT_EQ(shownNames(*window), (QStringList{"charlie", "bravo"}));

    // A second click returns to ascending. Clearing the search then shows all four rows in that
    // order.
    clickLinks();
    EXPECT_EQ(shownNames(*window), (QStringList{"bravo", "charlie"}));
    QTest::mouseClick(Control<QComboBox>(*window, "edtSearch")->lineEdit(), Qt::LeftButton);
    pressKey(Qt::Key_End);
    pressKey(Qt::Key_Backspace);
    EXPECT_EQ(shownNames(*window), (QStringList{"Alpha", "bravo", "charlie", "Delta"}));
}

TEST_F(MainWindowTest, OpeningAFileThatCannotBeReadSaysSoAndKeepsTheOpenFileAsItWas)
{
    makeDataFile(defaultFile(), "pw12", {{"Bank", "Finance"}, {"Shop", "Shopping"}});
    const QByteArray good = fileBytes(defaultFile());
    // Three unreadable files: repeated plain text, the data file's header followed by filler
    // bytes, and the first half of a good file.
    const struct
    {
        const char* name;
        QByteArray bytes;
    } damaged[] = {
        {"junk.qvkx", QByteArray("this is no data file\n").repeated(20)},
        {"garbled.qvkx", DataFile::Header() + QByteArray(300, '\x5a')},
        {"cut.qvkx", good.left(good.size() / 2)},
    };
    auto window = start();
    showActive(*window);
    // Typed through the focused password box, the way a user unlocks it.
    typeInto("pw12");
    pressKey(Qt::Key_Return);
    ASSERT_FALSE(window->Session().Locked());
    clickKeyword(*window, "Finance");
    ASSERT_EQ(shownNames(*window), QStringList{"Bank"});
    // The title is kept, so it can be shown unchanged after each refused open.
    const QString title = window->windowTitle();

    // For each damaged file, Ctrl+O must give exactly one notice naming the file and saying it
    // could not be read. The open file, its password, the unlocked page, the filter, the three
    // keyword rows (All Sites, Finance, Shopping) and the title must all stay, and the damaged
    // file must stay byte for byte as written.
    for (const auto& file : damaged) {
        SCOPED_TRACE(file.name);
        const QString path = home.file(file.name);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.bytes);
        out.close();
        // The chooser returns this iteration's path; it is replaced before the next iteration uses
        // it.
        window->Files().SetChooseFileToOpen([&] { return path; });
        dialogs.messages.clear();
        pressKey(Qt::Key_O, Qt::ControlModifier);

        ASSERT_EQ(dialogs.messages.size(), 1);
        const QString said = dialogs.messages.first().line1 + ' ' + dialogs.messages.first().line2;
        EXPECT_TRUE(said.contains("could not be read")) << said.toStdString();
        EXPECT_TRUE(said.contains(file.name)) << said.toStdString();
        EXPECT_EQ(window->Store().DataFile(), defaultFile());
        EXPECT_EQ(window->Store().MasterPassword, "pw12");
        EXPECT_FALSE(window->Session().Locked());
        EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 0);
        EXPECT_EQ(window->Ribbon()->Button("btnPLock")->text(), "Unlocked");
        EXPECT_EQ(shownNames(*window), QStringList{"Bank"});
        EXPECT_EQ(linksCaption(*window), "Shortcuts Filtered by Keyword: Finance (1 items) ");
        EXPECT_EQ(Control<QTableWidget>(*window, "grKeywords")->rowCount(), 3);
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_EQ(fileBytes(path), file.bytes);
    }

    // The new/open dialog's "open an existing database" takes the same road.
    window->Files().SetFileNewDialog([&](int& mode, QString& path, QString&, bool&) {
        mode = 1;
        path = home.file("junk.qvkx");
        return true;
    });
    dialogs.messages.clear();
    pressKey(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().line1.contains("could not be read"));
    EXPECT_EQ(window->Store().DataFile(), defaultFile());
    EXPECT_FALSE(window->Session().Locked());
    EXPECT_EQ(shownNames(*window), QStringList{"Bank"});

    // New entries still go to the file the user has open.
    window->Entries().SetEditEntryDialog([](caBlock& entry, const QStringList&, bool) {
        entry.name = "Savings";
        entry.keywords = "Finance";
        return true;
    });
    pressKey(Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(shownNames(*window), (QStringList{"Bank", "Savings"}));
    EntryStore check;
    check.SetDataFile(defaultFile());
    EXPECT_EQ(check.ReadXMLCount(), 3);
    for (const auto& file : damaged)
        EXPECT_EQ(fileBytes(home.file(file.name)), file.bytes) << file.name;
}

TEST_F(MainWindowTest, ARefusedPasswordOnOpenKeepsThePreviousFileLockedUntilItsOwnPassword)
{
    // Runs twice, with a previous password and with none. With none, start opens unlocked and the
    // if block is skipped.
    for (const QString previousPassword : {"first1", ""}) {
        SCOPED_TRACE(previousPassword.toStdString());
        QFile::remove(defaultFile());
        QFile::remove(home.file("second.qvkx"));
        makeDataFile(defaultFile(), previousPassword, {{"First", "One"}});
        makeDataFile(home.file("second.qvkx"), "second2", {{"Second", ""}});
        // The second file is made readable by its owner only. Status panel 6 shows ReadOnly while
        // that file's password page is up.
        QFile(home.file("second.qvkx")).setPermissions(QFileDevice::ReadOwner);
        auto window = start();
        showActive(*window);
        if (window->Session().Locked()) {
            EXPECT_TRUE(pageNames(*window, defaultFile()));
            typeInto(previousPassword);
            pressKey(Qt::Key_Return);
        }
        ASSERT_FALSE(window->Session().Locked());
        ASSERT_EQ(shownNames(*window), QStringList{"First"});
        window->Store().AdminM2 = "first's m2";
        window->Files().SetChooseFileToOpen([&] { return home.file("second.qvkx"); });

        // Ctrl+O shows page 1 with the password box focused and the second file named on the page.
        pressKey(Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1);
        ASSERT_EQ(focused(), Control<QLineEdit>(*window, "edtPass"));
        ASSERT_EQ(StatusPanel(*window, 6)->text(), "ReadOnly");
        EXPECT_TRUE(pageNames(*window, home.file("second.qvkx")));
        // The previous file's password is no key to the new one.
        typeInto(previousPassword);
        pressKey(Qt::Key_Return);
        // The refusal falls back to the default file, locked, with its own password and AdminM2.
        // Adding is disabled, the read-only mark is gone, and the page now names the default file.
        EXPECT_TRUE(window->Session().Locked());
        EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1);
        EXPECT_EQ(Control<QLabel>(*window, "lblInfo")->text(), "Password is invalid. Please try again");
        EXPECT_EQ(window->Ribbon()->Button("btnPLock")->text(), "Locked");
        EXPECT_FALSE(window->Ribbon()->Button("btnPAddA")->isEnabled());
        EXPECT_EQ(window->Store().DataFile(), defaultFile());
        EXPECT_EQ(window->Store().MasterPassword, previousPassword);
        EXPECT_EQ(window->Store().AdminM2, "first's m2");
        EXPECT_EQ(StatusPanel(*window, 6)->text(), "") << "the previous file is not read-only";
        EXPECT_EQ(focused(), Control<QLineEdit>(*window, "edtPass"));
        EXPECT_TRUE(pageNames(*window, defaultFile())) << "the password asked for now is the previous file's";

        // The previous file opens with its own password, as it was before Open.
        typeInto(previousPassword);
        pressKey(Qt::Key_Return);
        EXPECT_FALSE(window->Session().Locked());
        EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 0);
        EXPECT_EQ(window->Ribbon()->Button("btnPLock")->text(), "Unlocked");
        EXPECT_EQ(shownNames(*window), QStringList{"First"});
        EXPECT_EQ(window->Store().DataFile(), defaultFile());
        window->SetCloseMode(0);
        window->close();
    }
}

TEST_F(MainWindowTest, ThePasswordBoxIsEmptiedOnEveryLockAndHasTheFocusWheneverItsPageShows)
{
    // Going away would show the minimise notice, which has tests of its own.
    UserRegistry().WriteString(TtcsMinimize::RegistryKey(), "Hide", "False");
    makeDataFile(defaultFile(), "pw12", {{"Entry", ""}});
    auto window = start();
    showActive(*window);
    ASSERT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1);
    EXPECT_EQ(focused(), Control<QLineEdit>(*window, "edtPass"));
    typeInto("pw12");
    pressKey(Qt::Key_Return);
    ASSERT_FALSE(window->Session().Locked());

    // Ctrl+U toggles the lock. Here it locks the list, empties the box and moves focus into it.
    pressKey(Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(window->Session().Locked());
    EXPECT_EQ(Control<QLineEdit>(*window, "edtPass")->text(), "");
    EXPECT_EQ(focused(), Control<QLineEdit>(*window, "edtPass"));
    // Enter on the empty box must not unlock.
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(window->Session().Locked());
    EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1);

    // The lock command takes a typed password too, and leaves nothing behind either.
    typeInto("pw12");
    // With pw12 typed in the box, Ctrl+U unlocks using that text. The next Ctrl+U locks again and
    // leaves the box empty, so Enter stays refused.
    pressKey(Qt::Key_U, Qt::ControlModifier);
    ASSERT_FALSE(window->Session().Locked());
    pressKey(Qt::Key_U, Qt::ControlModifier);
    ASSERT_TRUE(window->Session().Locked());
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(window->Session().Locked());

    // A refused attempt is emptied as well.
    typeInto("nope");
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(window->Session().Locked());
    EXPECT_EQ(Control<QLineEdit>(*window, "edtPass")->text(), "");

    // Cancel sends the window away; back from the tray, Enter goes to the password box and does
    // not send it away again.
    QTest::mouseClick(Control<TvaButton>(*window, "btnCancelA"), Qt::LeftButton);
    // The check accepts either a hidden or a minimised window, whichever way it went away.
    ASSERT_TRUE(!window->isVisible() || window->isMinimized());
    // Emitting activated with DoubleClick brings the window back the way the tray icon's handler
    // is reached.
    emit Control<QSystemTrayIcon>(*window, "tray")->activated(QSystemTrayIcon::DoubleClick);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 30000));
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(focused(), Control<QLineEdit>(*window, "edtPass"));
    // Enter on the password page neither hides nor minimises the window, and the list stays locked
    // on page 1.
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1);
    EXPECT_TRUE(window->Session().Locked());
}

// An Enter held from elsewhere reaches the page as the window system repeats it: pairs of a release
// and a press at one time. On a busy machine the press of a pair is not there yet when its release
// is read, and neither comes marked as a repeat.
TEST_F(MainWindowTest, AHeldEnterWhoseRepeatsComeUnmarkedIsNoAnswerToThePasswordPage)
{
    makeDataFile(defaultFile(), "pw12", {{"Entry", ""}});
    auto window = start();
    showActive(*window);
    ASSERT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1);
    ASSERT_EQ(focused(), Control<QLineEdit>(*window, "edtPass"));
    // Builds a Return event with the text "\r" and a chosen timestamp, then sends it to the
    // QWindow, so it passes through the widget layer's key handling like a native key.
    const auto deliver = [&](QEvent::Type type, quint64 time) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        key.setTimestamp(time);
        // Through the window, as the window system's keys come.
        QApplication::sendEvent(focused()->window()->windowHandle(), &key);
    };
    // The held key's repeats, then its own release.
    for (const quint64 time : {1000u, 1040u, 1080u}) {
        deliver(QEvent::KeyRelease, time);
        deliver(QEvent::KeyPress, time);
    }
    deliver(QEvent::KeyRelease, 1100);
    // The info label stays empty, so no password attempt was made, and the list stays locked.
    EXPECT_EQ(Control<QLabel>(*window, "lblInfo")->text(), "");
    EXPECT_TRUE(window->Session().Locked());

    // A key stroke of the user's own on the page answers it.
    typeInto("pw12");
    deliver(QEvent::KeyPress, 5000);
    deliver(QEvent::KeyRelease, 5090);
    EXPECT_FALSE(window->Session().Locked());
}

// A program that types for the user (a password manager, XTest) types faster than the window
// system's clock ticks: the password and its Enter may carry the time of the release of the Enter
// before them, which was held. That Enter is no repeat: other keys came between.
TEST_F(MainWindowTest, AnEnterTypedInTheMillisecondOfTheLastEntersReleaseAnswersThePasswordPage)
{
    makeDataFile(defaultFile(), "pw12", {{"Entry", ""}});
    auto window = start();
    showActive(*window);
    ASSERT_EQ(focused(), Control<QLineEdit>(*window, "edtPass"));
    // The last parameter sets QKeyEvent's autorepeat flag. The text is the key's name in lower
    // case, so Key_P types "p".
    const auto deliver = [&](QEvent::Type type, Qt::Key key, quint64 time, bool marked = false) {
        QKeyEvent event(type, key, Qt::NoModifier, QKeySequence(key).toString().toLower(), marked);
        event.setTimestamp(time);
        QApplication::sendEvent(focused()->window()->windowHandle(), &event);
    };
    // The Enter held from elsewhere, its repeats, and its release.
    deliver(QEvent::KeyRelease, Qt::Key_Return, 1000, true);
    deliver(QEvent::KeyPress, Qt::Key_Return, 1000, true);
    deliver(QEvent::KeyRelease, Qt::Key_Return, 1040);
    // Each key of pw12 is pressed and released at that same 1040 timestamp, and the box must then
    // hold the text.
    for (const Qt::Key key : {Qt::Key_P, Qt::Key_W, Qt::Key_1, Qt::Key_2}) {
        deliver(QEvent::KeyPress, key, 1040);
        deliver(QEvent::KeyRelease, key, 1040);
    }
    ASSERT_EQ(Control<QLineEdit>(*window, "edtPass")->text(), "pw12");
    // This Enter shares its time with the held Enter's release, yet it must unlock, because other
    // keys came between them.
    deliver(QEvent::KeyPress, Qt::Key_Return, 1040);
    deliver(QEvent::KeyRelease, Qt::Key_Return, 1040);
    EXPECT_FALSE(window->Session().Locked())
        << "the page says " << Control<QLabel>(*window, "lblInfo")->text().toStdString();
}

TEST_F(MainWindowTest, AKeyPhraseTheCipherCannotTakeIsRefusedByNameAndTheProgramStarts)
{
    makeDataFile(defaultFile(), "", {{"Bank", "Finance"}});
    // A 40-character key phrase is written under [data] keyphrase before start.
    ASSERT_TRUE(IniFile(GetOptionsIniPath()).WriteString("data", "keyphrase", QString(40, QLatin1Char('k'))));
    auto window = start();
    // Start shows one message naming the ini entry and still opens the file, with its Bank row.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].line1.contains("[data] keyphrase"))
        << dialogs.messages[0].line1.toStdString();
    EXPECT_EQ(rowNames(*window), QStringList{"Bank"}) << "the file opens under the built-in key phrase";
}

TEST_F(MainWindowTest, ExploreOpensTheEntrysFolderWithHomeExpandedAndNeverAWebSite)
{
    makeDataFile(defaultFile(), "", {{"Documents Folder", ""}, {"Web Mail", ""}});
    auto window = start();
    caBlock entry;
    ASSERT_TRUE(window->Entries().ReadEntry(
        Control<EntryTableModel>(*window, "passgridModel")->Rows().at(0).id.toInt(), entry));
    ASSERT_EQ(entry.name, "Documents Folder");
    entry.Read = 0;
    // The first entry's website, not its folder field, is a home-relative path.
    entry.website = "~/Documents/";
    ASSERT_TRUE(window->Store().ReadWriteXMLBlock(entry));

    RecordingProgram fileManager(home.file("bin"), "quillaby-file-manager");
    ASSERT_TRUE(fileManager.Ready());
    window->Settings().UseExternalExplorer = true;
    window->Settings().ExplorerExe = "quillaby-file-manager";
    // A bare %1 makes the folder the only argument.
    window->Settings().ExplorerParams = "%1";
    window->show();
    // The window is activated and the grid focused, so Alt+M goes through the focused widget's
    // shortcuts.
    QApplication::setActiveWindow(window.get());
    window->activateWindow();
    Control<QTableView>(*window, "passgrid")->setFocus();

    // Row 0 expands ~ to the temporary home's cleaned path. Row 1, whose entry has no folder path,
    // opens the documents folder instead.
    const struct
    {
        int row;
        QString folder;
    } cases[] = {{0, QDir::cleanPath(home.path()) + "/Documents/"}, {1, GetMyDocumentsPath()}};
    for (const auto& c : cases) {
        Control<QTableView>(*window, "passgrid")->selectRow(c.row);
        // Falls back to the window's own focus widget when the application reports none.
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : window->focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClick(focused, Qt::Key_M, Qt::AltModifier);
        const std::optional<QStringList> record = fileManager.WaitForRecord();
        ASSERT_TRUE(record) << "the file manager did not start for row " << c.row;
        // Two fields are recorded: the working folder and the single argument. Both must name the
        // expected folder.
        ASSERT_EQ(record->size(), 2) << record->join('|').toStdString();
        EXPECT_EQ(record->at(1), c.folder);
        EXPECT_EQ(QDir(record->at(0)).canonicalPath(), QDir(c.folder).canonicalPath());
    }
}

TEST_F(MainWindowTest, SettingsThatCannotBeSavedAtExitAreToldAndTheOldFileStaysWhole)
{
    // Runs once for a plain Exit and once for a session end.
    for (const bool endingSession : {false, true}) {
        SCOPED_TRACE(endingSession ? "session end" : "Exit");
        dialogs.messages.clear();
        makeDataFile(defaultFile(), "pw1", {{"Entry", ""}});
        auto window = start();
        TypePasswordAndPressReturn(*window, "pw1");
        showActive(*window);
        const QByteArray before = fileBytes(GetOptionsIniPath());
        {
            // Nothing may grow the settings file: saving the data file's name in it fails.
            FileSizeLimit limit(before.size());
            // The test stops if the size limit did not take hold.
            ASSERT_TRUE(limit.Active());
            // WMQueryEndSession takes the session-end path, and Alt+X takes the Exit path through
            // the focused widget.
            if (endingSession)
                window->WMQueryEndSession();
            else
                pressKey(Qt::Key_X, Qt::AltModifier);
        }
        // Either way the window goes away, and the ini keeps its earlier bytes.
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(fileBytes(GetOptionsIniPath()), before);
        if (endingSession) {
            EXPECT_TRUE(dialogs.messages.isEmpty()) << "no message box may hold up the log-out";
        } else {
            // Only the Exit path tells the user, in one message naming the ini's path.
            ASSERT_EQ(dialogs.messages.size(), 1);
            EXPECT_TRUE(dialogs.messages[0].line1.contains(GetOptionsIniPath()))
                << dialogs.messages[0].line1.toStdString();
        }
    }
}

TEST_F(MainWindowTest, WebCaptureOpensWithTheSelectedEntrysAddress)
{
    makeDataFile(defaultFile(), "pw12", {{"Site", ""}});
    auto window = start();
    TypePasswordAndPressReturn(*window, "pw12");
    caBlock entry;
    entry.Read = 1;
    entry.NodeIndex = 1;
    ASSERT_TRUE(window->Store().ReadWriteXMLBlock(entry));
    entry.Read = 0;
    entry.website = "https://www.example.com/start";
    ASSERT_TRUE(window->Store().ReadWriteXMLBlock(entry));

    // Opens the dialog by the command and hands back what its address box holds; Esc closes it.
    const auto shownAddress = [&window](const QString& command) {
        QString address = "(no dialog)";
        QTimer::singleShot(0, [&address] {
            auto* form = qobject_cast<TcsToolsScreenShot*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            QTimer::singleShot(30000, form, [form] { form->reject(); }); // fails rather than hangs
            address = form->edtURL->text();
            QTest::keyPress(form->edtURL, Qt::Key_Escape);
            QTest::keyRelease(form->edtURL, Qt::Key_Escape);
        });
        // RunCommand returns only after the dialog has closed, so address holds what the box
        // showed.
        EXPECT_TRUE(window->RunCommand(command));
        return address;
    };
    EXPECT_TRUE(window->Ribbon()->Button("btnScreenshot")->isEnabled());
    Control<QTableView>(*window, "passgrid")->selectRow(0);
    EXPECT_EQ(shownAddress("btnScreenshot"), "https://www.example.com/start");
    // Closing the dialog writes iniScrShotTimeOut under ScrShot, with "10" expected.
    EXPECT_EQ(IniFile(GetOptionsIniPath()).ReadString("ScrShot", "iniScrShotTimeOut", ""), "10")
        << "the dialog's settings are written when it closes";
    // With no selection and no current index, the address box opens empty.
    Control<QTableView>(*window, "passgrid")->clearSelection();
    Control<QTableView>(*window, "passgrid")->setCurrentIndex(QModelIndex());
    EXPECT_EQ(shownAddress("btnScreenshot"), "");
    // A locked list gives no entry's address.
    Control<QTableView>(*window, "passgrid")->selectRow(0);
    ASSERT_TRUE(window->RunCommand("btnPLock"));
    ASSERT_TRUE(window->Session().Locked());
    EXPECT_EQ(shownAddress("btnScreenshot"), "");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(MainWindowTest, CaptureToolsOpenByTheirKeysAndButtonOnThePageRibbon)
{
    makeDataFile(defaultFile(), "", {{"Site", ""}});
    auto window = start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTabBar* tabs = window->Ribbon()->tabBar();
    // The ribbon tab is chosen by clicking its rectangle, whose index is the RibbonPage value.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(int(RibbonPage::Page)).center());
    ASSERT_EQ(window->Ribbon()->ActivePage(), RibbonPage::Page);

    // Runs the user's action and hands back the class of the dialog it opened, which it closes.
    const auto opened = [](const std::function<void()>& act) {
        QString shown = "(no dialog)";
        QTimer::singleShot(0, [&shown] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            shown = modal->metaObject()->className();
            modal->close();
        });
        act();
        return shown;
    };
    // Sends Ctrl plus the key to the window's focus widget, or to the window itself when it has
    // none.
    const auto press = [&window](Qt::Key key) {
        QWidget* focused = window->focusWidget();
        QTest::keyClick(focused ? focused : window.get(), key, Qt::ControlModifier);
    };
    // Ctrl+L opens TcsToolsFlash. Ctrl+W and the btnScreenshot button both open
    // TcsToolsScreenShot.
    EXPECT_EQ(opened([&] { press(Qt::Key_L); }), "TcsToolsFlash") << "Flash has no button, only its key";
    EXPECT_EQ(opened([&] { press(Qt::Key_W); }), "TcsToolsScreenShot");
    EXPECT_EQ(opened([&] { QTest::mouseClick(window->Ribbon()->Button("btnScreenshot"), Qt::LeftButton); }),
              "TcsToolsScreenShot");
    // The keys of another page run nothing here.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(int(RibbonPage::Home)).center());
    bool anyDialog = false;
    QTimer::singleShot(0, [&anyDialog] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            anyDialog = true;
            modal->close();
        }
    });
    press(Qt::Key_L);
    QCoreApplication::processEvents();
    EXPECT_FALSE(anyDialog);
}

TEST_F(MainWindowTest, OptionsAndReportOpenFromTheAdminRibbon)
{
    makeDataFile(defaultFile(), "pw12", {{"Site", ""}});
    auto window = start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    TypePasswordAndPressReturn(*window, "pw12");
    ASSERT_FALSE(window->Session().Locked());
    QTabBar* tabs = window->Ribbon()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(int(RibbonPage::Admin)).center());

    // Options shows the window's values; what OK gives back is the window's from then on.
    ASSERT_FALSE(window->Settings().DontTrack);
    FirstDialog dialog;
    bool shownTracking = true;
    dialog.Expect([&shownTracking](QWidget* modal) {
        auto* form = qobject_cast<TcsToolsOptions*>(modal);
        ASSERT_NE(form, nullptr);
        shownTracking = !form->cbVisit->isChecked();
        QTest::mouseClick(form->cbVisit, Qt::LeftButton);
        QTest::mouseClick(form->btnClose, Qt::LeftButton);
    });
    QTest::mouseClick(window->Ribbon()->Button("btnGeneral"), Qt::LeftButton);
    EXPECT_TRUE(shownTracking);
    EXPECT_TRUE(window->Settings().DontTrack);

    // Report asks for the master password first: a wrong one shows no report, the right one does.
    QTest::mouseClick(window->Ribbon()->Button("btnReport"), Qt::LeftButton);
    ASSERT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1);
    QString shown = "(no dialog)";
    dialog.Expect([&shown](QWidget* modal) {
        shown = modal->metaObject()->className();
        modal->close();
    });
    QTest::keyClicks(Control<QLineEdit>(*window, "edtPass"), "pw12");
    QTest::keyClick(Control<QLineEdit>(*window, "edtPass"), Qt::Key_Return);
    EXPECT_EQ(shown, "TcsToolsReport");
    // After the report closes, the list page shows and the list stays unlocked.
    EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 0);
    EXPECT_FALSE(window->Session().Locked());
}

TEST_F(MainWindowTest, EveryToolOpensFromItsRibbonButton)
{
    makeDataFile(defaultFile(), "pw12", {{"Site", ""}});
    auto window = start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    TypePasswordAndPressReturn(*window, "pw12");
    ASSERT_FALSE(window->Session().Locked());
    // The mail command mails the selected entry's address.
    QTableView* grid = Control<QTableView>(*window, "passgrid");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, 0)).center());
    ASSERT_NE(window->SelectedId(), 0);

    // Each tool names its ribbon page, its button, the dialog class it must open, and whether the
    // password page comes first.
    const struct
    {
        RibbonPage page;
        const char* button;
        const char* dialog;
        // Export and import ask for the master password first.
        bool password;
    } tools[] = {
        {RibbonPage::Admin, "btnDBackup", "TcsToolsBackup", false},
        {RibbonPage::Admin, "btnDRestore", "TcsToolsRestore", false},
        {RibbonPage::Admin, "btnDExport", "TcsToolsExport", true},
        {RibbonPage::Admin, "btnDImport", "TcsToolsImport", true},
        {RibbonPage::Page, "btnCheckDuplicates", "TcsToolsDuplicates", false},
        {RibbonPage::Page, "btnPing", "TcsToolsPing", false},
        {RibbonPage::Page, "btnCheck", "TcsToolsDead", false},
        {RibbonPage::Page, "btnMail", "TcsToolsSendMail", false},
        {RibbonPage::Page, "btnPrivacy", "TcsPrivacy", false},
    };
    QTabBar* tabs = window->Ribbon()->tabBar();
    // For each tool: reselect row 0, switch to its tab, arm a FirstDialog and click. Tools marked
    // password show no dialog until pw12 is typed on page 1.
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.button);
        // The mail command mails the selected entry's address (the checks read the list anew).
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 0)).center());
        ASSERT_NE(window->SelectedId(), 0);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(int(tool.page)).center());
        QString shown = "(no dialog)";
        // A fresh FirstDialog for each tool, so its timer and action belong only to this
        // iteration.
        FirstDialog dialog;
        dialog.Expect([&shown](QWidget* modal) {
            shown = modal->metaObject()->className();
            modal->close();
        });
        QTest::mouseClick(window->Ribbon()->Button(tool.button), Qt::LeftButton);
        if (tool.password) {
            EXPECT_EQ(shown, "(no dialog)");
            ASSERT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1);
            QTest::keyClicks(Control<QLineEdit>(*window, "edtPass"), "pw12");
            QTest::keyClick(Control<QLineEdit>(*window, "edtPass"), Qt::Key_Return);
        }
        // Every tool must end with the expected dialog seen and the list page showing.
        EXPECT_EQ(shown, tool.dialog);
        EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 0);
    }
    // After every tool, the list still holds only Site.
    EXPECT_EQ(rowNames(*window), QStringList{"Site"}) << "no tool changed the entries";
}
