/*
 * Tests the Properties dialog, `TcsNewMasterPass`. First come its pure rules: the order of the
 * password-change checks, and Caps Lock detection from native modifier bits. Then the widget: its
 * opening page and counts, and the new-password boxes opening only on an exact old password.
 * Refusals reach the user through `FakeDialogService`, the Caps warning follows key releases, and
 * help keys work. `ShowPropertiesDialog` hands values back only on acceptance. The fixture creates
 * the application, points help at an empty folder in a scratch home, and resets it afterwards.
 */
#include "main/PropertiesRules.h"
#include "main/TcsNewMasterPass.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/HelpLauncher.h"
#include "toolkit/TvaButton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWhatsThis>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

// The exact notice texts; `CheckMasterPasswordChange` returns one of the first three, or an empty
// string on acceptance.
static const QString OldWrong = QStringLiteral("Old password is wrong. Please try again.");
static const QString Blank = QStringLiteral("Blank password is not allowed");
static const QString Mismatch = QStringLiteral("Please re-enter your passwords. Both do not match.");
static const QString CapsOn = QStringLiteral("Your CAPS Lock is on. It may interfere with passwords.");

// X11's Lock and Mod2 (Num Lock) bits of a key event's native state.
static constexpr quint32 LockBit = 0x2;
static constexpr quint32 NumLockBit = 0x10;

class PropertiesDialogTest : public ::testing::Test
{
protected:
    // The application must exist before any widget. Because the help folder is empty, F1 produces
    // the missing-help notice checked in `HelpKeysAndButtons`.
    PropertiesDialogTest()
    {
        TestApplication();
        SetHelpFolder(home.file("help"));
    }
    // The help folder lives in the scratch home, which is destroyed after this body runs, so the
    // setting is cleared rather than left pointing at it.
    ~PropertiesDialogTest() override { SetHelpFolder(QString()); }

    // The dialog opens on the maintenance page, so the test switches to the password page. It is
    // shown and activated so that focus and key clicks reach its boxes.
    static void open(TcsNewMasterPass& dialog, const QString& master)
    {
        dialog.SetValues(master, "m2", "m3", "m4", 12, 3, 7, "/data/qvk-data.qvkx");
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        dialog.activateWindow();
        dialog.main->setCurrentWidget(dialog.tsPass);
    }

    // Types into a box as the user would: focus, then key presses and releases.
    static void type(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        QTest::keyClicks(box, text);
    }

    // Releases a key in the focused box with the given native modifier state.
    static void releaseKey(QLineEdit* box, quint32 nativeModifiers)
    {
        box->setFocus();
        // The dialog judges Caps Lock from the native modifiers of a key release, so the event
        // carries them explicitly instead of relying on the real keyboard state.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 0, 0, nativeModifiers, "a");
        QApplication::sendEvent(box, &release);
    }

    // The four new-password controls must be all enabled or all disabled; a mix fails the test,
    // and the result says whether they are open.
    static bool newBoxesEnabled(const TcsNewMasterPass& d)
    {
        const bool all = d.edtNew->isEnabled() && d.edtNew2->isEnabled() && d.lblNew1->isEnabled() &&
                         d.lblNew2->isEnabled();
        const bool none = !d.edtNew->isEnabled() && !d.edtNew2->isEnabled() && !d.lblNew1->isEnabled() &&
                          !d.lblNew2->isEnabled();
        EXPECT_TRUE(all || none) << "the four controls go together";
        return all;
    }

    TempHome home;
    // Notices the dialog would show are recorded in `dialogs.messages`, where the tests read them.
    FakeDialogService dialogs;
};

