/*
 * Tests the on-line update check and the Auto-Update form built on it. UpdateCheckTest gives each
 * test a temporary home, a local HTTP server and an UpdateCheck, and it writes the server's
 * address into the list-address setting before any check runs. run() starts one check, waits for
 * its single Finished signal and returns the lines sent through LogLine. Tests then compare that
 * log, the outcome, the Busy flag and the local copy of the list. Parameter tables cover version
 * comparison and each kind of failed download, and AutoUpdateFormTest drives the same check
 * through the form's buttons and keys.
 */
#include "toolkit/UpdateCheck.h"

#include "platform/IniFile.h"
#include "store/Settings.h"
#include "support/FakeDialogService.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "support/UrlRecorder.h"
#include "toolkit/TvaButton.h"
#include "toolkit/TxwbCoreHelpUpdate.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::LocalHttpServer;

namespace {

// The path the local server answers on; the default list address is expected to use the same path.
const QString listPath = QStringLiteral("/updates/quillaby.txt");
// The single line logged whenever the list could not be fetched at all: bad status, hang-up,
// time-out, refused connection or a non-web address.
const QString downloadIncomplete = QStringLiteral("Download is incomplete. Please try again.");
// Lines logged when a download succeeds but its body is not a usable list: an empty line, the
// error, then the two completion lines.
const QStringList listNotFound = {QString(), QStringLiteral("Error: Update List not found"),
                                  QStringLiteral("Update Complete"),
                                  QStringLiteral("On-Line Check Complete")};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A marker instead of an empty array lets a test tell a missing file apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT in a void helper returns only from the helper, not from the calling test, though the
    // failure is still recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server must be listening before its URL goes into the setting, or every check would
        // fail to connect.
        ASSERT_TRUE(server.isListening());
        setListUrl(server.url(listPath).toString());
        // A fixed own version keeps the comparisons independent of the build's real version.
        check.setOwnVersion(QStringLiteral("1.0.2.0"));
    }

    void setListUrl(const QString& url)
    {
        // Written to the options ini file, which is where ListUrl reads the address from.
        ASSERT_TRUE(IniFile(GetOptionsIniPath())
                        .WriteString(UpdateCheck::SettingsSection, UpdateCheck::SettingsKey, url));
    }

    // Runs one check to its end and returns the lines it logged.
    QStringList run()
    {
        // Spies are attached before the check starts, so no early signal is missed.
        QSignalSpy lines(&check, &UpdateCheck::LogLine);
        QSignalSpy finished(&check, &UpdateCheck::Finished);
        EXPECT_TRUE(check.CheckForUpdates());
        // Busy is already true when CheckForUpdates returns, because the download goes on
        // asynchronously.
        EXPECT_TRUE(check.Busy());
        // wait() runs the event loop, and that loop is what lets the network reply and the check's
        // timers be processed.
        EXPECT_TRUE(finished.wait(30000)) << "the check never finished";
        EXPECT_EQ(finished.size(), 1);
        QStringList logged;
        // Each LogLine emission carries the line as its first argument.
        for (const QList<QVariant>& line : lines)
            logged.append(line.at(0).toString());
        return logged;
    }

    // Declared first so the application exists before the home, server and check are built, and
    // outlives them, since members are destroyed in reverse order.
    QApplication& application = testsupport::TestApplication();
    testsupport::TempHome home;
    LocalHttpServer server;
    UpdateCheck check;
};

TEST_F(UpdateCheckTest, TheListAddressIsASettingWithTheMakersServerAsDefault)
{
    // Checked first with the address that SetUp wrote, then with the key deleted, when the default
    // https address with the same path applies.
    EXPECT_EQ(UpdateCheck::ListUrl(), server.url(listPath));
    ASSERT_TRUE(
        IniFile(GetOptionsIniPath()).DeleteKey(UpdateCheck::SettingsSection, UpdateCheck::SettingsKey));
    const QUrl url = UpdateCheck::ListUrl();
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.path(), listPath);
    EXPECT_FALSE(url.host().isEmpty());
}

