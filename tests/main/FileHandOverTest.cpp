// A later start hands a file over while the ping or dead-link check of the open file is running:
// the check ends first and saves what it found into the file it came from; only then does the
// window switch to the handed-over file and ask for its password, and nothing of the first file
// is ever written into it, whatever password is typed. The later start is the real program.
#include "DemoDataFile.h"
#include "MainWindowControls.h"
#include "main/TQuillabyMain.h"
#include "main/TcsMainStyle.h"
#include "main/TtcsMinimize.h"
#include "platform/SingleInstance.h"
#include "platform/UserRegistry.h"
#include "store/Settings.h"
#include "support/FakeDialogService.h"
#include "support/HeldPing.h"
#include "support/LocalHttpServer.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "tools/deadlinks/TcsToolsDead.h"
#include "tools/ping/TcsToolsPing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

// A check of the entries as the test drives it in its dialog.
struct CheckTool
{
    const char* button;
    const char* dialog;
    // The entries of the open file: the first one's check answers, the second one's stays under way.
    QList<CheckedEntry> sites;
    // The date the check gives an entry it tested.
    QDateTime caBlock::*date;
    // Starts the check as the user does, with the dialog's own run set up for the test.
    std::function<void(QWidget*)> start;
    // One entry has had its answer, and the other's check is certainly still under way.
    std::function<bool(QWidget*)> halfway;
};

class FileHandOverTest : public ::testing::Test
{
protected:
    FileHandOverTest()
    {
        QDir().mkpath(home.file("handed"));
        // No minimise notice comes up when the window goes away.
        UserRegistry().WriteString(TtcsMinimize::RegistryKey(), "Hide", "False");
        server.setResponse("/ok", 200, "fine");
        LocalHttpServer::Response held;
        held.held = true;
        server.setResponse("/hang", held);
    }

    QString firstFile() const { return GetProductDocumentsDir() + "qvk-data.qvkx"; }
    QString handedFile() const { return home.file("handed/bravo.qvkx"); }

    void openFirstFileAtStart()
    {
        MainSettings settings;
        settings.PortableIniPath = GetPortableIniPath();
        settings.ReadWriteINI(true);
        settings.DataFile = firstFile();
        settings.ReadWriteINI(false);
    }

    CheckTool ping()
    {
        return {"btnPing",
                "TcsToolsPing",
                {{"Answers", "https://answers.example.com/"}, {"Held", "https://held.example.com/"}},
                &caBlock::dtPing,
                [this](QWidget* dialog) {
                    auto* tool = qobject_cast<TcsToolsPing*>(dialog);
                    const PingCheck::PingFunction holding = heldPing.function();
                    tool->Run().SetMethod(
                        PingCheck::PingFunction([holding](const QString& host, int timeOutMs) {
                            if (host == "answers.example.com")
                                return PingOutcome{host, true, 3, QString()};
                            return holding(host, timeOutMs);
                        }));
                    QTest::mouseClick(tool->btnPing, Qt::LeftButton);
                },
                [this](QWidget* dialog) {
                    return qobject_cast<TcsToolsPing*>(dialog)->Run().Done() >= 1 && heldPing.started();
                }};
    }

    CheckTool deadLinks()
    {
        return {"btnCheck",
                "TcsToolsDead",
                {{"Answers", server.url("/ok").toString()}, {"Held", server.url("/hang").toString()}},
                &caBlock::dtHttp,
                [](QWidget* dialog) {
                    QTest::mouseClick(qobject_cast<TcsToolsDead*>(dialog)->btnShowDead, Qt::LeftButton);
                },
                [this](QWidget* dialog) {
                    return qobject_cast<TcsToolsDead*>(dialog)->Run().Done() >= 1 && server.heldCount() >= 1;
                }};
    }

    void handOverWhileTheCheckRuns(const CheckTool& tool);

