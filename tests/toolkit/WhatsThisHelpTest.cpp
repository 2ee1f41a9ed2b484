/*
 * Tests the form help component TmdFormHelp and its popup THelpWindow. The fixture builds a shown
 * form whose controls get hints through TForm::SetHint as short|long text. The popup shows the
 * long part. Plain has no hint, and the inner check box has an empty one and inherits pnlOptions'
 * long-only help. Tests open popups through ShowHelpFor, right clicks, F1, What's This mode and
 * plain clicks. They check which control the popup serves, its text, what closes it, and the
 * global show-hint flag it turns off while open. TearDown closes popups and the mode and restores
 * hints.
 */
#include "toolkit/WhatsThisHelp.h"

#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/HelpWindow.h"
#include "toolkit/TForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWhatsThis>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using testsupport::TestApplication;

namespace {

class WhatsThisHelpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application must exist before any widget is built.
        TestApplication();
        form = std::make_unique<TForm>();
        // A fixed geometry makes the global points used below land on known controls.
        form->setGeometry(100, 100, 400, 300);
        // Given the form, so FindFormHelp can reach the component from any control on it.
        help = new TmdFormHelp(form.get());
        // A fixed pixel size keeps the popup layout the same on every machine.
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(16);
        help->SetFont(font);

        lblName =
            Add(new QLabel(QStringLiteral("Name"), form.get()), {10, 10, 80, 20}, "Name|The entry's name.");
        edtName = Add(new QLineEdit(form.get()), {100, 10, 200, 24}, "Name|Type the entry's name.");
        btnOther =
            Add(new QPushButton(QStringLiteral("Other"), form.get()), {10, 50, 80, 27}, "Other|Does more.");
        // Only long help after an empty short part; the check box inside has none and inherits
        // this.
        pnlOptions = Add(new QWidget(form.get()), {10, 100, 200, 80}, "|The options of the entry.");
        chkInner = Add(new QCheckBox(QStringLiteral("Inner"), pnlOptions), {10, 10, 100, 20}, "");
        // No help at all, and placed away from the others, for clicks and points that must show
        // nothing.
        btnPlain = Add(new QPushButton(QStringLiteral("Plain"), form.get()), {200, 250, 80, 27}, "");
        form->show();
        // The form must be exposed before clicks, focus and mapToGlobal behave as on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void TearDown() override
    {
        // Closes any menu or popup a test left open; closing one can make another the active
        // popup, hence the loop.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        if (QWhatsThis::inWhatsThisMode())
            QWhatsThis::leaveWhatsThisMode();
        form.reset();
        // Runs pending deleteLater calls now, so this test's widgets are gone before the next
        // test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The hints flag is global to the application, and popups switch it off, so it is reset
        // here.
        ApplicationHints::SetShowHint(true);
    }

    template <typename Widget>
    Widget* Add(Widget* widget, const QRect& geometry, const char* hint)
    {
        widget->setGeometry(geometry);
        TForm::SetHint(widget, QString::fromUtf8(hint));
        return widget;
    }

    // Global coordinates, as FindHelpControl and QCursor expect.
    static QPoint Centre(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

    // The popup, opened for `control` by the component's common road.
    THelpWindow* OpenFor(QWidget* control)
    {
        help->ShowHelpFor(control);
        // Current is the single open popup, or null.
        return THelpWindow::Current();
    }

    static bool IsGone(const QPointer<THelpWindow>& popup)
    {
        // Popups go through deleteLater, so pending deletions are run before the QPointer is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return popup.isNull();
    }

    static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

    testsupport::TempHome home;
    std::unique_ptr<TForm> form;
    TmdFormHelp* help = nullptr;
    QLabel* lblName = nullptr;
    QLineEdit* edtName = nullptr;
    QPushButton* btnOther = nullptr;
    QWidget* pnlOptions = nullptr;
    QCheckBox* chkInner = nullptr;
    QPushButton* btnPlain = nullptr;
};

TEST_F(WhatsThisHelpTest, APopupShowsTheControlsLongHint)
{
    THelpWindow* popup = OpenFor(edtName);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->HelpControl(), edtName);
    EXPECT_EQ(popup->Text(), QStringLiteral("Type the entry's name."));
    // The window sits exactly where its layout places it.
    EXPECT_EQ(popup->geometry(), QRect(popup->Layout().position, popup->Layout().size));
}

