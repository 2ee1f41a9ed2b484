// The real main window under an X server of the test's own, typed on through XTest: the keys
// travel as a user's do, through the window system to the focused widget.
#include "DemoDataFile.h"
#include "InDialog.h"
#include "MainWindowControls.h"
#include "MainWindowGrid.h"
#include "main/TQuillabyMain.h"
#include "main/TcsMainStyle.h"
#include "main/editor/TcsEditDetail.h"
#include "store/Settings.h"
#include "support/FakeDialogService.h"
#include "support/OwnDisplay.h"
#include "support/OwnXServer.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "support/WorkingFolder.h"
#include "toolkit/KeyRepeat.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <X11/keysym.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <utility>

using namespace testsupport;

namespace {

const auto* const ownDisplay = ::testing::AddGlobalTestEnvironment(new OwnDisplay);

using testsupport::linksCaption;
using testsupport::shownNames;

class MainWindowUnderXTest : public ::testing::Test
{
protected:
    // Waits for what must come; the limit only matters when it never does.
    static bool eventually(const std::function<bool()>& condition)
    {
        return QTest::qWaitFor(condition, 30000);
    }

    TempHome home;
    WorkingFolder workingFolder{home.file("cwd")};
    FakeDialogService dialogs;
    TcsMainStyle style;
};

} // namespace