// One row of the version table: the version in the list, the program's own version and the
// expected outcome.
struct VersionCase
{
    const char* listed;
    const char* own;
    UpdateCheck::Outcome outcome;
};

// Gives gtest a readable name for a failing row.
void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << "list " << c.listed << ", own " << c.own;
}

class UpdateCheckVersionTest : public UpdateCheckTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(UpdateCheckVersionTest, TellsWhetherTheListedVersionIsNewer)
{
    const VersionCase& c = GetParam();
    // Lower-case keys with CRLF endings; other tests vary the case and the line endings.
    const QByteArray body = "name=Quillaby\r\nexe=" + QByteArray(c.listed) + "\r\n";
    server.setResponse(listPath, 200, body);
    check.setOwnVersion(QString::fromLatin1(c.own));

    const QStringList lines = run();

    EXPECT_EQ(check.outcome(), c.outcome);
    // A newer listed version logs the needs-updating line, and any other version logs two lines
    // saying the program is current. Both logs start with an empty line and end with the
    // completion line.
    const QStringList expected = c.outcome == UpdateCheck::Outcome::UpdateAvailable
                                     ? QStringList{QString(), QStringLiteral("Main Program Needs Updating."),
                                                   QStringLiteral("On-Line Check Complete")}
                                     : QStringList{QString(), QStringLiteral("Program is current."),
                                                   QStringLiteral("No need to update Program."),
                                                   QStringLiteral("On-Line Check Complete")};
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(check.Busy());
    // A successful download is saved byte for byte as the local copy.
    EXPECT_EQ(readFile(UpdateCheck::LocalCopyPath()), body);
}

using Outcome = UpdateCheck::Outcome;
INSTANTIATE_TEST_SUITE_P(Table, UpdateCheckVersionTest,
                         ::testing::Values(VersionCase{"1.0.2.1", "1.0.2.0", Outcome::UpdateAvailable},
                                           VersionCase{"1.0.2.0", "1.0.2.0", Outcome::UpToDate},
                                           VersionCase{"1.0.1.9", "1.0.2.0", Outcome::UpToDate},
                                           VersionCase{"1.5.0.0", "2.0.0.0", Outcome::UpToDate},
                                           VersionCase{"3.0.5.0", "3.0.2.0", Outcome::UpdateAvailable},
                                           VersionCase{"1.10.0.0", "1.9.0.0", Outcome::UpdateAvailable},
                                           VersionCase{"1.0.2.0", "Unknown", Outcome::UpdateAvailable}));

TEST_F(UpdateCheckTest, ShowsTheProgramTextWrappedAndSendsItsUserAgent)
{
    const QString program =
        QStringLiteral("Faster log-on for sites with several forms, a new password generator "
                       "and a great many smaller fixes throughout the program");
    // Keys in another case, LF endings and padding around the value; the program text is expected
    // back trimmed.
    server.setResponse(listPath, 200, "Program=  " + program.toUtf8() + "  \nEXE=2.0.0.0\n");

    const QStringList lines = run();

    // At least an empty line, the needs-updating line, another empty line, two wrapped lines and
    // the completion line.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.mid(0, 3),
              (QStringList{QString(), QStringLiteral("Main Program Needs Updating."), QString()}));
    EXPECT_EQ(lines.last(), QStringLiteral("On-Line Check Complete"));
    // The wrapped text sits between the third line and the last.
    const QStringList wrapped = lines.mid(3, lines.size() - 4);
    EXPECT_GE(wrapped.size(), 2);
    // No wrapped line exceeds 58 characters, and joining them with single spaces gives back the
    // text, so wrapping breaks only at spaces.
    for (const QString& line : wrapped)
        EXPECT_LE(line.size(), 58) << line.toStdString();
    EXPECT_EQ(wrapped.join(QLatin1Char(' ')), program);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().method, "GET");
    // The check sends exactly one GET, with this fixed User-Agent.
    EXPECT_EQ(server.requests().first().header("User-Agent"), "Mozilla/4.0 (compatible; Grevalle)");
}

