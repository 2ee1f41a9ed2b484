/*
 * Tests the password generator dialog TmdMuPassword: its default and stored options in the
 * "PassGen" section of the options ini, what Generate puts in the box for the chosen groups and
 * length range, the refusal when the minimum exceeds the maximum, Copy, the help keys and buttons,
 * and the saving of choices however the dialog is left. The fixture makes the application, points
 * the help folder at an empty folder in a temporary home, and gets notices through a fake dialog
 * service that records them in dialogs.messages. runGenerator reaches the modal dialog of
 * ShowPasswordGenerator through a zero-delay timer, because that call blocks until the dialog
 * closes.
 */
#include "main/TcsPasswordGenerate.h"

#include "platform/IniFile.h"
#include "store/Settings.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/HelpLauncher.h"
#include "toolkit/TvaButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWhatsThis>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

class TmdMuPasswordTest : public ::testing::Test
{
protected:
    // The application must exist before any widget is made. Pointing help at the temporary home's
    // "help" folder means no help page exists, so F1 produces a notice that a test can inspect.
    TmdMuPasswordTest()
    {
        TestApplication();
        SetHelpFolder(home.file("help"));
    }
    // Resetting the folder keeps this fixture's help path from reaching later tests.
    ~TmdMuPasswordTest() override { SetHelpFolder(QString()); }

    // A shown, active window is needed before key clicks and focus checks reach the form.
    static void showActive(TmdMuPassword& form)
    {
        form.show();
        QApplication::setActiveWindow(&form);
    }
    static void keyClick(TmdMuPassword& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Keys go to the focused child when there is one, as a real key press would; otherwise to
        // the form itself.
        QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form, key, modifiers);
    }

    // Runs ShowPasswordGenerator and lets `act` leave the dialog; false when it had to be closed by
    // the watchdog instead.
    static bool runGenerator(const std::function<void(TmdMuPassword&)>& act)
    {
        // The outer timer fires only once the modal loop of ShowPasswordGenerator is running. The
        // watchdog is parented to the form, so it is dropped if the form goes away first; if it
        // fires, it sets stuck and rejects the dialog so that the test fails instead of hanging.
        bool stuck = false;
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TmdMuPassword*>(QApplication::activeModalWidget());
            // An ASSERT inside a lambda only returns from the lambda, so a missing form skips act
            // rather than ending the test.
            ASSERT_NE(form, nullptr);
            QTimer::singleShot(30000, form, [form, &stuck] {
                stuck = true;
                form->reject();
            });
            act(*form);
        });
        ShowPasswordGenerator();
        return !stuck;
    }

    TempHome home;
    FakeDialogService dialogs;
};

// The first form is scoped so that its defaults are checked before any stored value is written:
// case button 2, only the first group, lengths 6 to 14, and a maximum allowed length of 9999.
TEST_F(TmdMuPasswordTest, OpensWithTheDefaultsAndTheStoredChoices)
{
    {
        TmdMuPassword form;
        EXPECT_EQ(form.windowTitle(), "Password Generation Options");
        EXPECT_EQ(form.size(), QSize(490, 294));
        EXPECT_FALSE(form.rbC1->isChecked());
        EXPECT_TRUE(form.rbC2->isChecked());
        EXPECT_FALSE(form.rbC3->isChecked());
        EXPECT_TRUE(form.cbA1->isChecked());
        EXPECT_FALSE(form.cbA2->isChecked() || form.cbA3->isChecked() || form.cbA4->isChecked());
        EXPECT_EQ(form.edtP1->value(), 6);
        EXPECT_EQ(form.edtP2->value(), 14);
        EXPECT_EQ(form.edtP2->maximum(), 9999);
    }

    IniFile ini(GetOptionsIniPath());
    // All three case buttons are stored as "0", and the form shows none checked rather than
    // falling back to the default button.
    for (const char* key : {"RB1", "RB2", "RB3", "A1"})
        ASSERT_TRUE(ini.WriteString("PassGen", key, "0"));
    ASSERT_TRUE(ini.WriteString("PassGen", "A4", "1"));
    ASSERT_TRUE(ini.WriteString("PassGen", "P2", "40"));
    TmdMuPassword form;
    EXPECT_FALSE(form.rbC1->isChecked() || form.rbC2->isChecked() || form.rbC3->isChecked())
        << "a stored choice of no case shows no case";
    EXPECT_FALSE(form.cbA1->isChecked());
    EXPECT_TRUE(form.cbA4->isChecked());
    EXPECT_EQ(form.edtP2->value(), 40);
}

