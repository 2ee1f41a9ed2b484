// Send by mail: the exact arguments that reach a recording xdg-email and xdg-open on PATH, a body
// with "&", "#", "?" and a line break, and the notice when no mail program can be started or the
// launcher says by its exit code that it could not hand the message over.
#include "tools/mail/TcsToolsSendMail.h"

#include "support/FakeDialogService.h"
#include "support/RecordingProgram.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/TvaButton.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

// The body holds characters that a mailto address must escape: ":", "/", "?", "=", "&", "#", a
// space and a line break.
const QString Body = QStringLiteral("Look: http://example.com/a?b=1&c=2#top\nSecond line");

// Fixture with a temporary home and a recording dialog service; the application object is set up
// before any widget is made.
class TcsToolsSendMailTest : public ::testing::Test
{
protected:
    TcsToolsSendMailTest() { TestApplication(); }

    // Clicks the button and waits until the command it started has ended; false when it did not.
    static bool clickAndWait(TcsToolsSendMail& form, TvaButton* button, bool& handedOver)
    {
        // The spy is made before the click, so a Finished emitted during the click is caught too;
        // that is why the check for an empty spy comes before the wait.
        QSignalSpy finished(&form.Launcher(), &ProgramLaunch::Finished);
        QTest::mouseClick(button, Qt::LeftButton);
        if (finished.isEmpty() && !finished.wait(20000))
            return false;
        // The first argument of Finished tells whether the message was handed over.
        handedOver = finished.takeFirst().at(0).toBool();
        return true;
    }

    TempHome home;
    FakeDialogService dialogs;
};

} // namespace

TEST(MailCommands, ArgumentLists)
{
    // Builds the commands without starting anything.
    const LaunchCommand composer = ComposerCommand(Body);
    EXPECT_EQ(composer.program, "xdg-email");
    // xdg-email gets the body unescaped, as a single argument after "--body".
    EXPECT_EQ(composer.arguments, QStringList({"--body", Body}));

    // In the mailto form every reserved character is percent-encoded: "&" gives %26, "#" gives
    // %23, the line break %0A and a space %20.
    const LaunchCommand mailto = MailtoCommand(Body);
    EXPECT_EQ(mailto.program, "xdg-open");
    EXPECT_EQ(
        mailto.arguments,
        QStringList(
            {"mailto:?body=Look%3A%20http%3A%2F%2Fexample.com%2Fa%3Fb%3D1%26c%3D2%23top%0ASecond%20line"}));
    EXPECT_EQ(MailtoAddress(QString()), "mailto:?body=");
    // The body is encoded as UTF-8, so é becomes two bytes, %C3%A9; an empty body leaves
    // "mailto:?body=" with nothing after it.
    EXPECT_EQ(MailtoAddress(QStringLiteral("\u00e9")), "mailto:?body=%C3%A9");
}

