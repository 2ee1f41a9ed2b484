// The real program ends, and leaves no browser behind, when the user exits after a log-on: the
// binary runs on an X server of the test's own with a scratch home, its browser headless, and
// the user's keys come through XTest.
#include "logon/LogonFieldList.h"
#include "store/EntryStore.h"
#include "store/Settings.h"
#include "support/LocalHttpServer.h"
#include "support/RealProgram.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>
#include <X11/keysym.h>
#include <gtest/gtest.h>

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

bool sawPost(const LocalHttpServer& server, const QString& path)
{
    for (const LocalHttpServer::Request& request : server.requests()) {
        if (request.method == "POST" && QUrl(QString::fromUtf8(request.target)).path() == path)
            return true;
    }
    return false;
}

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

} // namespace

TEST(ExitAfterBrowserUseTest, ExitAfterALogOnEndsTheProgramAndItsBrowser)
{
    TestApplication();
    TempHome home;
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    LocalHttpServer::Response page;
    page.body = kLogonPage;
    page.contentType = "text/html; charset=utf-8";
    server.setResponse(QStringLiteral("/login"), page);
    server.setResponse(QStringLiteral("/session"), 200, "<html><title>Welcome</title>in</html>");
    makeDataFile(server.url(QStringLiteral("/login")).toString());

    OwnDesktop desktop;
    ASSERT_TRUE(desktop.Ready()) << "no X server with a window manager";
    FakeKeyboard keyboard(desktop.Display());
    ASSERT_TRUE(keyboard.Ready());

    QProcessEnvironment extra;
    extra.insert(QStringLiteral("QUILLABY_BROWSER_HEADLESS"), QStringLiteral("1"));
    RealProgram program(QStringLiteral(QUILLABY_PROGRAM), home.path(), desktop.Display(), extra);
    ASSERT_TRUE(program.Start());
    const unsigned long window = program.WaitForWindow();
    ASSERT_NE(window, 0UL) << "the program showed no window";
    ASSERT_TRUE(program.Activate(window));

    // The list opens behind its master password; the user types it and presses Enter.
    keyboard.TypeText(QString::fromLatin1(kPassword));
    keyboard.Type({XK_Return});
    // From the search box past the keywords into the list, where Space selects the only entry;
    // then "Logon and Submit" (Alt+K).
    keyboard.Type({XK_Tab});
    keyboard.Type({XK_Tab});
    keyboard.Type({XK_space});
    keyboard.Type({XK_Alt_L, XK_k});
    ASSERT_TRUE(QTest::qWaitFor([&] { return sawPost(server, QStringLiteral("/session")); }, 30000))
        << "the log-on never sent its form; the program's errors:\n"
        << fileText(home.file("program-errors.txt")).toStdString();

    const QList<qint64> browser = program.Descendants();
    ASSERT_FALSE(browser.isEmpty()) << "the log-on ran without a browser process of the program's own";

    // Exit (Alt+X).
    keyboard.Type({XK_Alt_L, XK_x});
    ASSERT_TRUE(program.WaitForEnd(30000)) << "the program still runs after Exit; its errors:\n"
                                           << fileText(home.file("program-errors.txt")).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return LivingProcesses(browser).isEmpty(); }, 20000))
        << "browser processes outlived the program";
    EXPECT_TRUE(QTest::qWaitFor([&] { return ProcessesMentioning(home.path()).isEmpty(); }, 20000))
        << "processes on the scratch profile outlived the program";
}