TEST_F(WhatsThisHelpTest, ThePopupClosesAtTheFirstKeyClickFocusLossOrCloseRequest)
{
    // Each case opens a fresh popup and must destroy it: any key including a bare modifier, a left
    // or middle click, a click elsewhere in the form, a focus loss or a close.
    const struct
    {
        const char* name;
        std::function<void(THelpWindow*)> act;
    } cases[] = {
        {"key", [](THelpWindow* popup) { QTest::keyClick(popup, Qt::Key_A); }},
        {"modifier key", [](THelpWindow* popup) { QTest::keyClick(popup, Qt::Key_Shift); }},
        {"left click",
         [](THelpWindow* popup) { QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(5, 5)); }},
        {"middle click",
         [](THelpWindow* popup) { QTest::mouseClick(popup, Qt::MiddleButton, {}, QPoint(5, 5)); }},
        {"click elsewhere in the form",
         [this](THelpWindow*) {
             // Clicks through the form's window at the Plain button's centre, outside the popup.
             QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, btnPlain->geometry().center());
         }},
        {"focus loss",
         [](THelpWindow* popup) {
             // Sent straight to the popup, so the case does not depend on the window manager
             // moving focus.
             QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QCoreApplication::sendEvent(popup, &focusOut);
         }},
        {"close request", [](THelpWindow* popup) { popup->close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<THelpWindow> popup = OpenFor(edtName);
        ASSERT_FALSE(popup.isNull());
        c.act(popup);
        EXPECT_TRUE(IsGone(popup));
    }
}

TEST_F(WhatsThisHelpTest, AMouseMoveOrKeyReleaseLeavesThePopupOpen)
{
    QPointer<THelpWindow> popup = OpenFor(edtName);
    QTest::mouseMove(popup, QPoint(6, 6));
    QTest::keyRelease(popup, Qt::Key_F1);
    QTest::mouseRelease(popup, Qt::LeftButton, {}, QPoint(5, 5));
    // Mouse moves and releases, including the release of F1, leave the popup open.
    EXPECT_FALSE(IsGone(popup));
}

TEST_F(WhatsThisHelpTest, ARightClickOnThePopupOffersCopy)
{
    // With PlainText off the tags are read as markup and left out of the copied text.
    help->TextStyle.PlainText = false;
    QPointer<THelpWindow> popup =
        THelpWindow::Open(help, QStringLiteral("<B>Save<DEF> the entry."), QPoint(200, 200), edtName);
    // A right press opens the menu instead of closing the popup.
    QTest::mousePress(popup, Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_FALSE(IsGone(popup));
    QMenu* menu = popup->ContextMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("&Copy"));
    QGuiApplication::clipboard()->clear();
    menu->actions().first()->trigger();
    // Copy puts the text on the clipboard without its tags.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Save the entry."));
}

TEST_F(WhatsThisHelpTest, ThePopupClosesWhenItsTimeRunsOut)
{
    // 20 ms closes the popup almost at once; the wait below allows up to 30 s.
    help->DelayInterval = 20;
    QPointer<THelpWindow> popup = OpenFor(edtName);
    ASSERT_FALSE(popup.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(IsGone(popup), 30000);

    // No time: the popup stays. A zero timer started after the popup opened fires after any
    // timer the popup started on opening, however short.
    help->DelayInterval = 0;
    popup = OpenFor(edtName);
    QTimer after;
    after.setSingleShot(true);
    QSignalSpy fired(&after, &QTimer::timeout);
    after.start(0);
    ASSERT_TRUE(fired.wait(30000));
    // A zero interval sets no time limit, so the popup is still open.
    EXPECT_FALSE(IsGone(popup));
}

TEST_F(WhatsThisHelpTest, ANewPopupReplacesTheOpenOne)
{
    QPointer<THelpWindow> first = OpenFor(edtName);
    QPointer<THelpWindow> second = OpenFor(btnOther);
    // Lets the replaced popup's pending deletion happen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(THelpWindow::Current(), second);
    EXPECT_EQ(second->HelpControl(), btnOther);
}

TEST_F(WhatsThisHelpTest, HintsComeBackAsTheyWereWhenOnePopupReplacedAnother)
{
    // Run with hints first on, then off. The first popup turns hints off. After the second popup
    // closes, hints must return to their value before the first popup, not the off value the
    // second popup found when it opened.
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before);
        ApplicationHints::SetShowHint(before);
        QPointer<THelpWindow> first = OpenFor(edtName);
        EXPECT_FALSE(ApplicationHints::ShowHint());
        QPointer<THelpWindow> second = OpenFor(btnOther);
        EXPECT_TRUE(IsGone(first));
        // Still off after the replacement, because the second popup is open.
        EXPECT_FALSE(ApplicationHints::ShowHint());
        second->close();
        EXPECT_TRUE(IsGone(second));
        EXPECT_EQ(ApplicationHints::ShowHint(), before);
    }
}

