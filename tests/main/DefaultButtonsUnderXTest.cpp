// Enter on the forms that have a default button, typed through XTest on an X server of the test's
// own: the keys travel as a user's do, through the window system to the focused widget.
#include "DemoDataFile.h"
#include "InDialog.h"
#include "MainWindowControls.h"
#include "main/TQuillabyMain.h"
#include "main/TcsFileNew.h"
#include "main/TcsMainStyle.h"
#include "main/TcsRename.h"
#include "platform/IniFile.h"
#include "store/Settings.h"
#include "support/FakeDialogService.h"
#include "support/OwnDisplay.h"
#include "support/OwnXServer.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "support/WorkingFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <X11/keysym.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

const auto* const ownDisplay = ::testing::AddGlobalTestEnvironment(new OwnDisplay);

// Waits for what must come; the limit only matters when it never does.
bool eventually(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 30000);
}

QString focusedName()
{
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QStringLiteral("(none)");
}

// Counts the repeats of a held Enter that reach the widget.
class RepeatCounter : public QObject
{
public:
    explicit RepeatCounter(QWidget* widget) : m_widget(widget) { qApp->installEventFilter(this); }
    ~RepeatCounter() override { qApp->removeEventFilter(this); }

    int repeats = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return && key->isAutoRepeat())
                ++repeats;
        }
        return false;
    }

private:
    QWidget* m_widget;
};

class DefaultButtonsUnderXTest : public ::testing::Test
{
protected:
    // The main window over the last file, without a password: the list shows at once. There is no
    // demo file yet; it would be made from the template.
    void openWindowOnList()
    {
        makeDataFile(home.file("last.qvkx"), "", {{"Alpha Bank", "Finance"}});
        IniFile(GetOptionsIniPath()).WriteString("data", "lastfile", home.file("last.qvkx"));
        startWindow();
        ASSERT_TRUE(eventually([&] { return !window->Session().Locked(); }));
    }

    void startWindow()
    {
        makeDataFile(home.file("template.qvd"), "", {{"Web Mail", "Mail"}});
        window = std::make_unique<TQuillabyMain>();
        window->Files().SetTemplatePath(home.file("template.qvd"));
        showActive();
    }

    void showActive()
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 30000));
    }

    static QString defaultFile() { return GetProductDocumentsDir() + "qvk-data.qvkx"; }

    int shownPage() const { return Control<QStackedWidget>(*window, "nb")->currentIndex(); }

    QString masterPasswordOf(const QString& path) const
    {
        EntryStore store;
        store.SetDataFile(path);
        store.ReadXMLAdmin();
        return store.MasterPassword;
    }

    TempHome home;
    WorkingFolder workingFolder{home.file("cwd")};
    FakeDialogService dialogs;
    TcsMainStyle style;
    std::unique_ptr<TQuillabyMain> window;
};

} // namespace

TEST_F(DefaultButtonsUnderXTest, EnterOnTheFirstStartPageStartsUsingTheProgram)
{
    FakeKeyboard keyboard(OwnDisplay::server->Display());
    ASSERT_TRUE(keyboard.Ready());
    startWindow();
    ASSERT_TRUE(eventually([&] { return shownPage() == 2; }));
    auto* first = Control<QLineEdit>(*window, "edtNew");
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == first; }))
        << focusedName().toStdString();

    // Enter in the first box clicks "Start using Quillaby", whose checks refuse a short password.
    keyboard.TypeText("abc");
    keyboard.Type({XK_Return});
    ASSERT_TRUE(eventually([&] { return !dialogs.messages.isEmpty(); }));
    EXPECT_EQ(dialogs.messages.first().line1, "Password needs to be 4 characters minimum.");
    EXPECT_EQ(shownPage(), 2);
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == first; }))
        << focusedName().toStdString();
    for (int i = 0; i < 3; ++i)
        keyboard.Type({XK_BackSpace});
    ASSERT_TRUE(eventually([&] { return first->text().isEmpty(); }));

    // Both boxes typed, Enter in the second: the password is the file's, asked once more.
    dialogs.messages.clear();
    keyboard.TypeText("Pass1234");
    keyboard.Type({XK_Tab});
    ASSERT_TRUE(eventually([&] { return focusedName() == "edtNew2"; })) << focusedName().toStdString();
    keyboard.TypeText("Pass1234");
    keyboard.Type({XK_Return});
    EXPECT_TRUE(eventually([&] { return shownPage() == 1; })) << "page " << shownPage();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(masterPasswordOf(defaultFile()), "Pass1234");
}