TEST_F(MainWindowUnderXTest, TextTypedIntoTheSearchBoxFiltersTheListFastOrSlowWithOrWithoutEnter)
{
    makeDataFile(GetProductDocumentsDir() + "qvk-data.qvkx", "",
                 {{"Bank of Tests", "Finance"},
                  {"Mail Box", "Mail"},
                  {"BANKING", "Finance, Mail"},
                  {"Savings", "Finance"}});
    FakeKeyboard keyboard(OwnDisplay::server->Display());
    ASSERT_TRUE(keyboard.Ready());
    TQuillabyMain window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    ASSERT_TRUE(eventually([&] { return shownNames(window).size() == 4; }));

    const QList<QTableWidgetItem*> mail =
        Control<QTableWidget>(window, "grKeywords")->findItems("Mail", Qt::MatchExactly);
    ASSERT_EQ(mail.size(), 1);
    QTest::mouseClick(Control<QTableWidget>(window, "grKeywords")->viewport(), Qt::LeftButton, {},
                      Control<QTableWidget>(window, "grKeywords")->visualItemRect(mail.first()).center());
    ASSERT_EQ(shownNames(window), (QStringList{"BANKING", "Mail Box"}));

    QTest::mouseClick(Control<QComboBox>(window, "edtSearch")->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] {
        QWidget* focused = QApplication::focusWidget();
        return focused && (focused == Control<QComboBox>(window, "edtSearch") ||
                           Control<QComboBox>(window, "edtSearch")->isAncestorOf(focused));
    }));

    // Fast, without Enter.
    keyboard.TypeText("bank");
    EXPECT_TRUE(eventually([&] { return shownNames(window) == QStringList{"BANKING"}; }))
        << shownNames(window).join('|').toStdString();
    EXPECT_EQ(Control<QComboBox>(window, "edtSearch")->currentText(), "bank");
    EXPECT_EQ(linksCaption(window), "Shortcuts Filtered by Keyword: Mail (1 items) ");

    // Slowly, one key at a time, then Enter.
    for (int i = 0; i < 4; ++i) {
        keyboard.Type({XK_BackSpace});
        ASSERT_TRUE(eventually(
            [&] { return Control<QComboBox>(window, "edtSearch")->currentText().size() == 3 - i; }));
    }
    EXPECT_TRUE(eventually([&] { return shownNames(window).size() == 2; }));
    EXPECT_EQ(linksCaption(window), "Shortcuts Filtered by Keyword: Mail (2 items) ");
    const QString box = "box";
    for (int i = 0; i < box.size(); ++i) {
        keyboard.TypeText(box.mid(i, 1));
        ASSERT_TRUE(eventually(
            [&] { return Control<QComboBox>(window, "edtSearch")->currentText() == box.left(i + 1); }));
    }
    keyboard.Type({XK_Return});
    EXPECT_TRUE(eventually([&] { return shownNames(window) == QStringList{"Mail Box"}; }))
        << shownNames(window).join('|').toStdString();
    EXPECT_EQ(linksCaption(window), "Shortcuts Filtered by Keyword: Mail (1 items) ");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(MainWindowUnderXTest, AFirstPasswordTypedAgainAfterARefusalIsTheWholePassword)
{
    makeDataFile(home.file("template.qvd"), "", {{"Web Mail", "Mail"}});
    FakeKeyboard keyboard(OwnDisplay::server->Display());
    ASSERT_TRUE(keyboard.Ready());
    TQuillabyMain window;
    window.Files().SetTemplatePath(home.file("template.qvd"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    auto* newPassword = Control<QLineEdit>(window, "edtNew");
    auto* repeated = Control<QLineEdit>(window, "edtNew2");
    auto* apply = Control<TvaButton>(window, "btnApply");
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == newPassword; }))
        << "the first start shows page " << Control<QStackedWidget>(window, "nb")->currentIndex();

    // Both boxes typed as a user does, from the first box on, then "Start using Quillaby" by its key.
    const auto typeAndStart = [&](const QString& password, const QString& repeat) {
        keyboard.TypeText(password);
        ASSERT_TRUE(eventually([&] { return newPassword->text().endsWith(password); }));
        keyboard.Type({XK_Tab});
        ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == repeated; }));
        keyboard.TypeText(repeat);
        ASSERT_TRUE(eventually([&] { return repeated->text() == repeat; }));
        for (int tab = 0; tab < 3 && QApplication::focusWidget() != apply; ++tab) {
            QWidget* before = QApplication::focusWidget();
            keyboard.Type({XK_Tab});
            ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() != before; }));
        }
        ASSERT_EQ(QApplication::focusWidget(), apply);
        keyboard.Type({XK_space});
    };

    ASSERT_NO_FATAL_FAILURE(typeAndStart("Secret-1", "Secret-2"));
    ASSERT_TRUE(eventually([&] { return dialogs.messages.size() == 1; }));
    EXPECT_EQ(dialogs.messages.first().line1, "Both Passwords don't match. Please reenter your password");
    EXPECT_TRUE(eventually([&] { return QApplication::focusWidget() == newPassword; }));
    EXPECT_EQ(newPassword->text(), "");
    EXPECT_EQ(repeated->text(), "");

    // Typed again, the password is what was typed this time, and nothing of the refused one.
    ASSERT_NO_FATAL_FAILURE(typeAndStart("Secret-1", "Secret-1"));
    ASSERT_TRUE(eventually([&] { return Control<QStackedWidget>(window, "nb")->currentIndex() == 1; }))
        << "the page says "
        << (dialogs.messages.isEmpty() ? std::string() : dialogs.messages.last().line1.toStdString());
    EXPECT_EQ(dialogs.messages.size(), 1);
    auto* password = Control<QLineEdit>(window, "edtPass");
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == password; }));
    keyboard.TypeText("Secret-1");
    keyboard.Type({XK_Return});
    EXPECT_TRUE(eventually([&] { return shownNames(window) == QStringList{"Web Mail"}; }))
        << "the page says " << Control<QLabel>(window, "lblInfo")->text().toStdString();
    EntryStore check;
    check.SetDataFile(GetProductDocumentsDir() + "qvk-data.qvkx");
    check.ReadXMLAdmin();
    EXPECT_EQ(check.MasterPassword, "Secret-1");
}

namespace {

// How the Enter that accepts the file dialog comes up: tapped, only its release reaches the
// password page; held past the window system's repeat delay, its repeats reach it first.
enum class EnterStroke
{
    Tapped,
    Held,
};

// The Enter keys that reach a widget, as the window system delivered them.
class EnterKeysSeen : public QObject
{
public:
    explicit EnterKeysSeen(QWidget& widget) { widget.installEventFilter(this); }

