/*
 * Tests the dialog that chooses between creating a database, opening one, or running a demo. The
 * fixture gives each test a temporary home and a FakeDialogService, whose collected notices the
 * tests read back through dialogs.messages. Each test drives the dialog's widgets and slots
 * directly, then reads mode, path, password and demo flag through GetResults; the tests expect
 * mode 0 for create, 1 for open and 2 for demo. Further tests cover validation notices and focus,
 * recent-path lists kept in the options INI, browse buttons with replaceable file choosers, the
 * tooltip, F1 help and the modal ShowFileNewDialog wrapper.
 */
#include "main/TcsFileNew.h"

#include "platform/IniFile.h"
#include "store/Settings.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/HelpLauncher.h"
#include "toolkit/TvaButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class TcsFileNewTest : public ::testing::Test
{
protected:
    TcsFileNewTest()
    {
        TestApplication();
        // The help folder is set to a path inside the temporary home with no files in it, which is
        // why F1 later yields a missing-help notice.
        SetHelpFolder(home.file("help"));
    }
    // Clears the help folder again so that no later test sees a path into a temporary home.
    ~TcsFileNewTest() override { SetHelpFolder(QString()); }

    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // ASSERT_TRUE inside a void helper returns only from the helper, so a failed open still
        // lets the calling test run on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    struct Results
    {
        // Starts at -1 so that a GetResults call that never writes the mode cannot pass for create
        // (0).
        int mode = -1;
        QString path;
        QString password;
        bool forceDemo = false;
    };
    static Results results(const TcsFileNew& dialog)
    {
        Results r;
        dialog.GetResults(r.mode, r.path, r.password, r.forceDemo);
        return r;
    }

    // Members are built before the constructor body runs, so home.file() is already usable there.
    TempHome home;
    FakeDialogService dialogs;
};

} // namespace

TEST_F(TcsFileNewTest, CreateReturnsModeZeroWithThePassword)
{
    TcsFileNew dialog;
    EXPECT_EQ(dialog.main->currentWidget(), dialog.advmain);
    const QString target = home.file("new.qvkx");
    dialog.edtDbPath->setEditText(target);
    // Four characters is the shortest password accepted; the "abc" case below is refused.
    dialog.edtNew->setText("four");
    dialog.edtNew2->setText("four");
    dialog.btnApply->Click();

    EXPECT_TRUE(dialog.OK);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    const Results r = results(dialog);
    EXPECT_EQ(r.mode, 0);
    EXPECT_EQ(r.path, target);
    EXPECT_EQ(r.password, "four");
    EXPECT_FALSE(r.forceDemo);
    EXPECT_FALSE(QFile::exists(target)) << "the dialog only asks; the main window writes the file";
}

// When the create target already exists, the dialog raises one notice, switches to open mode (1),
// drops the typed password and leaves the file's bytes as they were.
TEST_F(TcsFileNewTest, CreateOverAnExistingFileOpensItInstead)
{
    const QString existing = home.file("kept.qvkx");
    writeFile(existing, "entries");
    TcsFileNew dialog;
    dialog.edtDbPath->setEditText(existing);
    dialog.edtNew->setText("newpass");
    dialog.edtNew2->setText("newpass");
    dialog.btnApplyClick();

    EXPECT_TRUE(dialog.OK);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.at(0).line1.contains("already exists"));
    const Results r = results(dialog);
    EXPECT_EQ(r.mode, 1);
    EXPECT_EQ(r.path, existing);
    EXPECT_TRUE(r.password.isEmpty()) << "the file keeps its own password";
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "entries");
}

