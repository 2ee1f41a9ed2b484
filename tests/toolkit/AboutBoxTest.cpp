/*
 * Tests the About dialog as a shown widget: its captions and size, the text filled in when it is
 * shown, how its links are routed and which keys and buttons close it or start What's This mode.
 * Each test gets a fresh fixture whose members stand in for the program's surroundings: a
 * temporary home, a fake dialog service that collects messages, and a recorder that takes web
 * addresses instead of a browser. Link targets are checked twice, once through the label's signal
 * and once through the dialog's own handler, so the routing is seen from both ends.
 */
#include "toolkit/AboutBox.h"

#include "store/VersionInfo.h"
#include "support/FakeDialogService.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "support/UrlRecorder.h"
#include "toolkit/HelpLauncher.h"
#include "toolkit/TvaButton.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QWhatsThis>
#include <gtest/gtest.h>

namespace {

class AboutBoxTest : public ::testing::Test
{
protected:
    // Waits until the window is exposed, so that focus and key checks run against a window the
    // platform has really mapped.
    void showForm()
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Keys go where a user's key press would, to the focused widget, falling back to the form
        // before anything has the focus.
        QWidget* target = form.focusWidget() ? form.focusWidget() : &form;
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }

    // Members are built in this order and destroyed in reverse: the home, fake dialogs and URL
    // handlers exist before the dialog is made, and the dialog goes before the URL handlers are
    // unset.
    QApplication& application = testsupport::TestApplication();
    testsupport::TempHome home;
    testsupport::FakeDialogService dialogs;
    testsupport::UrlRecorder opened;
    TxwbHelpAbout form;
};

TEST_F(AboutBoxTest, HasTheCaptionsAndSizeOfTheDialog)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(form.size(), QSize(534, 325));
    ASSERT_EQ(form.nb->count(), 2);
    EXPECT_EQ(form.nb->tabText(0), QStringLiteral("About"));
    EXPECT_EQ(form.nb->tabText(1), QStringLiteral("Contact Us"));
    EXPECT_EQ(form.btnOK->text(), QStringLiteral("&OK"));
    EXPECT_EQ(form.btnOK->toolTip(), QStringLiteral("Close this dialog box"));
    EXPECT_EQ(form.mnuHelpQ3->toolTip(), QStringLiteral("Click to show ToolTips"));
    EXPECT_EQ(form.about->toolTip(), QStringLiteral("About this Application"));
}

TEST_F(AboutBoxTest, ShowingFillsInNameVersionAndYearOnTheFirstPage)
{
    // The second page is chosen first, so that the later check of page 0 shows that showing the
    // dialog switches back to the first page.
    form.nb->setCurrentIndex(1);
    showForm();

    QString version;
    acVerInfo().FileVersion(false, version);
    // A known version is required, or the version check below would pass on the placeholder text.
    ASSERT_NE(version, QStringLiteral("Unknown"));
    const QString text = form.about->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("<b>Quillaby</b><br>"))) << text.toStdString();
    EXPECT_TRUE(
        text.contains(QStringLiteral("This product is Version: ") + version + QStringLiteral("<br>")));
    EXPECT_TRUE(text.contains(QStringLiteral("2009")));
    EXPECT_TRUE(text.contains(QStringLiteral("This product runs on Linux, with Qt ") +
                              QString::fromLatin1(qVersion()) + QStringLiteral(".")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Windows"))) << text.toStdString();
    // No percent sign may be left, so every placeholder was replaced.
    EXPECT_FALSE(text.contains(QLatin1Char('%'))) << text.toStdString();
    EXPECT_EQ(form.nb->currentIndex(), 0);
    EXPECT_EQ(form.imLogo->toolTip(), QStringLiteral("Quillaby"));
    EXPECT_FALSE(form.imLogo->pixmap().isNull());
    EXPECT_EQ(form.focusWidget(), form.btnOK);
}

TEST_F(AboutBoxTest, ThePlaceholdersAreReplacedEverywhereInTheirOrder)
{
    EXPECT_EQ(TxwbHelpAbout::FillTemplate(QStringLiteral("%PRODUCT% %VERSION% %PRODUCT% %YEAR%"),
                                          QStringLiteral("1.0.2.0")),
              QStringLiteral("Quillaby 1.0.2.0 Quillaby 2009"));
    // The year is replaced after the version, so a version text cannot smuggle in its own year.
    EXPECT_EQ(TxwbHelpAbout::FillTemplate(QStringLiteral("%VERSION%"), QStringLiteral("%YEAR%")),
              QStringLiteral("2009"));
}

TEST_F(AboutBoxTest, AWebLinkOpensTheBrowserAndAnyOtherTargetAHelpTopic)
{
    // Points help at the temporary home for this test only, and clears it again below so that
    // later tests do not inherit it.
    SetHelpFolder(home.path());
    emit form.htmlc->linkActivated(QStringLiteral("https://www.morvenne.com/download.htm"));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(QStringLiteral("https://www.morvenne.com/download.htm"))});
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The help folder here has no pages, so the help launcher says so, naming the topic.
    form.htmlcLinkClick(QStringLiteral("quick-start"));
    SetHelpFolder(QString());
    EXPECT_EQ(opened.urls.size(), 1);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].line1, QStringLiteral("The Help File is not available."));
    EXPECT_TRUE(dialogs.messages[0].line2.contains(QStringLiteral("\"quick-start\"")));
}