// Only cbA2 is ticked, and every character must be a digit even though case button 1 is chosen.
// Thirty runs let the random length cover the range 9 to 11.
TEST_F(TmdMuPasswordTest, GenerateFillsTheBoxFromTheChosenGroupsAndLengths)
{
    TmdMuPassword form;
    form.rbC1->setChecked(true);
    form.cbA1->setChecked(false);
    form.cbA2->setChecked(true);
    form.edtP1->setValue(9);
    form.edtP2->setValue(11);
    for (int i = 0; i < 30; ++i) {
        form.btnGenerate->Click();
        const QString password = form.edtGen->text();
        ASSERT_GE(password.size(), 9);
        ASSERT_LE(password.size(), 11);
        for (const QChar c : password)
            ASSERT_TRUE(c.isDigit()) << password.toStdString() << ": digits only, whatever the case button";
    }

    // With a fixed length of 200 and case button 3, the password must differ from both its
    // lower-case and upper-case forms, so it holds letters of both cases.
    form.rbC3->setChecked(true);
    form.cbA1->setChecked(true);
    form.cbA2->setChecked(false);
    form.edtP1->setValue(200);
    form.edtP2->setValue(200);
    form.btnGenerate->Click();
    const QString mixed = form.edtGen->text();
    ASSERT_EQ(mixed.size(), 200);
    EXPECT_NE(mixed, mixed.toLower());
    EXPECT_NE(mixed, mixed.toUpper());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// With every group unticked, Generate empties the box and raises no notice.
TEST_F(TmdMuPasswordTest, NoGroupClearsTheBox)
{
    TmdMuPassword form;
    form.edtGen->setText("old");
    form.cbA1->setChecked(false);
    form.btnGenerate->Click();
    EXPECT_TRUE(form.edtGen->text().isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The minimum of 15 exceeds the maximum of 14. The box keeps "old", one plain notice names both
// fields, and focus moves to edtP1 or to a child of it, such as the spin box's own editor. Focus
// is put on btnGenerate first so that this move can be seen.
TEST_F(TmdMuPasswordTest, MinimumAboveMaximumIsRefusedWithANotice)
{
    TmdMuPassword form;
    showActive(form);
    form.edtGen->setText("old");
    form.edtP1->setValue(15);
    form.edtP2->setValue(14);
    form.btnGenerate->setFocus();
    form.btnGenerate->Click();
    EXPECT_EQ(form.edtGen->text(), "old");
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_FALSE(dialogs.messages.at(0).question);
    EXPECT_TRUE(dialogs.messages.at(0).line1.contains("Min. Chars"));
    EXPECT_TRUE(dialogs.messages.at(0).line1.contains("Max. Chars"));
    EXPECT_TRUE(form.edtP1->hasFocus() || form.edtP1->isAncestorOf(form.focusWidget()));
    EXPECT_TRUE(form.isVisible());
}

// The clipboard is set to "before" so that a Copy that did nothing would be caught. The caret
// stays at 3 and no selection is left behind.
TEST_F(TmdMuPasswordTest, CopyPutsTheWholeTextOnTheClipboardAndKeepsTheCaret)
{
    TmdMuPassword form;
    QApplication::clipboard()->setText("before");
    form.edtGen->setText("s3cr=t|pw");
    form.edtGen->setCursorPosition(3);
    form.btnCopy->Click();
    EXPECT_EQ(QApplication::clipboard()->text(), "s3cr=t|pw");
    EXPECT_EQ(form.edtGen->cursorPosition(), 3);
    EXPECT_FALSE(form.edtGen->hasSelectedText());
}

// F1 opens the help topic, here a notice naming "admin-tab-generate". Shift+F1 and mnuHelpQ3 enter
// What's This mode instead, and btnHelp opens the topic again, which gives the second notice
// without closing the dialog.
TEST_F(TmdMuPasswordTest, HelpKeysAndButtons)
{
    TmdMuPassword form;
    showActive(form);
    keyClick(form, Qt::Key_F1);
    // The test's help folder is empty, so the missing-help notice names the topic.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.at(0).line2.contains("\"admin-tab-generate\""));
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());

    keyClick(form, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    QWhatsThis::leaveWhatsThisMode();
    EXPECT_EQ(dialogs.messages.size(), 1) << "Shift+F1 opens no help page";

    form.mnuHelpQ3->Click();
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    QWhatsThis::leaveWhatsThisMode();

    form.btnHelp->Click();
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(form.isVisible());
}

// Each case leaves the dialog another way, then reads what was saved. Lengths run 21 to 24, so A3
// is ticked only for 22 and 24, and a stale value from the previous case cannot pass. P1 is never
// touched and must stay "6".
TEST_F(TmdMuPasswordTest, ChoicesAreSavedHoweverTheDialogIsLeft)
{
    const IniFile ini(GetOptionsIniPath());
    struct Case
    {
        const char* how;
        std::function<void(TmdMuPassword&)> leave;
    };
    const Case cases[] = {
        {"OK", [](TmdMuPassword& f) { f.btnOK2->Click(); }},
        {"Cancel", [](TmdMuPassword& f) { f.btnCancel->Click(); }},
        {"Esc",
         [](TmdMuPassword& f) {
             QTest::keyClick(f.focusWidget() ? f.focusWidget() : static_cast<QWidget*>(&f), Qt::Key_Escape);
         }},
        {"close box", [](TmdMuPassword& f) { f.close(); }},
    };
    int length = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ++length;
        // true means the leave action itself closed the dialog before the watchdog fired.
        EXPECT_TRUE(runGenerator([&](TmdMuPassword& form) {
            form.rbC3->setChecked(true);
            form.cbA3->setChecked(length % 2 == 0);
            form.edtP2->setValue(length);
            c.leave(form);
        }));
        EXPECT_EQ(ini.ReadString("PassGen", "P2", ""), QString::number(length));
        EXPECT_EQ(ini.ReadString("PassGen", "RB3", ""), "1");
        EXPECT_EQ(ini.ReadString("PassGen", "RB2", ""), "0");
        EXPECT_EQ(ini.ReadString("PassGen", "A3", ""), length % 2 == 0 ? "1" : "0");
        EXPECT_EQ(ini.ReadString("PassGen", "P1", ""), "6");
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
}