TEST(PropertiesRules, PasswordChangeRulesInOrder)
{
    struct Case
    {
        QString master;
        QString old;
        QString pass;
        QString repeat;
        QString notice;
    };
    // Two hundred characters are accepted, showing there is no upper length limit. The failure
    // message prints only the first 20 characters.
    const QString longPassword(200, QLatin1Char('p'));
    // The rules apply in order: the old password must equal the master exactly, with case and
    // blanks counting, even when the master is empty. Next the new password must not be empty,
    // then the repeat must match exactly. An empty expected notice means accepted.
    const Case cases[] = {
        // The old password, compared exactly.
        {"secret", "", "", "", OldWrong},
        {"secret", "Secret", "abc", "abc", OldWrong},
        {"secret", "secret ", "abc", "abc", OldWrong},
        {"secret", " secret", "abc", "abc", OldWrong},
        {"", "x", "abc", "abc", OldWrong},
        {"secret", "wrong", "", "x", OldWrong}, // the old password is checked first
        // The new password: not empty, repeated exactly.
        {"secret", "secret", "", "", Blank},
        {"secret", "secret", "", "x", Blank}, // blank is checked before the match
        {"secret", "secret", "abc", "abd", Mismatch},
        {"secret", "secret", "abc", "ABC", Mismatch},
        {"secret", "secret", "abc", "abc ", Mismatch},
        {"secret", "secret", "abc", "", Mismatch},
        // Accepted: no length rule either way, blanks count, the old password may stay.
        {"secret", "secret", "abc", "abc", ""},
        {"secret", "secret", "a", "a", ""},
        {"secret", "secret", longPassword, longPassword, ""},
        {"secret", "secret", "secret", "secret", ""},
        {"", "", " ", " ", ""},
        {"", "", "four", "four", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckMasterPasswordChange(c.master, c.old, c.pass, c.repeat), c.notice)
            << "master '" << c.master.toStdString() << "' old '" << c.old.toStdString() << "' new '"
            << c.pass.left(20).toStdString() << "' repeat '" << c.repeat.left(20).toStdString() << "'";
    }
}

TEST(PropertiesRules, CapsLockFromTheNativeState)
{
    EXPECT_FALSE(CapsLockInNativeModifiers(0));
    EXPECT_TRUE(CapsLockInNativeModifiers(LockBit));
    // Shift (0x1), Control (0x4) and Num Lock set without the Lock bit do not count as Caps Lock.
    EXPECT_FALSE(CapsLockInNativeModifiers(NumLockBit | 0x1 | 0x4)) << "Num Lock, Shift, Control";
    EXPECT_TRUE(CapsLockInNativeModifiers(LockBit | NumLockBit));
    EXPECT_EQ(CapsLockNotice(true), CapsOn);
    EXPECT_TRUE(CapsLockNotice(false).isEmpty());
}

// Values set without showing the dialog: it starts on the maintenance page (tab 1). The counts are
// shown as text in read-only boxes.
TEST_F(PropertiesDialogTest, OpensOnTheMaintenancePageWithTheCountsAndPath)
{
    TcsNewMasterPass dialog;
    dialog.SetValues("secret", "m2", "m3", "m4", 12, 3, 7, "/data/qvk-data.qvkx");
    EXPECT_EQ(dialog.windowTitle(), "Properties");
    EXPECT_EQ(dialog.main->currentWidget(), dialog.tsProfile);
    EXPECT_EQ(dialog.main->tabText(0), "  Passwords  ");
    EXPECT_EQ(dialog.main->tabText(1), "Maintenance");
    EXPECT_EQ(dialog.lblCountBookmark->text(), "12");
    EXPECT_EQ(dialog.lblCountDeleted->text(), "3");
    EXPECT_EQ(dialog.lblCountKeys->text(), "7");
    EXPECT_TRUE(dialog.lblCountBookmark->isReadOnly());
    EXPECT_EQ(dialog.lblWorkingFilePath->toPlainText(), "/data/qvk-data.qvkx");
    EXPECT_TRUE(dialog.lblWorkingFilePath->isReadOnly());
    for (QLineEdit* box : {dialog.edtOld, dialog.edtNew, dialog.edtNew2})
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
}