TEST(UpdateListTest, TakesTheFirstLineOfAKeyIgnoringCaseAndTheTextAfterItsFirstEquals)
{
    // The first Exe line wins over the later exe, and spaces around the value are trimmed. A line
    // without '=' is skipped. Only the first '=' splits a line, so PROGRAM keeps a=b. The list
    // also opens with three extra bytes that the parser is expected to pass over.
    const auto list =
        UpdateCheck::ParseUpdateList("\xEF\xBB\xBF"
                                     "Exe = 1.2.3.4\r\nexe=9.9.9.9\r\nnote\r\nPROGRAM=a=b \r\nprogram=c");
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->exe, QStringLiteral("1.2.3.4"));
    EXPECT_EQ(list->program, QStringLiteral("a=b"));
    // An empty exe value, or no exe key at all (executable is not exe), gives no list.
    EXPECT_FALSE(UpdateCheck::ParseUpdateList("program=new\nexe=\n").has_value());
    EXPECT_FALSE(UpdateCheck::ParseUpdateList("executable=1.0.0.0\n").has_value());
}

// One failure row: a test name, the server's answer and the exact lines expected.
struct FailureCase
{
    const char* name;
    LocalHttpServer::Response response;
    QStringList lines;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class UpdateCheckFailureTest : public UpdateCheckTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(UpdateCheckFailureTest, CouldNotCheckKeepsTheLastGoodCopyAndEndsTheCheck)
{
    const QByteArray goodCopy = "exe=1.0.2.0\r\nprogram=the last good list\r\n";
    // A good copy is planted first so the test can show that a failed check leaves it untouched.
    writeFile(UpdateCheck::LocalCopyPath(), goodCopy);
    server.setResponse(listPath, GetParam().response);
    // Only the answer that never comes meets the time limit; the others are answered well within
    // the usual one, however busy the machine.
    if (GetParam().response.held)
        check.setTimeLimit(std::chrono::milliseconds(300));

    const QStringList lines = run();

    // Only the lines in the row are logged; there is no completion line for a download that
    // failed.
    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_EQ(check.outcome(), UpdateCheck::Outcome::CouldNotCheck);
    EXPECT_FALSE(check.Busy());
    EXPECT_EQ(readFile(UpdateCheck::LocalCopyPath()), goodCopy);
    // The check can run again after a failure.
    server.setResponse(listPath, 200, "exe=1.0.2.0");
    // value(1) is the line after the leading empty line, and it gives an empty string rather than
    // failing if the log is shorter.
    EXPECT_EQ(run().value(1), QStringLiteral("Program is current."));
}

// Builds a server answer; hangUp is set only by the HangUp row, which the check treats as an
// incomplete download.
LocalHttpServer::Response answer(int status, const QByteArray& body, bool hangUp = false)
{
    LocalHttpServer::Response response;
    response.status = status;
    response.body = body;
    response.hangUp = hangUp;
    return response;
}

// An answer that the server holds back for as long as the test runs.
LocalHttpServer::Response neverAnswered(const QByteArray& body)
{
    LocalHttpServer::Response response = answer(200, body);
    // heldCount and release in the tests below act on answers marked this way.
    response.held = true;
    return response;
}

// An exe line inside an HTML page served with 404: the status alone has to reject it, whatever the
// body says.
const QByteArray errorPage =
    "<!DOCTYPE html><html><head><title>Error</title></head><body>exe=9.9.9.9</body></html>";

// The first four rows fail the download itself and log only the incomplete line. The last four are
// downloaded but cannot be read as a list, including exe=abc, whose version does not parse. The
// lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateCheckFailureTest,
    ::testing::Values(
        FailureCase{"NotFound", answer(404, errorPage), {downloadIncomplete}},
        FailureCase{"ServerError", answer(500, "exe=9.9.9.9\r\n"), {downloadIncomplete}},
        FailureCase{"HangUp", answer(200, "", true), {downloadIncomplete}},
        FailureCase{"TimeOut", neverAnswered("exe=9.9.9.9\r\n"), {downloadIncomplete}},
        FailureCase{"Empty", answer(200, ""), listNotFound},
        FailureCase{"HtmlPage", answer(200, "<html><body><h1>Service unavailable</h1></body></html>"),
                    listNotFound},
        FailureCase{"Garbage", answer(200, QByteArray("\x89PNG\r\n\x1A\n\0\0exe=\xFF\xFE", 16)),
                    listNotFound},
        FailureCase{"UnreadableVersion", answer(200, "exe=abc\r\nprogram=x\r\n"), listNotFound}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckTest, ATimeOutEndsTheCheckAtItsLimit)
{
    // Never answered: only the time limit can end the check (run() waits far longer than it).
    server.setResponse(listPath, neverAnswered("exe=9.9.9.9"));
    // 200 ms is far below run()'s 30 s wait, so only the limit can have ended the check.
    check.setTimeLimit(std::chrono::milliseconds(200));
    EXPECT_EQ(run(), QStringList{downloadIncomplete});
    EXPECT_EQ(check.outcome(), UpdateCheck::Outcome::CouldNotCheck);
}

TEST_F(UpdateCheckTest, AServerThatIsDownCouldNotBeChecked)
{
    // closedPort gives a port nothing listens on, so the connection is refused.
    setListUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(LocalHttpServer::closedPort()).arg(listPath));
    EXPECT_EQ(run(), QStringList{downloadIncomplete});
    EXPECT_EQ(check.outcome(), UpdateCheck::Outcome::CouldNotCheck);
    EXPECT_FALSE(check.Busy());
}