TEST_F(WhatsThisHelpTest, HintsOffSwallowToolTips)
{
    btnOther->setToolTip(QStringLiteral("Other"));
    ApplicationHints::SetShowHint(false);
    // A tool-tip request at the button's centre, sent straight to the button.
    QHelpEvent request(QEvent::ToolTip, QPoint(5, 5), Centre(btnOther));
    QCoreApplication::sendEvent(btnOther, &request);
    // With hints off the request is swallowed and no tip shows.
    EXPECT_FALSE(QToolTip::isVisible());

    ApplicationHints::SetShowHint(true);
    QCoreApplication::sendEvent(btnOther, &request);
    EXPECT_TRUE(QToolTip::isVisible());
    // Hidden so the visible tip does not carry into the next test.
    QToolTip::hideText();
}

TEST_F(WhatsThisHelpTest, OnShowMayChangeTheTextAndOnHideNamesTheControl)
{
    QWidget* shownFor = nullptr;
    QWidget* hiddenFor = nullptr;
    // The text comes by reference, and whatever OnShow writes is what the popup shows.
    help->OnShow = [&](TmdFormHelp* sender, QWidget* control, QString& text) {
        EXPECT_EQ(sender, help);
        shownFor = control;
        text = QStringLiteral("Changed.");
    };
    help->OnHide = [&](TmdFormHelp* sender, QWidget* control) {
        EXPECT_EQ(sender, help);
        hiddenFor = control;
    };
    THelpWindow* popup = OpenFor(edtName);
    EXPECT_EQ(shownFor, edtName);
    EXPECT_EQ(popup->Text(), QStringLiteral("Changed."));
    // OnHide is not called on opening, only when the popup closes, and it names the control.
    EXPECT_EQ(hiddenFor, nullptr);
    popup->close();
    EXPECT_EQ(hiddenFor, edtName);
}

TEST_F(WhatsThisHelpTest, ARightButtonReleaseOffersWhatsThisForTheControl)
{
    // The menu opens on the right button's release, not on its press.
    QTest::mouseRelease(edtName, Qt::RightButton, {}, QPoint(5, 5));
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* item = menu->actions().first();
    EXPECT_EQ(item->text(), QStringLiteral("&What's This?"));
    // Only the menu opens; the popup waits for the item.
    EXPECT_EQ(THelpWindow::Current(), nullptr);

    menu->setActiveAction(item);
    QTest::keyClick(menu, Qt::Key_Return);
    // Choosing the item closes the menu, and the popup opens for the same control.
    EXPECT_FALSE(menu->isVisible());
    ASSERT_NE(THelpWindow::Current(), nullptr);
    EXPECT_EQ(THelpWindow::Current()->HelpControl(), edtName);
    EXPECT_EQ(THelpWindow::Current()->Text(), QStringLiteral("Type the entry's name."));
}

TEST_F(WhatsThisHelpTest, TheMenuItemTakesTheCaptionAndServesTheControlWithHelpText)
{
    help->WhatsThis.Caption = QStringLiteral("&Explain");
    // The check box has no help of its own, so the item serves pnlOptions, whose help it inherits.
    QTest::mouseRelease(chkInner, Qt::RightButton, {}, QPoint(5, 5));
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("&Explain"));
    menu->actions().first()->trigger();
    ASSERT_NE(THelpWindow::Current(), nullptr);
    EXPECT_EQ(THelpWindow::Current()->HelpControl(), pnlOptions);
}