TEST_F(TcsToolsSendMailTest, BothButtonsStartTheDesktopsMailProgramWithTheExactArguments)
{
    RecordingProgram composer(home.file("bin"), QStringLiteral("xdg-email"));
    RecordingProgram opener(home.file("bin"), QStringLiteral("xdg-open"));
    ASSERT_TRUE(composer.Ready());
    ASSERT_TRUE(opener.Ready());

    TcsToolsSendMail form(Body);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Send Mail");
    bool handedOver = false;
    ASSERT_TRUE(clickAndWait(form, form.btnSend, handedOver));
    EXPECT_TRUE(handedOver);
    const std::optional<QStringList> composed = composer.WaitForRecord();
    ASSERT_TRUE(composed.has_value());
    // mid(1) skips the record's first line; the rest is one line per argument.
    EXPECT_EQ(composed->mid(1),
              QStringList({"--body", "Look: http://example.com/a?b=1&c=2#top", "Second line"}))
        << "the record keeps one line per argument, so the body's line break splits it";

    ASSERT_TRUE(clickAndWait(form, form.btnShell, handedOver));
    EXPECT_TRUE(handedOver);
    const std::optional<QStringList> opened = opener.WaitForRecord();
    ASSERT_TRUE(opened.has_value());
    // xdg-open gets exactly the arguments that MailtoCommand builds.
    EXPECT_EQ(opened->mid(1), MailtoCommand(Body).arguments);
    EXPECT_TRUE(form.isVisible()) << "the dialog stays open";
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// xdg-email and xdg-open exit with 3 when a program they need is not there and with 4 when the
// action failed; any exit code but 0 means that nothing was handed over.
TEST_F(TcsToolsSendMailTest, ALauncherThatFailsGivesTheNotice)
{
    // Each case names the button by its object name, so one loop covers both buttons through
    // findChild.
    struct Case
    {
        const char* button;
        const char* program;
        int exitCode;
    };
    const Case cases[] = {
        {"btnSend", "xdg-email", 3}, {"btnSend", "xdg-email", 4}, {"btnShell", "xdg-open", 3},
        {"btnShell", "xdg-open", 4}, {"btnShell", "xdg-open", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.program + " exits " + std::to_string(c.exitCode));
        // The dialog service is shared by every case, so it is cleared on each pass to leave
        // exactly one notice to check.
        dialogs.messages.clear();
        RecordingProgram launcher(home.file("bin"), QString::fromLatin1(c.program), {c.exitCode, {}});
        ASSERT_TRUE(launcher.Ready());
        TcsToolsSendMail form(Body);
        form.show();
        TvaButton* button = form.findChild<TvaButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        // Starts as true so that the false written by clickAndWait can be seen.
        bool handedOver = true;
        ASSERT_TRUE(clickAndWait(form, button, handedOver));
        EXPECT_FALSE(handedOver);
        // The launcher did start, so the notice comes from its exit code and not from a failed
        // start.
        EXPECT_TRUE(launcher.WaitForRecord().has_value()) << "the launcher did run";
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_FALSE(dialogs.messages[0].question);
        EXPECT_EQ(dialogs.messages[0].title, "");
        EXPECT_EQ(dialogs.messages[0].line1, NoMailProgramText);
        EXPECT_TRUE(form.isVisible()) << "the dialog stays open";
    }
}

TEST_F(TcsToolsSendMailTest, ALauncherKilledBySignalGivesTheNotice)
{
    RecordingProgram composer(home.file("bin"), QStringLiteral("xdg-email"), {-9, {}});
    ASSERT_TRUE(composer.Ready());
    TcsToolsSendMail form(Body);
    bool handedOver = true;
    ASSERT_TRUE(clickAndWait(form, form.btnSend, handedOver));
    EXPECT_FALSE(handedOver);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].line1, NoMailProgramText);
}

TEST_F(TcsToolsSendMailTest, NoMailProgramGivesTheNotice)
{
    // A PATH without the programs.
    const QByteArray path = qgetenv("PATH");
    // PATH is pointed at the temporary home, which holds neither launcher, so both starts fail.
    qputenv("PATH", home.path().toUtf8());
    TcsToolsSendMail form(Body);
    form.show();
    bool sent = true;
    bool opened = true;
    // Both results are stored and PATH is put back before any ASSERT, so an early return cannot
    // leave PATH changed for later tests.
    const bool composerEnded = clickAndWait(form, form.btnSend, sent);
    const bool openerEnded = clickAndWait(form, form.btnShell, opened);
    qputenv("PATH", path);
    ASSERT_TRUE(composerEnded);
    ASSERT_TRUE(openerEnded);
    EXPECT_FALSE(sent);
    EXPECT_FALSE(opened);
    // One notice for each button.
    ASSERT_EQ(dialogs.messages.size(), 2);
    for (const FakeDialogService::Message& message : dialogs.messages) {
        EXPECT_FALSE(message.question);
        EXPECT_EQ(message.title, "");
        EXPECT_EQ(message.line1, NoMailProgramText);
    }
}

// Closing the dialog while the launcher still runs must not end it (nor a mail program that it
// waits for).
TEST_F(TcsToolsSendMailTest, ClosingTheDialogLeavesAStartedLauncherRunning)
{
    const QString goAhead = home.file("go-ahead");
    RecordingProgram composer(home.file("bin"), QStringLiteral("xdg-email"), {0, goAhead});
    ASSERT_TRUE(composer.Ready());
    {
        // The form is destroyed when this block ends, right after the click, while the launcher is
        // still running.
        auto form = std::make_unique<TcsToolsSendMail>(Body);
        form->show();
        QTest::mouseClick(form->btnSend, Qt::LeftButton);
    }
    // Creating the file lets the waiting launcher go on.
    QFile go(goAhead);
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    const std::optional<QStringList> composed = composer.WaitForRecord();
    // A record means the launcher outlived the dialog.
    ASSERT_TRUE(composed.has_value()) << "the launcher was ended with the dialog";
    EXPECT_EQ(composed->mid(1).first(), "--body");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}