// The new-password boxes are rechecked on every key: "secre" keeps them shut, "secret" opens them,
// and one more character shuts them again. With no master password the old box is disabled and the
// new ones are open from the start.
TEST_F(PropertiesDialogTest, WhichBoxesAreOpenDependsOnTheMasterPassword)
{
    {
        TcsNewMasterPass dialog;
        open(dialog, "secret");
        EXPECT_TRUE(dialog.edtOld->isEnabled());
        EXPECT_TRUE(dialog.lblOld->isEnabled());
        EXPECT_FALSE(newBoxesEnabled(dialog));

        type(dialog.edtOld, "secre");
        EXPECT_FALSE(newBoxesEnabled(dialog));
        type(dialog.edtOld, "t");
        EXPECT_TRUE(newBoxesEnabled(dialog));
        type(dialog.edtOld, "x");
        EXPECT_FALSE(newBoxesEnabled(dialog));

        dialog.edtOld->clear();
        type(dialog.edtOld, "Secret");
        EXPECT_FALSE(newBoxesEnabled(dialog)) << "the letter case counts";
        // OK with a wrong old password gives exactly one notice.
        dialog.btnOK->Click();
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_EQ(dialogs.messages.at(0).line1, OldWrong);
    }
    {
        TcsNewMasterPass dialog;
        open(dialog, "");
        EXPECT_FALSE(dialog.edtOld->isEnabled());
        EXPECT_FALSE(dialog.lblOld->isEnabled());
        EXPECT_TRUE(newBoxesEnabled(dialog));
    }
}

TEST_F(PropertiesDialogTest, RefusedChangesShowTheNoticeAndKeepEverything)
{
    struct Case
    {
        QString old;
        QString pass;
        QString repeat;
        QString notice;
    };
    const Case cases[] = {
        {"", "", "", OldWrong},
        {"secret", "", "", Blank},
        {"secret", "new pass", "new Pass", Mismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice.toStdString());
        dialogs.messages.clear();
        TcsNewMasterPass dialog;
        open(dialog, "secret");
        type(dialog.edtOld, c.old);
        // `setText` fills the new boxes even when they are disabled, so each rule is reached
        // through OK.
        dialog.edtNew->setText(c.pass);
        dialog.edtNew2->setText(c.repeat);
        dialog.btnOK->Click();

        // A refusal keeps the dialog open, not accepted and with the master unchanged. It shows a
        // single plain notice with no title and no second line.
        EXPECT_FALSE(dialog.Accepted);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.MasterPassword, "secret");
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_FALSE(dialogs.messages.at(0).question);
        EXPECT_TRUE(dialogs.messages.at(0).title.isEmpty());
        EXPECT_EQ(dialogs.messages.at(0).line1, c.notice);
        EXPECT_TRUE(dialogs.messages.at(0).line2.isEmpty());
    }
}

TEST_F(PropertiesDialogTest, CapsLockWarningFollowsEveryKeyInThePasswordBoxes)
{
    TcsNewMasterPass dialog;
    open(dialog, "pw");
    type(dialog.edtOld, "pw");
    ASSERT_TRUE(newBoxesEnabled(dialog));
    EXPECT_TRUE(dialog.lblInfo->text().isEmpty());

    // In each of the three boxes, a release with the Lock bit sets the warning and a release
    // without it clears it.
    for (QLineEdit* box : {dialog.edtOld, dialog.edtNew, dialog.edtNew2}) {
        SCOPED_TRACE(box->objectName().toStdString());
        releaseKey(box, LockBit | NumLockBit);
        EXPECT_EQ(dialog.lblInfo->text(), CapsOn);
        releaseKey(box, NumLockBit);
        EXPECT_TRUE(dialog.lblInfo->text().isEmpty());
    }
    // Keys elsewhere leave the line alone.
    releaseKey(dialog.edtOld, LockBit);
    dialog.btnOK->setFocus();
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 0, 0, 0, "a");
    QApplication::sendEvent(dialog.btnOK, &release);
    EXPECT_EQ(dialog.lblInfo->text(), CapsOn);
}

TEST_F(PropertiesDialogTest, HelpKeysAndButtons)
{
    TcsNewMasterPass dialog;
    open(dialog, "secret");
    type(dialog.edtOld, "");
    // F1 in the old box brings up the missing-help notice, naming the "admin-tab-properties"
    // topic, and leaves the dialog open.
    QTest::keyClick(dialog.edtOld, Qt::Key_F1);
    // The test's help folder is empty, so the missing-help notice names the topic.
    ASSERT_FALSE(dialogs.messages.isEmpty());
    EXPECT_TRUE(dialogs.messages.last().line2.contains("\"admin-tab-properties\""));
    EXPECT_TRUE(dialog.isVisible());

    dialog.mnuHelpQ3->Click();
    // The help menu item enters What's This mode, which is left here so that later tests do not
    // start in it.
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    QWhatsThis::leaveWhatsThisMode();
}