TEST_F(AboutBoxTest, TheContactPageLinksAreWebAddressesOrHelpTopics)
{
    const QString text = form.htmlc->text();
    EXPECT_TRUE(text.contains(QStringLiteral("href=\"https://")));
    EXPECT_TRUE(text.contains(QStringLiteral("href=\"quick-start\"")));
    // External links stay off, so every click reaches the dialog's handler rather than being
    // opened by the label itself.
    EXPECT_FALSE(form.htmlc->openExternalLinks());
    EXPECT_TRUE(opened.urls.isEmpty()) << "nothing opens before a click";
}

struct ClosingKey
{
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
};

// Lets gtest print the parameter by its name in failure messages instead of as raw bytes.
void PrintTo(const ClosingKey& c, std::ostream* out)
{
    *out << c.name;
}

class AboutBoxKeyTest : public AboutBoxTest, public ::testing::WithParamInterface<ClosingKey>
{
};

TEST_P(AboutBoxKeyTest, TheKeyClosesTheDialog)
{
    showForm();
    pressKey(GetParam().key, GetParam().modifiers);
    EXPECT_FALSE(form.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Keys, AboutBoxKeyTest,
                         ::testing::Values(ClosingKey{"Esc", Qt::Key_Escape, Qt::NoModifier},
                                           ClosingKey{"Enter", Qt::Key_Return, Qt::NoModifier},
                                           ClosingKey{"CtrlW", Qt::Key_W, Qt::ControlModifier}),
                         [](const ::testing::TestParamInfo<ClosingKey>& info) {
                             // The name becomes the test's suffix, which is why it holds only
                             // letters, as in "CtrlW".
                             return std::string(info.param.name);
                         });

TEST_F(AboutBoxTest, F1AndTheHelpButtonStartWhatsThisMode)
{
    showForm();
    pressKey(Qt::Key_F1);
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    // What's This mode is left at once, so that it does not carry into the button check or into
    // the next test.
    QWhatsThis::leaveWhatsThisMode();
    // F1 only starts the mode; the dialog must still be showing.
    EXPECT_TRUE(form.isVisible());

    form.mnuHelpQ3->click();
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    QWhatsThis::leaveWhatsThisMode();
}

TEST_F(AboutBoxTest, OkClosesWithItsResult)
{
    showForm();
    form.btnOK->click();
    EXPECT_FALSE(form.isVisible());
    // Clicking OK both hides the dialog and sets its modal result to mrOk.
    EXPECT_EQ(form.ModalResult(), mrOk);
}

} // namespace