TEST_F(DefaultButtonsUnderXTest, FileNewTakesThePathTypedAtOnceAndEnterCreatesTheDatabase)
{
    FakeKeyboard keyboard(OwnDisplay::server->Display());
    ASSERT_TRUE(keyboard.Ready());
    openWindowOnList();
    const QString created = home.file("typed.qvkx");

    InDialog<TcsFileNew> steps([&](TcsFileNew* dialog) {
        // The path goes into the path box, not to the tab strip.
        EXPECT_EQ(QApplication::focusWidget(), dialog->edtDbPath) << focusedName().toStdString();
        keyboard.TypeText(created);
        EXPECT_TRUE(eventually([&] { return dialog->edtDbPath->currentText() == created; }))
            << dialog->edtDbPath->currentText().toStdString();
        keyboard.Type({XK_Tab});
        EXPECT_TRUE(eventually([&] { return QApplication::focusWidget() == dialog->edtNew; }));
        keyboard.TypeText("four4");
        keyboard.Type({XK_Tab});
        EXPECT_TRUE(eventually([&] { return QApplication::focusWidget() == dialog->edtNew2; }));
        keyboard.TypeText("four4");
        keyboard.Type({XK_Return});
    });
    keyboard.Type({XK_Control_L, XK_n});
    ASSERT_TRUE(eventually([&] { return steps.ran && QApplication::activeModalWidget() == nullptr; }));

    EXPECT_TRUE(eventually([&] { return window->Session().DataFile() == created; }))
        << window->Session().DataFile().toStdString();
    EXPECT_TRUE(QFile::exists(created));
    EXPECT_EQ(masterPasswordOf(created), "four4");
    EXPECT_FALSE(window->Session().Locked());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(DefaultButtonsUnderXTest, EnterOnFileNewsOpenPageOpensTheDemoFileAndItsRepeatsClickNothingThere)
{
    FakeKeyboard keyboard(OwnDisplay::server->Display());
    ASSERT_TRUE(keyboard.Ready());
    openWindowOnList();

    InDialog<TcsFileNew> steps([&](TcsFileNew* dialog) {
        keyboard.Type({XK_Control_L, XK_Tab});
        EXPECT_TRUE(eventually([&] { return dialog->main->currentWidget() == dialog->tsOpen; }));
        // The page that comes up has its box focused too.
        EXPECT_TRUE(eventually([&] { return QApplication::focusWidget() == dialog->edtOpen; }))
            << focusedName().toStdString();
        keyboard.Type({XK_Alt_L, XK_d});
        EXPECT_TRUE(eventually([&] { return dialog->rbDemo->isChecked(); }));
        // Held down: the press opens the demo file, whose first-password page comes up under the
        // key while it is still held.
        keyboard.Press(XK_Return);
    });
    keyboard.Type({XK_Control_L, XK_n});
    ASSERT_TRUE(eventually([&] { return steps.ran && QApplication::activeModalWidget() == nullptr; }));
    ASSERT_TRUE(eventually([&] { return shownPage() == 2; })) << "page " << shownPage();

    // This display has no window manager to give the window the focus back once the dialog has gone.
    window->activateWindow();
    auto* first = Control<QLineEdit>(*window, "edtNew");
    RepeatCounter counter(first);
    ASSERT_TRUE(eventually([&] { return counter.repeats >= 2; }))
        << "no repeated Enter reached the page; the focus is in " << focusedName().toStdString();
    keyboard.Release(XK_Return);

    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.first().line1.toStdString();
    EXPECT_EQ(shownPage(), 2);
    EXPECT_EQ(window->Session().DataFile(), defaultFile());
}

TEST_F(DefaultButtonsUnderXTest, RenameAcceptsWithEnterInTheNameAndStartsALineWithEnterInTheKeywords)
{
    FakeKeyboard keyboard(OwnDisplay::server->Display());
    ASSERT_TRUE(keyboard.Ready());
    QString name = "Old Name";
    QString keywords;

    InDialog<TcsRename> steps([&](TcsRename* dialog) {
        EXPECT_EQ(QApplication::focusWidget(), dialog->edtName) << focusedName().toStdString();
        keyboard.Type({XK_Tab});
        EXPECT_TRUE(eventually([&] { return QApplication::focusWidget() == dialog->cbCategory; }));
        keyboard.TypeText("one");
        keyboard.Type({XK_Return});
        keyboard.TypeText("two");
        EXPECT_TRUE(eventually([&] { return dialog->Keywords() == "one\ntwo"; }))
            << dialog->Keywords().toStdString();
        EXPECT_TRUE(dialog->isVisible());

        // Back in the name (its text selected as the focus comes in by the keyboard), typed over.
        keyboard.Type({XK_Shift_L, XK_Tab});
        EXPECT_TRUE(eventually([&] { return QApplication::focusWidget() == dialog->edtName; }));
        keyboard.TypeText("New Name");
        EXPECT_TRUE(eventually([&] { return dialog->Name() == "New Name"; })) << dialog->Name().toStdString();
        keyboard.Type({XK_Return});
    });
    const bool accepted = ShowRenameDialog(name, keywords, nullptr, {"Finance"});

    EXPECT_TRUE(steps.ran);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(name, "New Name");
    EXPECT_EQ(keywords, "one\ntwo");
}
