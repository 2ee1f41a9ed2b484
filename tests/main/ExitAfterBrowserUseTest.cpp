// The real program ends, and leaves no browser behind, when the user exits after a log-on or a
// page capture: the
// binary runs on an X server of the test's own with a scratch home, its browser headless, and
// the user's keys come through XTest.
#include "logon/LogonFieldList.h"
#include "store/EntryStore.h"
#include "store/Settings.h"
#include "support/LocalHttpServer.h"
#include "support/RealProgram.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QUrl>
#include <X11/keysym.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

const char kPassword[] = "opensesame";

const QByteArray kLogonPage = "<html><head><title>Bank Log-on</title></head><body>"
                              "<form method='post' action='/session'>"
                              "<input name='user'><input type='password' name='pw'>"
                              "<input type='submit' name='go' value='Sign in'></form></body></html>";

// The data file the program opens on its first start, behind a known master password, with one
// entry that logs on to the local server.
void makeDataFile(const QString& site)
{
    QDir().mkpath(GetProductDocumentsDir());
    EntryStore store;
    store.SetDataFile(GetProductDocumentsDir() + QStringLiteral("qvk-data.qvkx"));
    store.MasterPassword = QString::fromLatin1(kPassword);
    caBlock block;
    InitBlock(block);
    block.New = true;
    block.name = QStringLiteral("Bank");
    block.website = site;
    block.pass = LogonFieldList({{QStringLiteral("user"), QStringLiteral("ann")},
                                 {QStringLiteral("pw"), QStringLiteral("s3cret")}})
                     .ToText();
    ASSERT_TRUE(store.ReadWriteXMLBlock(block));
}

int requestCount(const LocalHttpServer& server, const QByteArray& method, const QString& path)
{
    int count = 0;
    for (const LocalHttpServer::Request& request : server.requests()) {
        if (request.method == method && QUrl(QString::fromUtf8(request.target)).path() == path)
            ++count;
    }
    return count;
}

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

// The program on a desktop of the test's own, unlocked by the user, with the only entry selected.
class ExitAfterBrowserUseTest : public ::testing::Test
{
protected:
    // The application comes before the members: the server and the processes need its event loop.
    static void SetUpTestSuite() { TestApplication(); }

    ExitAfterBrowserUseTest()
    {
        LocalHttpServer::Response page;
        page.body = kLogonPage;
        page.contentType = "text/html; charset=utf-8";
        server.setResponse(QStringLiteral("/login"), page);
        server.setResponse(QStringLiteral("/session"), 200, "<html><title>Welcome</title>in</html>");
    }

    void startAndSelectTheEntry()
    {
        ASSERT_TRUE(server.isListening());
        ASSERT_NO_FATAL_FAILURE(makeDataFile(server.url(QStringLiteral("/login")).toString()));
        ASSERT_TRUE(desktop.Ready()) << desktop.Problem().toStdString();
        ASSERT_TRUE(keyboard.Ready());
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("QUILLABY_BROWSER_HEADLESS"), QStringLiteral("1"));
        // Temporary folders (a page capture's browser profile) inside the scratch home too.
        ASSERT_TRUE(QDir().mkpath(home.file("tmp")));
        extra.insert(QStringLiteral("TMPDIR"), home.file("tmp"));
        program = std::make_unique<RealProgram>(QStringLiteral(QUILLABY_PROGRAM), home.path(),
                                                desktop.Display(), extra);
        ASSERT_TRUE(program->Start());
        mainWindow = program->WaitForWindow();
        ASSERT_NE(mainWindow, 0UL) << "the program showed no window";
        ASSERT_TRUE(program->Activate(mainWindow));

        // The list opens behind its master password; the user types it and presses Enter.
        keyboard.TypeText(QString::fromLatin1(kPassword));
        keyboard.Type({XK_Return});
        // From the search box past the keywords into the list, where Space selects the only entry.
        keyboard.Type({XK_Tab});
        keyboard.Type({XK_Tab});
        keyboard.Type({XK_space});
    }

    // Exit (Alt+X); then the program and every browser process it ran are gone.
    void exitAndExpectNothingLeft()
    {
        const QList<ProcessId> browser = program->Descendants();
        ASSERT_FALSE(browser.isEmpty()) << "the browser ran in no process of the program's own";
        keyboard.Type({XK_Alt_L, XK_x});
        ASSERT_TRUE(program->WaitForEnd(30000)) << "the program still runs after Exit; its errors:\n"
                                                << errors();
        EXPECT_TRUE(QTest::qWaitFor([&] { return LivingProcesses(browser).isEmpty(); }, 20000))
            << "browser processes outlived the program";
        EXPECT_TRUE(QTest::qWaitFor([&] { return ProcessesMentioning(home.path()).isEmpty(); }, 20000))
            << "processes on the scratch profile outlived the program";
    }

    std::string errors() const { return fileText(home.file("program-errors.txt")).toStdString(); }

    TempHome home;
    LocalHttpServer server;
    OwnDesktop desktop;
    FakeKeyboard keyboard{desktop.Display()};
    // Declared last, so that whatever it started ends before the desktop and the home go.
    std::unique_ptr<RealProgram> program;
    unsigned long mainWindow = 0;
};

} // namespace

