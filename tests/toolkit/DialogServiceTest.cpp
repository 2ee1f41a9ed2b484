#include "toolkit/DialogService.h"

#include "support/FakeDialogService.h"

#include <gtest/gtest.h>

TEST(DialogService, RoutesEveryMessageThroughTheInstalledService)
{
    testsupport::FakeDialogService dialogs;
    dialogs.answers = {1, 2};
    EXPECT_TRUE(ShowInfo("", "one", "two"));
    QStringList texts(18);
    texts[0] = "T";
    texts[3] = "line a";
    texts[6] = "line b";
    texts[1] = "never read";
    EXPECT_TRUE(ShowInfoRec(texts));
    EXPECT_EQ(AskYesNo("", "Delete?", "Remove"), 1);
    EXPECT_EQ(AskYesNo("", "Delete?", ""), 2);
    EXPECT_EQ(AskYesNo("", "Again?", ""), 2) << "no answer left counts as No";
    ASSERT_EQ(dialogs.messages.size(), 5);
    EXPECT_EQ(dialogs.messages[1].title, "T");
    EXPECT_EQ(dialogs.messages[1].line1, "line a");
    EXPECT_EQ(dialogs.messages[1].line2, "line b");
    EXPECT_TRUE(dialogs.messages[2].question);
}

TEST(DialogService, EntryDataIsEscapedForTheHtmlLines)
{
    EXPECT_EQ(HtmlText("<img src=x onerror=alert(1)> & \"q\""),
              "&lt;img src=x onerror=alert(1)&gt; &amp; &quot;q&quot;");
    EXPECT_EQ(HtmlText("plain"), "plain");
}