TEST_F(UpdateCheckTest, OnlyWebAddressesAreFetched)
{
    // A real file with a newer version: had the file URL been fetched, the check would have
    // succeeded.
    const QString secret = home.file(QStringLiteral("secret.txt"));
    writeFile(secret, "exe=9.9.9.9\r\n");
    setListUrl(QUrl::fromLocalFile(secret).toString());
    EXPECT_EQ(run(), QStringList{downloadIncomplete});
    // No local copy is written either.
    EXPECT_FALSE(QFile::exists(UpdateCheck::LocalCopyPath()));
}

TEST_F(UpdateCheckTest, ASecondCheckWaitsForTheFirst)
{
    LocalHttpServer::Response held = answer(200, "exe=1.0.2.0");
    held.held = true;
    server.setResponse(listPath, held);
    QSignalSpy finished(&check, &UpdateCheck::Finished);
    ASSERT_TRUE(check.CheckForUpdates());
    // The first is certainly still running: its answer waits until the server lets it go.
    EXPECT_FALSE(check.CheckForUpdates());
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.heldCount() == 1; }, 30000));
    // Refused both before the server has received the first request and while its answer is held;
    // the server sees only one request.
    EXPECT_FALSE(check.CheckForUpdates());
    server.release();
    ASSERT_TRUE(finished.wait(30000));
    // Lets queued events run, so a late second Finished would still be counted.
    testsupport::DeliverPostedEvents();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(UpdateCheckTest, DestroyingARunningCheckEndsItQuietly)
{
    LocalHttpServer::Response held = answer(200, "exe=9.9.9.9");
    held.held = true;
    server.setResponse(listPath, held);
    // Made on the heap so it can be deleted in the middle of a check.
    auto* running = new UpdateCheck;
    bool reported = false;
    QObject::connect(running, &UpdateCheck::LogLine, [&reported] { reported = true; });
    ASSERT_TRUE(running->CheckForUpdates());
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.heldCount() == 1; }, 30000));
    // Deleted while the server is still holding back its reply.
    delete running;
    // The answer comes after the check has gone, and whatever it sets off has been delivered.
    EXPECT_EQ(server.release(), 1);
    testsupport::DeliverPostedEvents();
    // Nothing is logged and no copy is saved once the check is gone.
    EXPECT_FALSE(reported);
    EXPECT_FALSE(QFile::exists(UpdateCheck::LocalCopyPath()));
}