TEST_F(WhatsThisHelpTest, NoWhatsThisMenuWhereItDoesNotBelong)
{
    auto* edtMenu = Add(new QLineEdit(form.get()), {100, 50, 100, 24}, "Menu|Has a menu of its own.");
    edtMenu->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* edtTagged = Add(new QLineEdit(form.get()), {100, 80, 100, 24}, "Tagged|Keeps right clicks.");
    // The Tag property with this value keeps right clicks for the control itself.
    edtTagged->setProperty("Tag", TmdFormHelp::NoWhatsThisMenuTag);
    edtMenu->show();
    edtTagged->show();

    const struct
    {
        const char* name;
        QWidget* control;
        std::function<void()> setUp;
    } cases[] = {
        {"a control with a menu of its own", edtMenu, [] {}},
        {"a control tagged to keep right clicks", edtTagged, [] {}},
        {"a control without help anywhere", btnPlain, [] {}},
        {"What's This switched off", edtName, [this] { help->WhatsThis.Enabled = false; }},
        {"the component inactive", edtName, [this] { help->Active = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        QTest::mouseRelease(c.control, Qt::RightButton, {}, QPoint(5, 5));
        // None of these cases opens a menu or a popup.
        EXPECT_EQ(OpenMenu(), nullptr);
        EXPECT_EQ(THelpWindow::Current(), nullptr);
    }
}

TEST_F(WhatsThisHelpTest, TheDialogsOwnWhatsThisMenuGivesWayToOurs)
{
    // A dialog opens its menu modally; should one open, the timer closes it again.
    bool dialogMenuShown = false;
    // A dialog's menu runs its own loop inside sendEvent, so only a timer can see it and close it
    // from here.
    QTimer closer;
    closer.setInterval(200);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            dialogMenuShown = true;
            popup->close();
        }
    });
    closer.start();
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), btnOther->mapToGlobal(QPoint(5, 5)));
    // Sent straight to the button; if the dialog's own menu opened modally, sendEvent would return
    // only after the timer closed it.
    QCoreApplication::sendEvent(btnOther, &request);
    closer.stop();
    EXPECT_FALSE(dialogMenuShown);
}

TEST_F(WhatsThisHelpTest, OnWhatsThisMayShowTheHelpAtOnce)
{
    QWidget* askedFor = nullptr;
    QPoint askedAt;
    // OnWhatsThis gets the control and the global point of the click, and by setting its two flags
    // it can drop the menu and ask for the help directly.
    help->OnWhatsThis = [&](TmdFormHelp*, QWidget* control, const QPoint& pos, bool& showPopup,
                            bool& showHelp) {
        askedFor = control;
        askedAt = pos;
        showPopup = false;
        showHelp = true;
    };
    QTest::mouseRelease(edtName, Qt::RightButton, {}, QPoint(5, 6));
    EXPECT_EQ(askedFor, edtName);
    // The point is reported in global coordinates.
    EXPECT_EQ(askedAt, edtName->mapToGlobal(QPoint(5, 6)));
    EXPECT_EQ(OpenMenu(), nullptr);
    ASSERT_NE(THelpWindow::Current(), nullptr);
    EXPECT_EQ(THelpWindow::Current()->HelpControl(), edtName);
}

TEST_F(WhatsThisHelpTest, F1ShowsTheHelpOfTheControlUnderThePointerNotTheFocusedOne)
{
    btnOther->setFocus();
    // The pointer is put over the name field while focus stays on Other; the ASSERT stops the test
    // where the pointer cannot be moved.
    QCursor::setPos(Centre(edtName));
    ASSERT_EQ(QCursor::pos(), Centre(edtName));
    // F1 goes to the focused button, yet the popup serves the control under the pointer.
    QTest::keyClick(btnOther, Qt::Key_F1);
    ASSERT_NE(THelpWindow::Current(), nullptr);
    EXPECT_EQ(THelpWindow::Current()->HelpControl(), edtName);
}

TEST_F(WhatsThisHelpTest, F1ShowsNothingWithoutUseF1OrOverAPlaceWithoutHelp)
{
    // With UseF1 off, F1 is ignored; with it on, F1 over a control without help still shows
    // nothing.
    help->UseF1 = false;
    QCursor::setPos(Centre(edtName));
    QTest::keyClick(btnOther, Qt::Key_F1);
    EXPECT_EQ(THelpWindow::Current(), nullptr);

    help->UseF1 = true;
    QCursor::setPos(Centre(btnPlain));
    QTest::keyClick(btnOther, Qt::Key_F1);
    EXPECT_EQ(THelpWindow::Current(), nullptr);
}