    int repeatedPresses = 0;
    int releases = 0;
    // A Shift typed after the Enter's release comes after every event of the Enter.
    int shiftReleases = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Shift && event->type() == QEvent::KeyRelease)
            ++shiftReleases;
        if (key->key() != Qt::Key_Return)
            return false;
        if (event->type() == QEvent::KeyPress && key->isAutoRepeat())
            ++repeatedPresses;
        if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat())
            ++releases;
        return false;
    }
};

void PrintTo(EnterStroke stroke, std::ostream* out)
{
    *out << (stroke == EnterStroke::Held ? "held" : "tapped");
}

class FileOpenedWithEnterTest : public MainWindowUnderXTest, public ::testing::WithParamInterface<EnterStroke>
{
};

} // namespace

TEST_P(FileOpenedWithEnterTest, AsksForItsOwnPasswordAndTakesIt)
{
    const QString first = GetProductDocumentsDir() + "qvk-data.qvkx";
    const QString other = GetProductDocumentsDir() + "other.qvkx";
    makeDataFile(first, "apass1", {{"Alpha Bank", "Finance"}});
    makeDataFile(other, "bpass2", {{"Bravo Mail", "Mail"}});
    FakeKeyboard keyboard(OwnDisplay::server->Display());
    ASSERT_TRUE(keyboard.Ready());
    TQuillabyMain window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    auto* password = Control<QLineEdit>(window, "edtPass");
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == password; }));
    keyboard.TypeText("apass1");
    keyboard.Type({XK_Return});
    ASSERT_TRUE(eventually([&] { return shownNames(window) == QStringList{"Alpha Bank"}; }));

    // Ctrl+O, the other file's name typed into the file dialog, Enter. The key goes down in the
    // dialog and comes up over the password page that the accepted dialog brought up. The dialog
    // runs its own event loop: the steps in it run from a timer there.
    bool enterDown = false;
    QTimer inDialog;
    QObject::connect(&inDialog, &QTimer::timeout, &inDialog, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* fileName = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (!fileName || !dialog->isActiveWindow() || QApplication::focusWidget() != fileName)
            return;
        inDialog.stop();
        keyboard.TypeText("other.qvkx");
        EXPECT_TRUE(eventually([&] { return fileName->text() == "other.qvkx"; }));
        keyboard.Press(XK_Return);
        enterDown = true;
        EXPECT_TRUE(eventually([&] { return !dialog->isVisible(); }));
    });
    inDialog.start(10);
    keyboard.Type({XK_Control_L, XK_o});
    ASSERT_TRUE(eventually([&] { return enterDown && QApplication::activeModalWidget() == nullptr; }));
    // This display has no window manager to give the window the focus back once the dialog has gone.
    window.activateWindow();
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == password; }))
        << "Enter down: " << enterDown << ", dialog up: " << (QApplication::activeModalWidget() != nullptr)
        << ", focus in: "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    EXPECT_EQ(window.Session().DataFile(), other);
    EXPECT_TRUE(Control<QLabel>(window, "lblFile")->text().endsWith("other.qvkx"))
        << "the page names " << Control<QLabel>(window, "lblFile")->text().toStdString();
    const EnterKeysSeen seen(*password);
    if (GetParam() == EnterStroke::Held) {
        ASSERT_TRUE(eventually([&] { return seen.repeatedPresses >= 3; }))
            << "the server repeated the held Enter " << seen.repeatedPresses << " times";
    }
    keyboard.Release(XK_Return);
    keyboard.Type({XK_Shift_L});
    ASSERT_TRUE(eventually([&] { return seen.shiftReleases == 1; }));
    EXPECT_GE(seen.releases, 1);
    EXPECT_EQ(Control<QLabel>(window, "lblInfo")->text(), "") << "a key stroke the page did not see began";
    EXPECT_EQ(window.Session().DataFile(), other);
    EXPECT_TRUE(window.Session().Locked());

    keyboard.TypeText("bpass2");
    keyboard.Type({XK_Return});
    EXPECT_TRUE(eventually([&] { return shownNames(window) == QStringList{"Bravo Mail"}; }))
        << "the list shows " << shownNames(window).join('|').toStdString() << "; the page says "
        << Control<QLabel>(window, "lblInfo")->text().toStdString();
    EXPECT_EQ(window.Session().DataFile(), other);
    EXPECT_FALSE(window.Session().Locked());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(TappedOrHeld, FileOpenedWithEnterTest,
                         ::testing::Values(EnterStroke::Tapped, EnterStroke::Held),
                         [](const ::testing::TestParamInfo<EnterStroke>& info) {
                             return info.param == EnterStroke::Held ? "Held" : "Tapped";
                         });