TEST(DownloaderTest, StartsTheDownloaderInItsFolderAndFailsWhenItIsMissing)
{
    testsupport::TestApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The folder is empty, so there is no downloader and starting fails.
    EXPECT_FALSE(UpdateCheck::StartDownloader(folder.path()));

    const QString downloader = folder.filePath(UpdateCheck::DownloaderName);
    // The script writes its working folder to a file, which lets the test see where the downloader
    // was started.
    writeFile(downloader, "#!/bin/sh\npwd > started.txt\n");
    ASSERT_TRUE(QFile::setPermissions(downloader, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(UpdateCheck::StartDownloader(folder.path()));
    const QString marker = folder.filePath(QStringLiteral("started.txt"));
    // The process runs asynchronously, so the test waits until the marker file has content.
    ASSERT_TRUE(QTest::qWaitFor([&marker] { return QFileInfo(marker).size() > 0; }, 30000));
    // Canonical paths compare equal even when the temporary folder's path goes through links.
    EXPECT_EQ(QDir(QString::fromUtf8(readFile(marker)).trimmed()).canonicalPath(),
              QDir(folder.path()).canonicalPath());
}

class AutoUpdateFormTest : public UpdateCheckTest
{
protected:
    void SetUp() override
    {
        UpdateCheckTest::SetUp();
        // The form has its own UpdateCheck, which needs the same fixed version as the fixture's
        // check.
        form.updateCheck->setOwnVersion(QStringLiteral("1.0.2.0"));
    }

    QStringList memoLines() const { return form.memDebug->toPlainText().split(QLatin1Char('\n')); }

    // Clicks "Check for Updates" and waits until the check is over.
    void runCheck()
    {
        QSignalSpy finished(form.updateCheck, &UpdateCheck::Finished);
        form.btnOK->click();
        // The busy state, the disabled button and the busy cursor must already hold when the click
        // returns, before any reply arrives.
        EXPECT_TRUE(form.Busy());
        EXPECT_FALSE(form.btnOK->isEnabled());
        EXPECT_EQ(form.cursor().shape(), Qt::BusyCursor);
        ASSERT_TRUE(finished.wait(10000));
    }

    void expectIdle() const
    {
        EXPECT_FALSE(form.Busy());
        EXPECT_TRUE(form.btnOK->isEnabled());
        // The cursor must be restored once the check ends.
        EXPECT_NE(form.cursor().shape(), Qt::BusyCursor) << "the busy cursor stayed";
    }

    void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Keys go to the focused widget when there is one, as a real key press would.
        QWidget* target = form.focusWidget() ? form.focusWidget() : &form;
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }

    testsupport::FakeDialogService dialogs;
    TxwbCoreHelpUpdate form;
};

TEST_F(AutoUpdateFormTest, OpensReadyToCheck)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Auto-Update"));
    EXPECT_EQ(form.size(), QSize(574, 322));
    EXPECT_TRUE(form.memDebug->isReadOnly());
    EXPECT_EQ(memoLines(),
              (QStringList{QStringLiteral("To begin,"),
                           QStringLiteral("Please click \"Check for Updates\" command button.")}));
    EXPECT_EQ(form.lblStatus->text(), QStringLiteral("Status:"));
    EXPECT_EQ(form.imLogo->toolTip(), QStringLiteral("Auto-Update Logo"));
    // Update Program starts disabled; a check that finds a newer version enables it.
    const std::vector<std::tuple<TvaButton*, const char*, const char*, bool>> buttons = {
        {form.btnOK, "Check for Updates", "Click to check for new updates", true},
        {form.btnView, "View Updates", "Click to view product changes listed on website", true},
        {form.btnUpdate2, "Update Program", "Click to download and update application", false},
        {form.btnCancel, "Close", "Click to close this dialog box", true}};
    for (const auto& [button, caption, hint, enabled] : buttons) {
        EXPECT_EQ(button->text(), QString::fromLatin1(caption));
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(hint));
        EXPECT_EQ(button->isEnabled(), enabled) << caption;
    }
    EXPECT_FALSE(form.Busy());
}

TEST_F(AutoUpdateFormTest, ANewerVersionEnablesUpdateProgram)
{
    server.setResponse(listPath, 200, "exe=1.0.2.1\r\nprogram=Faster log-on\r\n");
    runCheck();
    expectIdle();
    EXPECT_TRUE(form.btnUpdate2->isEnabled());
    // mid(2) skips the two opening instruction lines; the check's output is added after them.
    EXPECT_EQ(memoLines().mid(2),
              (QStringList{QString(), QStringLiteral("Main Program Needs Updating."), QString(),
                           QStringLiteral("Faster log-on"), QStringLiteral("On-Line Check Complete")}));
}