TEST_F(WhatsThisHelpTest, AClickInWhatsThisModeShowsHelpInsteadOfActing)
{
    QSignalSpy clicked(btnOther, &QPushButton::clicked);
    // StartWhatsThis enters Qt's What's This mode, and the next click ends it.
    help->StartWhatsThis();
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    QTest::mouseClick(btnOther, Qt::LeftButton);
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    // The click is consumed, so the button's clicked signal never fires.
    EXPECT_EQ(clicked.count(), 0);
    ASSERT_NE(THelpWindow::Current(), nullptr);
    EXPECT_EQ(THelpWindow::Current()->HelpControl(), btnOther);
    EXPECT_EQ(THelpWindow::Current()->Text(), QStringLiteral("Does more."));
}

TEST_F(WhatsThisHelpTest, AnInactiveComponentStillEntersTheModeButShowsNothing)
{
    // When inactive, the mode still starts and ends, but neither a popup nor a menu appears.
    help->Active = false;
    help->StartWhatsThis();
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    QTest::mouseClick(edtName, Qt::LeftButton);
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    EXPECT_EQ(THelpWindow::Current(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(WhatsThisHelpTest, AClickOnALabelOrTheFormsBackgroundShowsHelpWithoutTheMode)
{
    // Gives the form itself help for clicks on its background.
    form->setWhatsThis(QStringLiteral("The entry form."));
    QTest::mouseClick(lblName, Qt::LeftButton);
    ASSERT_NE(THelpWindow::Current(), nullptr);
    EXPECT_EQ(THelpWindow::Current()->HelpControl(), lblName);
    THelpWindow::Current()->close();

    // A point on the form's background, off every control.
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, QPoint(350, 150));
    ASSERT_NE(THelpWindow::Current(), nullptr);
    EXPECT_EQ(THelpWindow::Current()->HelpControl(), form.get());
    THelpWindow::Current()->close();

    // A click on the background of a panel is the panel's business.
    QTest::mouseClick(pnlOptions, Qt::LeftButton, {}, QPoint(150, 60));
    EXPECT_EQ(THelpWindow::Current(), nullptr);
}

TEST_F(WhatsThisHelpTest, FindHelpControlClimbsToTheFirstControlWithHelp)
{
    // The check box has no help, so the search climbs to the panel. Neither Plain nor anything
    // above it has help, so the search yields null.
    EXPECT_EQ(help->FindHelpControl(Centre(chkInner)), pnlOptions);
    EXPECT_EQ(help->FindHelpControl(Centre(edtName)), edtName);
    EXPECT_EQ(help->FindHelpControl(Centre(btnPlain)), nullptr);
    EXPECT_EQ(help->FindHelpControl(QPoint(5, 5)), nullptr); // outside the form

    // A disabled control lets the point through to what lies beneath it.
    TForm::SetHint(chkInner, QStringLiteral("Inner|Its own help."));
    EXPECT_EQ(help->FindHelpControl(Centre(chkInner)), chkInner);
    // Once disabled, the check box is passed over and the panel is found again.
    chkInner->setEnabled(false);
    EXPECT_EQ(help->FindHelpControl(Centre(chkInner)), pnlOptions);
}

TEST_F(WhatsThisHelpTest, StandardButtonsWithoutHelpGetTheirDefault)
{
    // Buttons of a QDialogButtonBox are covered as well as loose buttons known by caption or
    // ModalResult.
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, form.get());
    const struct
    {
        const char* name;
        QPushButton* button;
        QString help;
    } cases[] = {
        {"OK by modal result", new QPushButton(QStringLiteral("OK"), form.get()),
         QStringLiteral("Closes the dialog box and saves any changes you have made.")},
        {"Cancel by modal result", new QPushButton(QStringLiteral("Cancel"), form.get()),
         QStringLiteral("Closes the dialog box without saving any changes you have made.")},
        {"Apply", new QPushButton(QStringLiteral("&Apply"), form.get()),
         QStringLiteral("Saves all the changes you have made without closing the dialog box.")},
        {"Help", new QPushButton(QStringLiteral("Help"), form.get()),
         QStringLiteral("Click to display an overview of the dialog box.")},
        {"OK of a button box", box->button(QDialogButtonBox::Ok),
         QStringLiteral("Closes the dialog box and saves any changes you have made.")},
        {"Cancel of a button box", box->button(QDialogButtonBox::Cancel),
         QStringLiteral("Closes the dialog box without saving any changes you have made.")},
    };
    // The first two also get a ModalResult, and the first a short hint as well.
    cases[0].button->setProperty("ModalResult", mrOk);
    cases[0].button->setToolTip(QStringLiteral("Save"));
    cases[1].button->setProperty("ModalResult", mrCancel);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* control = c.button;
        // Returns false for a button without help, leaves the control pointer unchanged and fills
        // the button's whatsThis with the default text for its kind.
        EXPECT_FALSE(TmdFormHelp::ResolveHelpControl(control));
        EXPECT_EQ(control, c.button);
        EXPECT_EQ(c.button->whatsThis(), c.help);
    }
    // The short hint stays, and the help stays with the button.
    EXPECT_EQ(cases[0].button->toolTip(), QStringLiteral("Save"));
    QWidget* control = cases[0].button;
    // Asked again, the button now has help, so the call returns true.
    EXPECT_TRUE(TmdFormHelp::ResolveHelpControl(control));
}