namespace {

// The repeats of a held Enter that reach the program, wherever they go.
class EnterRepeats : public QObject
{
public:
    EnterRepeats() { qApp->installEventFilter(this); }
    ~EnterRepeats() override { qApp->removeEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Each key reaches a window first, which hands it to its focused widget.
        if (event->type() == QEvent::KeyPress && qobject_cast<QWindow*>(watched) != nullptr) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return && IsKeyRepeat(key))
                ++count;
        }
        return false;
    }
};

// A key typed after the others has come once its release has: every key before it has come too.
class KeyMarker : public QObject
{
public:
    explicit KeyMarker(FakeKeyboard& keyboard) : m_keyboard(keyboard) { qApp->installEventFilter(this); }
    ~KeyMarker() override { qApp->removeEventFilter(this); }

    // Types Shift and waits for it.
    bool TypeAndWait()
    {
        m_seen = false;
        m_keyboard.Type({XK_Shift_L});
        return QTest::qWaitFor([this] { return m_seen; }, 30000);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease && qobject_cast<QWindow*>(watched) != nullptr &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift)
            m_seen = true;
        return false;
    }

private:
    FakeKeyboard& m_keyboard;
    bool m_seen = false;
};

// A key held down that comes up when the test ends, whichever way it ends.
class HeldKey
{
public:
    HeldKey(FakeKeyboard& keyboard, unsigned int keySym) : m_keyboard(keyboard), m_keySym(keySym)
    {
        m_keyboard.Press(m_keySym);
    }
    ~HeldKey() { Release(); }
    void Release()
    {
        if (std::exchange(m_down, false))
            m_keyboard.Release(m_keySym);
    }

private:
    FakeKeyboard& m_keyboard;
    unsigned int m_keySym;
    bool m_down = true;
};

// The window manager's part on this display, which has none: the window gets the keyboard back
// once no dialog is over it.
class FocusGivenBack : public QObject
{
public:
    explicit FocusGivenBack(QWidget& window) : m_window(window)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QApplication::activeModalWidget() == nullptr && !m_window.isActiveWindow())
                m_window.activateWindow();
        });
        m_timer.start(10);
    }

private:
    QWidget& m_window;
    QTimer m_timer;
};

// The window on a file of one entry, its row selected in the focused list; the real entry editor
// counts its openings and its OKs.
class EnterOnTheListUnderXTest : public MainWindowUnderXTest
{
protected:
    void SetUp() override
    {
        makeDataFile(GetProductDocumentsDir() + "qvk-data.qvkx", "", {{"Alpha Bank", "Finance"}});
        ASSERT_TRUE(keyboard.Ready());
        window = std::make_unique<TQuillabyMain>();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 30000));
        ASSERT_TRUE(eventually([&] { return shownNames(*window) == QStringList{"Alpha Bank"}; }));
        window->Entries().SetEditEntryDialog([this](caBlock& entry, const QStringList& keywords, bool mode) {
            ++opened;
            const bool ok = EditEntry(window->Store(), entry, keywords, mode, window.get());
            accepted += ok;
            return ok;
        });
        auto* list = Control<QTableView>(*window, "passgrid");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
        ASSERT_TRUE(
            eventually([&] { return QApplication::focusWidget() == list && window->SelectedId() != 0; }));
    }

    FakeKeyboard keyboard{OwnDisplay::server->Display()};
    std::unique_ptr<TQuillabyMain> window;
    int opened = 0;
    int accepted = 0;
};

} // namespace