TEST_F(AutoUpdateFormTest, TheCurrentVersionLeavesUpdateProgramDisabled)
{
    server.setResponse(listPath, 200, "exe=1.0.2.0\r\n");
    runCheck();
    expectIdle();
    EXPECT_FALSE(form.btnUpdate2->isEnabled());
    EXPECT_TRUE(memoLines().contains(QStringLiteral("No need to update Program.")));
}

TEST_F(AutoUpdateFormTest, AFailedCheckRestoresTheDialogAndDisablesUpdateProgram)
{
    server.setResponse(listPath, 200, "exe=1.0.2.1\r\n");
    runCheck();
    ASSERT_TRUE(form.btnUpdate2->isEnabled());
    const QByteArray goodCopy = readFile(UpdateCheck::LocalCopyPath());

    // After a good check has enabled Update Program and saved a copy, a refused connection must
    // disable the button again and leave that copy as it was.
    setListUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(LocalHttpServer::closedPort()).arg(listPath));
    runCheck();
    expectIdle();
    EXPECT_FALSE(form.btnUpdate2->isEnabled());
    EXPECT_EQ(memoLines().last(), QStringLiteral("Download is incomplete. Please try again."));
    EXPECT_EQ(readFile(UpdateCheck::LocalCopyPath()), goodCopy);
}

TEST_F(AutoUpdateFormTest, EscClosesOnlyWhenNoCheckRuns)
{
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The answer waits until the keys have been pressed, so the check certainly runs meanwhile.
    server.setResponse(listPath, neverAnswered("exe=1.0.2.0"));
    QSignalSpy finished(form.updateCheck, &UpdateCheck::Finished);
    form.btnOK->click();
    // Escape and Ctrl+W are pressed right after the click, while the check runs, and the form
    // stays open.
    pressKey(Qt::Key_Escape);
    pressKey(Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(form.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.heldCount() == 1; }, 30000));
    // Pressed again once the request is known to be held at the server.
    pressKey(Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    server.release();
    ASSERT_TRUE(finished.wait(30000));
    // Only after Finished does Escape close the form.
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(AutoUpdateFormTest, CloseWorksEvenWhileACheckRuns)
{
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    server.setResponse(listPath, neverAnswered("exe=1.0.2.0"));
    form.btnOK->click();
    ASSERT_TRUE(form.Busy());
    // Unlike Escape, Close is not blocked by a running check.
    form.btnCancel->click();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(AutoUpdateFormTest, ViewUpdatesOpensTheProductChangesPage)
{
    testsupport::UrlRecorder opened;
    form.btnView->click();
    // opened.urls records every address the form asked to open.
    EXPECT_EQ(opened.urls, QList<QUrl>{UpdateCheck::ProductChangesUrl()});
    EXPECT_EQ(opened.urls.value(0).path(), QStringLiteral("/vbulletin/forumdisplay.php"));
    EXPECT_EQ(opened.urls.value(0).query(), QStringLiteral("f=24"));
}

TEST_F(AutoUpdateFormTest, AMissingDownloaderIsReportedAndTheProgramGoesOn)
{
    // The downloader must be absent from the program folder for the error path to run.
    ASSERT_FALSE(QFile::exists(GetExeFolder() + UpdateCheck::DownloaderName));
    server.setResponse(listPath, 200, "exe=9.0.0.0\r\n");
    runCheck();
    form.show();
    form.btnUpdate2->click();
    // Two messages go through the fake dialog service: first the notice that the application will
    // close, then the missing-file error with an empty title. The form stays visible afterwards.
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages[0].line1,
              QStringLiteral("This Application will close and install the Updates"));
    EXPECT_EQ(dialogs.messages[1].line1,
              QStringLiteral("Error: The file QuillabyDownloader.Exe was missing. Could not update."));
    EXPECT_TRUE(dialogs.messages[1].title.isEmpty());
    EXPECT_TRUE(form.isVisible());
}

} // namespace