TEST_F(WhatsThisHelpTest, AControlTaggedToBorrowHelpTakesItsOwners)
{
    auto* btnInPanel = new QPushButton(QStringLiteral("OK"), pnlOptions);
    btnInPanel->setProperty("ModalResult", mrOk);
    // The borrow tag sends the search to the owner: control becomes the panel, and the button gets
    // no default help even with a ModalResult.
    btnInPanel->setProperty("Tag", TmdFormHelp::BorrowOwnerHelpTag);
    QWidget* control = btnInPanel;
    EXPECT_TRUE(TmdFormHelp::ResolveHelpControl(control));
    EXPECT_EQ(control, pnlOptions);
    EXPECT_TRUE(btnInPanel->whatsThis().isEmpty());
}

TEST_F(WhatsThisHelpTest, ThePopupIsDrawnAsAFramedBoxWithADottedShadow)
{
    HelpPopupSettings settings = help->PopupSettings();
    // A pure blue shadow, easy to tell from the grey face.
    settings.shadowColor = QColor(0, 0, 0xFF);
    const QColor face(0x80, 0x80, 0x80);
    // Empty text is enough, since the frame, face and shadow are drawn whatever the text.
    const HelpPopupLayout layout =
        LayoutHelpPopup(QString(), settings, QPoint(300, 300), QRect(0, 0, 800, 600));
    // face is the background that shows through the shadow's gaps and its uncovered corners.
    const QImage image = RenderHelpPopup(layout, settings, QImage(), face);
    ASSERT_EQ(image.size(), layout.size);
    const int w = image.width();
    const int h = image.height();
    // The box's last column and row are at w - 7 and h - 7, which leaves the six outer columns and
    // rows for the shadow bands.
    const int right = w - 7;
    const int bottom = h - 7;

    // Black frame pixels at the box's corners, a one-pixel face-coloured ring inside, then the
    // popup colour from the third pixel in.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(right, bottom), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(1, 1), face);
    EXPECT_EQ(image.pixelColor(right - 1, 5), face);
    EXPECT_EQ(image.pixelColor(2, 2), settings.color);
    EXPECT_EQ(image.pixelColor(right - 2, bottom - 2), settings.color);

    for (int x = 7; x <= right; ++x) {
        for (int offset = 1; offset <= 6; ++offset) {
            // The dots alternate like a checkerboard. In the bottom band a pixel is shadow when x
            // plus its offset below the box is even: for x = 7, offset 1 gives 8, a dot, and
            // offset 2 gives 9, face.
            const bool dot = (x + offset) % 2 == 0;
            EXPECT_EQ(image.pixelColor(x, bottom + offset), dot ? settings.shadowColor : face)
                << "bottom band " << x << "," << bottom + offset;
        }
    }
    for (int y = 7; y < h; ++y) {
        for (int offset = 1; offset <= 6; ++offset) {
            // The right band's parity uses bottom + offset in place of the column: at row 7 with
            // offset 1, the pixel is a dot exactly when bottom is even.
            const bool dot = (y + bottom + offset) % 2 == 0;
            EXPECT_EQ(image.pixelColor(right + offset, y), dot ? settings.shadowColor : face)
                << "right band " << right + offset << "," << y;
        }
    }
    // The corners the shadow leaves out show what lies behind.
    EXPECT_EQ(image.pixelColor(3, h - 1), face);
    EXPECT_EQ(image.pixelColor(w - 1, 3), face);
}