    // The server listens on the application's event loop, so the application comes first.
    const bool applicationFirst = (TestApplication(), true);
    TempHome home;
    FakeDialogService dialogs;
    TcsMainStyle style;
    HeldPing heldPing;
    LocalHttpServer server;
};

void FileHandOverTest::handOverWhileTheCheckRuns(const CheckTool& tool)
{
    const QList<int> ids = makeCheckedFile(firstFile(), "apass1", tool.sites);
    // The handed-over file has entries with the same ids.
    ASSERT_EQ(makeCheckedFile(
                  handedFile(), "bpass2",
                  {{"Bravo One", "https://one.example.org/"}, {"Bravo Two", "https://two.example.org/"}}),
              ids);
    const QByteArray handedBefore = fileContent(handedFile());
    openFirstFileAtStart();

    auto window = std::make_unique<TQuillabyMain>();
    SingleInstance single;
    single.CreateInstanceMutex("QVK");
    ASSERT_TRUE(single.IsFirstInstance());
    window->Files().ListenForSecondInstance(single);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->Session().Locked() && window->Session().FileOpen(); }, 30000));
    TypePasswordAndPressReturn(*window, "apass1");
    ASSERT_FALSE(window->Session().Locked());

    // Once the dialog shows, its check is started; once one entry has its answer and the other's
    // check is still under way, the file is handed over by a later start, and the dialog's own
    // event loop takes it.
    QProcess later;
    later.setProgram(QStringLiteral(QUILLABY_PROGRAM));
    later.setArguments({handedFile()});
    later.setProcessChannelMode(QProcess::ForwardedChannels);
    QString shown = "(no dialog)";
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr)
            return;
        watcher.stop();
        shown = dialog->metaObject()->className();
        // Only when the test fails: the dialog does not stay for ever.
        QTimer::singleShot(120000, dialog, &QWidget::close);
        QObject::connect(&later, &QProcess::finished, dialog, [dialog](int code) {
            if (code != 0)
                dialog->close();
        });
        tool.start(dialog);
        if (!QTest::qWaitFor([&] { return tool.halfway(dialog); }, 30000)) {
            ADD_FAILURE() << "the check did not get halfway";
            dialog->close();
            return;
        }
        later.start();
    });
    watcher.start(5);
    QTabBar* tabs = window->Ribbon()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(int(RibbonPage::Page)).center());
    QTest::mouseClick(window->Ribbon()->Button(tool.button), Qt::LeftButton);
    ASSERT_EQ(shown, tool.dialog);

    ASSERT_TRUE(QTest::qWaitFor([&] { return later.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(later.exitCode(), 0) << "the later start handed the file over";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Session().DataFile() == handedFile(); }, 30000));
    EXPECT_EQ(Control<QStackedWidget>(*window, "nb")->currentIndex(), 1)
        << "the handed-over file's password is asked";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The check's answer went into the file it came from; nothing went into the handed-over file.
    EXPECT_NE(entryInFile(firstFile(), ids[0]).*tool.date, LongAgo());
    EXPECT_EQ(entryInFile(firstFile(), ids[1]).*tool.date, LongAgo());
    EXPECT_TRUE(fileContent(handedFile()) == handedBefore) << "the handed-over file was written into";

    // A refused password brings the first file back, and the handed-over file stays as it was.
    TypePasswordAndPressReturn(*window, "wrong");
    EXPECT_EQ(window->Session().DataFile(), firstFile());
    EXPECT_TRUE(fileContent(handedFile()) == handedBefore) << "the handed-over file was written into";
}

} // namespace

TEST_F(FileHandOverTest, APingRunningWhenAFileIsHandedOverSavesIntoItsOwnFileFirst)
{
    handOverWhileTheCheckRuns(ping());
}

TEST_F(FileHandOverTest, ADeadLinkCheckRunningWhenAFileIsHandedOverSavesIntoItsOwnFileFirst)
{
    handOverWhileTheCheckRuns(deadLinks());
}