// Held on a selected row: the press opens the editor, whose keys then reach its name box; the
// repeats and the release reach neither its OK nor its fields, and the editor waits for the user.
TEST_F(EnterOnTheListUnderXTest, AHeldEnterOpensTheEditorOnceAndItsRepeatsReachNothingThere)
{
    std::unique_ptr<HeldKey> enter;
    KeyMarker marker(keyboard);
    InDialog<TcsEditDetail> steps([&](TcsEditDetail* editor) {
        EXPECT_EQ(QApplication::focusWidget(), editor->edtName);
        const EnterRepeats repeats;
        EXPECT_TRUE(eventually([&] { return repeats.count >= 3 || !editor->isVisible(); }));
        enter->Release();
        EXPECT_TRUE(marker.TypeAndWait());
        EXPECT_TRUE(editor->isVisible()) << "a repeat of the Enter that opened the editor closed it";
        EXPECT_EQ(editor->edtName->text(), "Alpha Bank");
        keyboard.Type({XK_Escape});
    });
    enter = std::make_unique<HeldKey>(keyboard, XK_Return);
    ASSERT_TRUE(eventually([&] { return steps.ran && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(accepted, 0);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

namespace {

// Where the Enter held in the editor goes down: in the name box, whose OK comes with the key's
// release; on the focused OK button, which takes the press as its click.
enum class HeldOn
{
    NameBox,
    OkButton,
};

void PrintTo(HeldOn on, std::ostream* out)
{
    *out << (on == HeldOn::NameBox ? "name box" : "OK button");
}

class EnterHeldInTheEditorUnderXTest : public EnterOnTheListUnderXTest,
                                       public ::testing::WithParamInterface<HeldOn>
{
};

} // namespace

// The editor closes once, with OK; the repeats that reach the list after it has closed open it no
// more.
TEST_P(EnterHeldInTheEditorUnderXTest, ClosesItOnceWithOkAndItsRepeatsDoNotOpenItAgain)
{
    const FocusGivenBack focusBack(*window);
    KeyMarker marker(keyboard);
    const EnterRepeats repeats;
    InDialog<TcsEditDetail> steps([&](TcsEditDetail* editor) {
        // The tapped Enter that opened the editor: its release there clicked nothing.
        ASSERT_TRUE(marker.TypeAndWait());
        ASSERT_TRUE(editor->isVisible());
        keyboard.Type({XK_Control_L, XK_a});
        keyboard.TypeText("Renamed");
        ASSERT_TRUE(eventually([&] { return editor->edtName->text() == "Renamed"; }));
        for (int tab = 0;
             GetParam() == HeldOn::OkButton && tab < 60 && editor->focusWidget() != editor->btnOK; ++tab) {
            QWidget* before = editor->focusWidget();
            keyboard.Type({XK_Shift_L, XK_Tab});
            ASSERT_TRUE(eventually([&] { return editor->focusWidget() != before; }));
        }
        ASSERT_EQ(QApplication::focusWidget(),
                  GetParam() == HeldOn::OkButton ? static_cast<QWidget*>(editor->btnOK) : editor->edtName);
        HeldKey enter(keyboard, XK_Return);
        EXPECT_TRUE(eventually([&] { return repeats.count >= 3; }));
        enter.Release();
        EXPECT_TRUE(marker.TypeAndWait());
    });
    keyboard.Type({XK_Return});
    ASSERT_TRUE(eventually([&] { return steps.ran && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(shownNames(*window), QStringList{"Renamed"});
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(NameBoxOrOkButton, EnterHeldInTheEditorUnderXTest,
                         ::testing::Values(HeldOn::NameBox, HeldOn::OkButton),
                         [](const ::testing::TestParamInfo<HeldOn>& info) {
                             return info.param == HeldOn::NameBox ? "NameBox" : "OkButton";
                         });