TEST_F(PropertiesDialogTest, LauncherHandsBackTheValuesOnlyWhenAccepted)
{
    // A dialog that the action did not close is closed after a while, so that the test fails
    // rather than waits.
    bool stuck = false;
    struct Values
    {
        QString master = "secret";
        QString m2 = "two";
        QString m3 = "three";
        QString m4 = "four";
    };
    // `ShowPropertiesDialog` runs the dialog modally and returns only when it closes. The
    // zero-delay timer fires inside that loop, finds the dialog as the active modal widget, arms a
    // 30-second reject parented to the dialog, and then acts. The values go in and come back by
    // reference.
    const auto run = [&stuck](const std::function<void(TcsNewMasterPass&)>& act, Values& v) {
        QTimer::singleShot(0, [act, &stuck] {
            auto* dialog = qobject_cast<TcsNewMasterPass*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QTimer::singleShot(30000, dialog, [dialog, &stuck] {
                stuck = true;
                dialog->reject();
            });
            act(*dialog);
        });
        return ShowPropertiesDialog(v.master, v.m2, v.m3, v.m4, 5, 1, 2, "/data/file.qvkx");
    };

    Values accepted;
    // The first OK is refused by the mismatch and the dialog stays; the second succeeds. Only the
    // master changes, and exactly one notice was shown.
    EXPECT_TRUE(run(
        [](TcsNewMasterPass& d) {
            EXPECT_EQ(d.lblCountBookmark->text(), "5");
            d.edtOld->setText("secret");
            d.edtNew->setText("mismatch");
            d.edtNew2->setText("Mismatch");
            d.btnOK->Click(); // refused; the dialog stays
            d.edtNew2->setText("mismatch");
            d.btnOK->Click();
        },
        accepted));
    EXPECT_EQ(accepted.master, "mismatch");
    EXPECT_EQ(accepted.m2, "two");
    EXPECT_EQ(accepted.m3, "three");
    EXPECT_EQ(accepted.m4, "four");
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.at(0).line1, Mismatch);

    // Cancel, Escape, Close on the maintenance page, the close box, and a wrong old password
    // followed by Cancel must each return false and leave every value as passed in.
    const std::function<void(TcsNewMasterPass&)> refusals[] = {
        [](TcsNewMasterPass& d) {
            d.edtOld->setText("secret");
            d.edtNew->setText("other");
            d.edtNew2->setText("other");
            d.btnCancel->Click();
        },
        [](TcsNewMasterPass& d) {
            d.edtOld->setText("secret");
            d.edtNew->setText("other");
            d.edtNew2->setText("other");
            // Escape goes to the focused widget, or to the dialog itself when nothing has focus.
            QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
        },
        [](TcsNewMasterPass& d) {
            d.main->setCurrentWidget(d.tsProfile);
            d.btnClose2->Click();
        },
        [](TcsNewMasterPass& d) {
            d.edtOld->setText("secret");
            d.edtNew->setText("other");
            d.edtNew2->setText("other");
            d.close(); // the window's close box
        },
        [](TcsNewMasterPass& d) {
            d.edtOld->setText("wrong");
            d.edtNew->setText("other");
            d.edtNew2->setText("other");
            d.btnOK->Click(); // refused; then given up
            d.btnCancel->Click();
        },
    };
    for (const auto& act : refusals) {
        Values v;
        EXPECT_FALSE(run(act, v));
        EXPECT_EQ(v.master, "secret");
        EXPECT_EQ(v.m2, "two");
        EXPECT_EQ(v.m3, "three");
        EXPECT_EQ(v.m4, "four");
    }

    // Without a master password only the new one is asked.
    Values first;
    first.master.clear();
    EXPECT_TRUE(run(
        [](TcsNewMasterPass& d) {
            EXPECT_FALSE(d.edtOld->isEnabled());
            d.edtNew->setText(" ");
            d.edtNew2->setText(" ");
            d.btnOK->Click();
        },
        first));
    // A single blank is accepted as the new master password.
    EXPECT_EQ(first.master, " ");
    // False means no run needed the 30-second fallback to close its dialog.
    EXPECT_FALSE(stuck);
}