TEST_F(TcsFileNewTest, OpenAndDemoModes)
{
    {
        TcsFileNew dialog;
        dialog.main->setCurrentWidget(dialog.tsOpen);
        EXPECT_TRUE(dialog.rbOpen->isChecked());
        dialog.edtOpen->setEditText("/data/mine.qvkx");
        // Text typed on the create page must not come back as the password in open mode.
        dialog.edtNew->setText("typed on the other page");
        dialog.btnOpen->Click();
        EXPECT_TRUE(dialog.OK);
        const Results r = results(dialog);
        EXPECT_EQ(r.mode, 1);
        EXPECT_EQ(r.path, "/data/mine.qvkx");
        EXPECT_TRUE(r.password.isEmpty());
    }
    // Runs the demo path twice, so that cbCheck is shown to reach forceDemo both when set and when
    // cleared.
    for (const bool force : {false, true}) {
        TcsFileNew dialog;
        dialog.main->setCurrentWidget(dialog.tsOpen);
        dialog.rbDemo->setChecked(true);
        dialog.cbCheck->setChecked(force);
        dialog.btnApplyClick();
        EXPECT_TRUE(dialog.OK);
        const Results r = results(dialog);
        EXPECT_EQ(r.mode, 2);
        EXPECT_TRUE(r.path.isEmpty());
        EXPECT_EQ(r.forceDemo, force);
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Each failing check must raise exactly one untitled notice, leave OK false, keep the dialog shown
// and move focus to the field that failed.
TEST_F(TcsFileNewTest, FailedChecksKeepTheDialogOpenWithTheFocusOnTheCulprit)
{
    struct Case
    {
        bool openPage;
        QString path;
        QString pass;
        QString repeat;
        QString notice;
        const char* focus;
    };
    // The cases cover a path of only spaces (counted as empty), a path whose folder does not
    // exist, a three-character password, passwords that differ, and a blank path on the open page.
    const Case cases[] = {
        {false, " ", "abcd", "abcd", "Please enter Filename", "edtDbPath"},
        {false, home.file("nowhere/x.qvkx"), "abcd", "abcd", "Please enter valid Directory Name",
         "edtDbPath"},
        {false, home.file("x.qvkx"), "abc", "abc", "Password needs to be 4 characters minimum.", "edtNew"},
        {false, home.file("x.qvkx"), "abcd", "abce",
         "Both Passwords don't match. Please reenter your password", "edtNew"},
        {true, "  ", "", "", "Please enter Filename", "edtOpen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice.toStdString());
        dialogs.messages.clear();
        TcsFileNew dialog;
        dialog.show();
        // Showing and activating the dialog is needed for focusWidget() to report anything.
        QApplication::setActiveWindow(&dialog);
        dialog.main->setCurrentWidget(c.openPage ? dialog.tsOpen : dialog.advmain);
        (c.openPage ? dialog.edtOpen : dialog.edtDbPath)->setEditText(c.path);
        dialog.edtNew->setText(c.pass);
        dialog.edtNew2->setText(c.repeat);
        // Focus is parked on Cancel first, so that the check proves the dialog moved it.
        dialog.btnCancel->setFocus();
        dialog.btnApplyClick();

        EXPECT_FALSE(dialog.OK);
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages.at(0).title.isEmpty());
        EXPECT_EQ(dialogs.messages.at(0).line1, c.notice);
        QWidget* focused = dialog.focusWidget();
        ASSERT_NE(focused, nullptr);
        // An editable combo box hands its focus to its line edit.
        const QWidget* owner =
            qobject_cast<QComboBox*>(focused->parentWidget()) ? focused->parentWidget() : focused;
        EXPECT_EQ(owner->objectName(), c.focus);
    }
}

// Seventeen create entries are stored, and all seventeen are loaded, but only keys 0 to 15 are
// rewritten.
TEST_F(TcsFileNewTest, RecentListsLoadAtCreationAndWriteBackSixteen)
{
    const QString iniPath = GetOptionsIniPath();
    IniFile ini(iniPath);
    for (int i = 0; i < 17; ++i)
        ASSERT_TRUE(ini.WriteString("FileNew", QString::number(i), QString("/new/%1.qvkx").arg(i)));
    ASSERT_TRUE(ini.WriteString("FileOpen", "0", "/open/a.qvkx"));
    ASSERT_TRUE(ini.WriteString("FileOpen", "1", "/open/b.qvkx"));

    {
        TcsFileNew dialog;
        ASSERT_EQ(dialog.edtDbPath->count(), 17);
        EXPECT_EQ(dialog.edtDbPath->itemText(16), "/new/16.qvkx");
        EXPECT_TRUE(dialog.edtDbPath->currentText().isEmpty()) << "the list is offered, not preselected";
        ASSERT_EQ(dialog.edtOpen->count(), 2);
        EXPECT_TRUE(dialog.edtOpen->currentText().isEmpty());

        // Reorder the create list so that a write of all 17, or of none, shows.
        dialog.edtDbPath->removeItem(0);
        // Moving the first entry to the end gives 1..16,0; writing the first sixteen puts
        // /new/(i+1) under key i, so key 0 becomes /new/1.qvkx. Writing all seventeen would change
        // key 16, and writing none would leave key 0 alone.
        dialog.edtDbPath->addItem("/new/0.qvkx");
        dialog.ChooseOpenFile = [](QWidget*, const QString&) { return QString("/open/c.qvkx"); };
        // The chosen open file is new, so it becomes the third open entry (key 2) while key 0
        // keeps /open/a.qvkx.
        dialog.edtOpenButtonClickAlt();
    }

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ini.ReadString("FileNew", QString::number(i), ""), QString("/new/%1.qvkx").arg(i + 1));
    EXPECT_EQ(ini.ReadString("FileNew", "16", ""), "/new/16.qvkx") << "keys beyond the sixteen stay";
    EXPECT_EQ(ini.ReadString("FileOpen", "2", ""), "/open/c.qvkx");
    EXPECT_EQ(ini.ReadString("FileOpen", "0", ""), "/open/a.qvkx");
}

// The chooser is given the box's current text, and the path it returns is listed once and becomes
// the text; an empty return means the file dialog was cancelled and changes nothing.
TEST_F(TcsFileNewTest, BrowseButtonsAddTheChosenPathOnceAndSetTheText)
{
    TcsFileNew dialog;
    QString offered;
    QString answer = "/files/one.qvkx";
    const auto chooser = [&](QWidget* parent, const QString& current) {
        EXPECT_EQ(parent, &dialog);
        offered = current;
        return answer;
    };
    dialog.ChooseSaveFile = chooser;
    dialog.ChooseOpenFile = chooser;

    for (QComboBox* combo : {dialog.edtDbPath, dialog.edtOpen}) {
        SCOPED_TRACE(combo->objectName().toStdString());
        answer = "/files/one.qvkx";
        combo->setEditText("/typed/before.qvkx");
        const auto click = [&] {
            combo == dialog.edtDbPath ? dialog.edtDbPathButtonClickAlt() : dialog.edtOpenButtonClickAlt();
        };
        click();
        EXPECT_EQ(offered, "/typed/before.qvkx");
        EXPECT_EQ(combo->count(), 1);
        EXPECT_EQ(combo->currentText(), "/files/one.qvkx");

        combo->setEditText("/other.qvkx");
        click(); // the same file again: listed once
        EXPECT_EQ(combo->count(), 1);
        EXPECT_EQ(combo->currentText(), "/files/one.qvkx");

        answer.clear(); // the file dialog was cancelled
        combo->setEditText("/stays.qvkx");
        click();
        EXPECT_EQ(combo->count(), 1);
        EXPECT_EQ(combo->currentText(), "/stays.qvkx");
    }
    EXPECT_FALSE(dialog.IsNewPath("/files/one.qvkx"));
    // Per these two checks, IsNewPath compares case-sensitively, so a path differing only in case
    // counts as new.
    EXPECT_TRUE(dialog.IsNewPath("/FILES/one.qvkx"));
}

TEST_F(TcsFileNewTest, FileDialogsStartInTheDataFilesFolderUnlessTheBoxNamesAnExistingFolder)
{
    QDir().mkpath(home.file("cwd"));
    QDir().mkpath(home.file("elsewhere"));
    // The current directory is set to a folder of its own, so that the relative name "bare.qvkx"
    // cannot resolve to the data folder by chance.
    QDir::setCurrent(home.file("cwd"));
    const QString dataFolder = QDir(GetProductDocumentsDir()).absolutePath();
    // Blank text, a bare file name and a path in a missing folder all start in the data files
    // folder; only a path whose folder exists starts there.
    const struct
    {
        QString typed;
        QString folder;
    } cases[] = {{"", dataFolder},
                 {"bare.qvkx", dataFolder},
                 {home.file("missing/new.qvkx"), dataFolder},
                 {home.file("elsewhere/new.qvkx"), home.file("elsewhere")}};

    TcsFileNew dialog;
    dialog.show();
    for (QComboBox* combo : {dialog.edtDbPath, dialog.edtOpen}) {
        QToolButton* browse = combo == dialog.edtDbPath ? dialog.btnDbPathBrowse : dialog.btnOpenBrowse;
        dialog.main->setCurrentWidget(combo->parentWidget());
        for (const auto& c : cases) {
            SCOPED_TRACE((combo->objectName() + " \"" + c.typed + "\"").toStdString());
            combo->setEditText(c.typed);
            // The file dialog runs its own event loop: it is looked at, and closed, from a timer there.
            QString shown;
            // Polls every 5 ms until the active modal widget is a QFileDialog, records its folder,
            // then stops itself and rejects the file dialog so the click returns.
            QTimer watcher;
            QObject::connect(&watcher, &QTimer::timeout, [&] {
                auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (files == nullptr)
                    return;
                watcher.stop();
                shown = files->directory().absolutePath();
                files->reject();
            });
            watcher.start(5);
            QTest::mouseClick(browse, Qt::LeftButton);
            EXPECT_EQ(shown.toStdString(), c.folder.toStdString());
        }
    }
    // Moves the current directory out of the temporary home before the test ends.
    QDir::setCurrent(QDir::tempPath());
}

TEST_F(TcsFileNewTest, MouseOverTheOpenBoxShowsItsText)
{
    TcsFileNew dialog;
    dialog.show();
    dialog.main->setCurrentWidget(dialog.tsOpen);
    // Before any mouse move the tooltip is the fixed prompt.
    EXPECT_EQ(dialog.edtOpen->toolTip(), "Enter New Database Name");
    dialog.edtOpen->setEditText("/a|b.qvkx");
    QWidget* box = dialog.edtOpen->lineEdit();
    // A plain move over the line edit of the editable box is enough to refresh the tooltip; the
    // '|' in the path shows that the text is copied as it stands.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    EXPECT_EQ(dialog.edtOpen->toolTip(), "Ctrl+O to Open\n/a|b.qvkx");
}

TEST_F(TcsFileNewTest, F1ShowsTheOverviewTopic)
{
    TcsFileNew dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // The key goes to the focused child when there is one, so that it travels the normal shortcut
    // route.
    QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_F1);
    // The test's help folder is empty, so the missing-help notice names the topic.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.at(0).line2.contains("\"quillaby-overview\""));
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(TcsFileNewTest, ShowFileNewDialogReportsConfirmEscAndCancel)
{
    // A dialog that the action did not close is closed after a while, so that the test fails
    // rather than waits.
    bool stuck = false;
    // Each action is queued with a zero timer, so it runs only once ShowFileNewDialog's modal loop
    // is running and the dialog is the active modal widget.
    const auto run = [&stuck](const std::function<void(TcsFileNew&)>& act, int& mode, QString& path) {
        QTimer::singleShot(0, [act, &stuck] {
            auto* dialog = qobject_cast<TcsFileNew*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // A 30-second guard rejects a dialog the action left open and sets stuck, so that a
            // hang becomes a failure.
            QTimer::singleShot(30000, dialog, [dialog, &stuck] {
                stuck = true;
                dialog->reject();
            });
            act(*dialog);
        });
        QString password;
        bool forceDemo = true;
        return ShowFileNewDialog(mode, path, password, forceDemo);
    };
    int mode = -1;
    QString path;

    EXPECT_TRUE(run(
        [](TcsFileNew& d) {
            d.main->setCurrentWidget(d.tsOpen);
            d.edtOpen->setEditText("/x.qvkx");
            d.btnOpen->Click();
        },
        mode, path));
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(path, "/x.qvkx");

    // Escape makes ShowFileNewDialog return false and reset the outputs: mode goes from 1 to 0 and
    // the path is emptied.
    EXPECT_FALSE(run(
        [](TcsFileNew& d) {
            d.edtDbPath->setEditText("/y.qvkx");
            QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
        },
        mode, path));
    EXPECT_EQ(mode, 0);
    EXPECT_TRUE(path.isEmpty());

    // Cancel on the open page also returns false, and no run may have raised a notice or needed
    // the guard.
    EXPECT_FALSE(run(
        [](TcsFileNew& d) {
            d.main->setCurrentWidget(d.tsOpen);
            d.btnCancel2->Click();
        },
        mode, path));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_FALSE(stuck);
}
