// Send by mail: the exact arguments that reach a recording xdg-email and xdg-open on PATH, a body
// with "&", "#", "?" and a line break, and the notice when no mail program can be started.
#include "tools/mail/TcsToolsSendMail.h"

#include "support/FakeDialogService.h"
#include "support/RecordingProgram.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/TvaButton.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString Body = QStringLiteral("Look: http://example.com/a?b=1&c=2#top\nSecond line");

class TcsToolsSendMailTest : public ::testing::Test
{
protected:
    TcsToolsSendMailTest() { TestApplication(); }

    TempHome home;
    FakeDialogService dialogs;
};

} // namespace

TEST(MailLaunch, ArgumentLists)
{
    const MailCommand composer = ComposerCommand(Body);
    EXPECT_EQ(composer.program, "xdg-email");
    EXPECT_EQ(composer.arguments, QStringList({"--body", Body}));

    const MailCommand mailto = MailtoCommand(Body);
    EXPECT_EQ(mailto.program, "xdg-open");
    EXPECT_EQ(
        mailto.arguments,
        QStringList(
            {"mailto:?body=Look%3A%20http%3A%2F%2Fexample.com%2Fa%3Fb%3D1%26c%3D2%23top%0ASecond%20line"}));
    EXPECT_EQ(MailtoAddress(QString()), "mailto:?body=");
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
    QTest::mouseClick(form.btnSend, Qt::LeftButton);
    const std::optional<QStringList> composed = composer.WaitForRecord();
    ASSERT_TRUE(composed.has_value());
    EXPECT_EQ(composed->mid(1),
              QStringList({"--body", "Look: http://example.com/a?b=1&c=2#top", "Second line"}))
        << "the record keeps one line per argument, so the body's line break splits it";

    QTest::mouseClick(form.btnShell, Qt::LeftButton);
    const std::optional<QStringList> opened = opener.WaitForRecord();
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->mid(1), MailtoCommand(Body).arguments);
    EXPECT_TRUE(form.isVisible()) << "the dialog stays open";
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(TcsToolsSendMailTest, NoMailProgramGivesTheNotice)
{
    // A PATH without the programs.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", home.path().toUtf8());
    TcsToolsSendMail form(Body);
    form.show();
    QTest::mouseClick(form.btnSend, Qt::LeftButton);
    QTest::mouseClick(form.btnShell, Qt::LeftButton);
    qputenv("PATH", path);
    ASSERT_EQ(dialogs.messages.size(), 2);
    for (const FakeDialogService::Message& message : dialogs.messages) {
        EXPECT_FALSE(message.question);
        EXPECT_EQ(message.title, "");
        EXPECT_EQ(message.line1, NoMailProgramText);
    }
}
