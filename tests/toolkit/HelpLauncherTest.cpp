/*
 * Tests ShowHelpTopic against help pages written into a temporary home folder. An existing topic
 * opens in the THelpViewer, and its folder is stored in the user registry under the page's file
 * name. A missing topic shows one notice and writes no registry key. The last test checks that the
 * shipped pages exist for the topics listed.
 */
#include "toolkit/HelpLauncher.h"

#include "platform/UserRegistry.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QDir>
#include <QFile>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Creates the folder if needed and writes name.html with the given title, a paragraph "Text of
// <title>", and a relative link. An open failure ends only this helper.
void writePage(const QString& folder, const QString& name, const QString& title)
{
    QDir().mkpath(folder);
    QFile file(folder + "/" + name + ".html");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString("<html><head><title>%1</title></head><body><p>Text of %1</p>"
                       "<a href=\"other.html\">other</a></body></html>")
                   .arg(title)
                   .toUtf8());
}

} // namespace

TEST(HelpLauncher, ShowsAnExistingTopicAndRegistersItsFolder)
{
    TestApplication();
    TempHome home;
    FakeDialogService dialogs;
    const QString folder = home.file("help");
    writePage(folder, "quick-start", "Quick start");
    SetHelpFolder(folder);

    ShowHelpTopic("quick-start");
    ASSERT_NE(THelpViewer::Current(), nullptr);
    EXPECT_TRUE(THelpViewer::Current()->isVisible());
    EXPECT_EQ(THelpViewer::Current()->CurrentPage(), folder + "/quick-start.html");
    EXPECT_TRUE(THelpViewer::Current()->Browser()->toPlainText().contains("Text of Quick start"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // The value is named after the page file, "quick-start.html", and holds the folder it was
    // found in.
    EXPECT_EQ(UserRegistry().ReadString("Software\\Microsoft\\Windows\\HTML Help", "quick-start.html", ""),
              folder);
    THelpViewer::Current()->close();
}

TEST(HelpLauncher, MissingTopicGivesTheNoticeAndWritesNothing)
{
    TestApplication();
    TempHome home;
    FakeDialogService dialogs;
    SetHelpFolder(home.file("help"));
    const struct
    {
        QString topic;
        QString page;
    } cases[] = {{"admin-tab", "admin-tab.html"}, {"../secret", "secret.html"}, {"<b>x", "&lt;b&gt;x.html"}};
    for (const auto& c : cases) {
        dialogs.messages.clear();
        ShowHelpTopic(c.topic);
        ASSERT_EQ(dialogs.messages.size(), 1);
        const auto& message = dialogs.messages.first();
        EXPECT_FALSE(message.question);
        EXPECT_EQ(message.title, "");
        EXPECT_EQ(message.line1, "The Help File is not available.");
        // The second line names the page, then a CR LF and a <br>, then the topic escaped for
        // HTML.
        EXPECT_EQ(message.line2,
                  "Help File: \"" + c.page + "\" \r\n<br>Topic ID: \"" + c.topic.toHtmlEscaped() + "\"");
    }
    // The HTML Help key must not exist after any of the missing topics.
    EXPECT_FALSE(UserRegistry().KeyExists("Software\\Microsoft\\Windows\\HTML Help"));
}

TEST(HelpLauncher, ShippedPagesCoverTheTopicsTheProgramOpens)
{
    // The macro and the literal join into one path under the source tree.
    const QString folder = QStringLiteral(QUILLABY_SOURCE_DIR "/resources/help");
    for (const char* topic :
         {"quick-start", "quillaby-overview", "admin-tab", "admin-tab-backup", "admin-tab-export",
          "admin-tab-generate", "admin-tab-import", "admin-tab-options", "admin-tab-properties",
          "admin-tab-restore", "plInsertDateTimeH"})
        EXPECT_TRUE(QFile::exists(folder + "/" + topic + ".html")) << topic;
}
