// The real main window under an X server of the test's own, typed on through XTest: the keys
// travel as a user's do, through the window system to the focused widget.
#include "DemoDataFile.h"
#include "MainWindowControls.h"
#include "MainWindowGrid.h"
#include "main/TQuillabyMain.h"
#include "main/TcsMainStyle.h"
#include "store/Settings.h"
#include "support/FakeDialogService.h"
#include "support/OwnDisplay.h"
#include "support/OwnXServer.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "support/WorkingFolder.h"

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
#include <X11/keysym.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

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