TEST_F(WhatsThisHelpTest, AColourTagDrawsItsWordInThatColour)
{
    const HelpPopupSettings settings = help->PopupSettings();
    const auto hasRed = [&](const QString& text) {
        const HelpPopupLayout layout =
            LayoutHelpPopup(text, settings, QPoint(300, 300), QRect(0, 0, 800, 600));
        const QImage image = RenderHelpPopup(layout, settings, QImage(), Qt::gray);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Looks for pure red anywhere in the image; the same text without the tag must
                // have none.
                if (image.pixelColor(x, y) == QColor(0xFF, 0, 0))
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(hasRed(QStringLiteral("<RED>WWW<DEF> done")));
    EXPECT_FALSE(hasRed(QStringLiteral("WWW done")));
}

TEST_F(WhatsThisHelpTest, APopupOpensForEveryWidthAndMargin)
{
    // Out-of-range widths are clamped to the minimum and maximum.
    help->SetPopupWidth(0);
    EXPECT_EQ(help->PopupWidth(), TmdFormHelp::MinPopupWidth);
    help->SetPopupWidth(5000);
    EXPECT_EQ(help->PopupWidth(), TmdFormHelp::MaxPopupWidth);

    help->SetPopupWidth(TmdFormHelp::MinPopupWidth);
    // Even the largest margin on the narrowest popup still lays out the whole text.
    help->Margins.Horizontal = 255;
    help->ShowHelpPopup(edtName, QPoint(300, 300), QStringLiteral("A text of several words."));
    ASSERT_NE(THelpWindow::Current(), nullptr);
    // VisibleText holds all of the laid-out text, so no word was dropped.
    EXPECT_EQ(THelpWindow::Current()->Layout().VisibleText(), QStringLiteral("A text of several words."));
}

TEST_F(WhatsThisHelpTest, HelpTextIsCutAtNulAndTrimmed)
{
    // Whitespace at either end, tabs and line breaks included, is trimmed, and everything from a
    // NUL onward is dropped.
    EXPECT_EQ(CleanHelpText(QStringLiteral(" \tSave it.\r\n")), QStringLiteral("Save it."));
    EXPECT_EQ(CleanHelpText(QStringLiteral("Save it.") + QChar(0) + QStringLiteral("junk")),
              QStringLiteral("Save it."));
    help->ShowHelpPopup(edtName, QPoint(300, 300), QStringLiteral("  Spaced.  "));
    ASSERT_NE(THelpWindow::Current(), nullptr);
    EXPECT_EQ(THelpWindow::Current()->Text(), QStringLiteral("Spaced."));
}

TEST_F(WhatsThisHelpTest, TheFormsHelpIsFoundFromAnyOfItsControls)
{
    // Found from a nested control and from the form itself; a widget outside the form has none.
    EXPECT_EQ(FindFormHelp(chkInner), help);
    EXPECT_EQ(FindFormHelp(form.get()), help);
    QWidget stranger;
    EXPECT_EQ(FindFormHelp(&stranger), nullptr);
    // Building the component without a form throws.
    EXPECT_THROW(TmdFormHelp(nullptr), std::invalid_argument);
}

TEST_F(WhatsThisHelpTest, SettingTheFontEndsParentFont)
{
    // While ParentFont is on, the popup font follows the form's font.
    help->SetParentFont(true);
    form->setFont(QFont(QStringLiteral("Liberation Serif"), 10));
    EXPECT_EQ(help->PopupSettings().font.family(), QStringLiteral("Liberation Serif"));
    // An explicit SetFont switches ParentFont off.
    help->SetFont(QFont(QStringLiteral("Liberation Mono")));
    EXPECT_FALSE(help->ParentFont());
    EXPECT_EQ(help->PopupSettings().font.family(), QStringLiteral("Liberation Mono"));
}

} // namespace