TEST_F(ExitAfterBrowserUseTest, ExitAfterALogOnEndsTheProgramAndItsBrowser)
{
    ASSERT_NO_FATAL_FAILURE(startAndSelectTheEntry());
    // "Logon and Submit" (Alt+K).
    keyboard.Type({XK_Alt_L, XK_k});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return requestCount(server, "POST", QStringLiteral("/session")) > 0; }, 30000))
        << "the log-on never sent its form; the program's errors:\n"
        << errors();
    exitAndExpectNothingLeft();
}

TEST_F(ExitAfterBrowserUseTest, ExitAfterTheEditorsGetButtonEndsTheProgramAndItsBrowser)
{
    ASSERT_NO_FATAL_FAILURE(startAndSelectTheEntry());
    // Edit (Alt+E) opens the entry; the user goes to the link name (Alt+L), on to its "Get"
    // button, and presses it.
    keyboard.Type({XK_Alt_L, XK_e});
    ASSERT_TRUE(QTest::qWaitFor([&] { return program->VisibleWindows().size() == 2; }, 30000))
        << "the editor did not open";
    keyboard.Type({XK_Alt_L, XK_l});
    keyboard.Type({XK_Tab});
    keyboard.Type({XK_space});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return requestCount(server, "GET", QStringLiteral("/login")) > 0; }, 30000))
        << "the page was never read; the program's errors:\n"
        << errors();
    // Escape closes the editor once it no longer waits for the page.
    const QDeadlineTimer deadline(30000);
    while (program->VisibleWindows().size() > 1 && !deadline.hasExpired()) {
        keyboard.Type({XK_Escape});
        (void)QTest::qWaitFor([&] { return program->VisibleWindows().size() == 1; }, 2000);
    }
    ASSERT_EQ(program->VisibleWindows().size(), 1) << "the editor did not close";
    exitAndExpectNothingLeft();
}

TEST_F(ExitAfterBrowserUseTest, ExitAfterAWebCaptureEndsTheProgramAndItsBrowser)
{
    ASSERT_NO_FATAL_FAILURE(startAndSelectTheEntry());
    // The list's menu (the Menu key), down to its eighth item, "Take a Screenshot".
    keyboard.Type({XK_Menu});
    for (int i = 0; i < 8; ++i)
        keyboard.Type({XK_Down});
    keyboard.Type({XK_Return});
    ASSERT_TRUE(QTest::qWaitFor([&] { return program->VisibleWindows().size() == 2; }, 30000))
        << "the Web Capture dialog did not open; the program's errors:\n"
        << errors();
    // On a busy machine the dialog is shown a moment before the window manager gives it the focus,
    // and a key typed meanwhile goes to the list: the user looks at the dialog first, as a click
    // on it would.
    const QList<unsigned long> shown = program->VisibleWindows();
    const auto dialog =
        std::find_if(shown.begin(), shown.end(), [&](unsigned long w) { return w != mainWindow; });
    ASSERT_NE(dialog, shown.end());
    ASSERT_TRUE(program->Activate(*dialog));
    // The dialog holds the entry's address; "Make Screenshot" (Alt+M) saves the page under its
    // title in the program's working folder, and the outcome is shown over the dialog.
    keyboard.Type({XK_Alt_L, XK_m});
    const QString picture = home.file("Bank Log-on.jpg");
    QList<ProcessId> browser;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const ProcessId& process : program->Descendants()) {
                if (!browser.contains(process))
                    browser << process;
            }
            return QFile::exists(picture) && program->VisibleWindows().size() == 3;
        },
        60000))
        << "no picture and notice; the program's errors:\n"
        << errors();
    EXPECT_GT(requestCount(server, "GET", QStringLiteral("/login")), 0);
    EXPECT_FALSE(browser.isEmpty()) << "the capture's browser ran in no process of the program's own";
    EXPECT_FALSE(QImage(picture).isNull());

    // Escape closes the notice, then the dialog; Exit (Alt+X) ends the program.
    keyboard.Type({XK_Escape});
    ASSERT_TRUE(QTest::qWaitFor([&] { return program->VisibleWindows().size() == 2; }, 30000));
    keyboard.Type({XK_Escape});
    ASSERT_TRUE(QTest::qWaitFor([&] { return program->VisibleWindows().size() == 1; }, 30000))
        << "the dialog did not close";
    keyboard.Type({XK_Alt_L, XK_x});
    ASSERT_TRUE(program->WaitForEnd(30000)) << "the program still runs after Exit; its errors:\n" << errors();
    EXPECT_TRUE(QTest::qWaitFor([&] { return LivingProcesses(browser).isEmpty(); }, 20000))
        << "browser processes outlived the program";
    EXPECT_TRUE(QTest::qWaitFor([&] { return ProcessesMentioning(home.path()).isEmpty(); }, 20000))
        << "processes on the scratch folders outlived the program";
    EXPECT_TRUE(QDir(home.file("tmp")).entryList({"quillaby-capture-*"}, QDir::AllEntries).isEmpty())
        << "the capture's profile folder was left behind";
}
