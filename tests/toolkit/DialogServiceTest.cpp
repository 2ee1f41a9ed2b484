/*
 * Tests the message functions against a FakeDialogService, which records each shown message and
 * answers questions from its answers list. The tests cover routing, HTML escaping, and the rule
 * that a message with no visible text is written to the log instead of being shown.
 */
#include "toolkit/DialogService.h"

#include "support/FakeDialogService.h"

#include <gtest/gtest.h>

TEST(DialogService, RoutesEveryMessageThroughTheInstalledService)
{
    testsupport::FakeDialogService dialogs;
    // Questions use the answers in order: the first AskYesNo gets 1 and the second gets 2. The
    // third finds none left and gets 2.
    dialogs.answers = {1, 2};
    EXPECT_TRUE(ShowInfo("", "one", "two"));
    // ShowInfoRec takes the title from entry 0 and the lines from entries 3 and 6. Entry 1 is set
    // only to show that it is ignored.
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
    // Entry 2 is the first AskYesNo; entries 0 and 1 are the two information messages.
    EXPECT_TRUE(dialogs.messages[2].question);
}

TEST(DialogService, EntryDataIsEscapedForTheHtmlLines)
{
    EXPECT_EQ(HtmlText("<img src=x onerror=alert(1)> & \"q\""),
              "&lt;img src=x onerror=alert(1)&gt; &amp; &quot;q&quot;");
    EXPECT_EQ(HtmlText("plain"), "plain");
}

TEST(DialogService, AMessageWithoutTextReachesNoServiceAndAQuestionWithoutTextIsNo)
{
    testsupport::FakeDialogService dialogs;
    dialogs.answers = {1, 1, 1};
    QStringList warnings;
    // The lambda captures nothing so that it converts to a QtMessageHandler function pointer. It
    // reaches the list through this static pointer instead.
    static QStringList* seen = nullptr;
    seen = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { seen->append(text); });
    const struct
    {
        const char* line1;
        const char* line2;
    } empty[] = {{"", ""}, {"  ", "\n"}, {"<b></b>", "<br>"}, {"&nbsp;", ""}};
    for (const auto& lines : empty) {
        EXPECT_FALSE(ShowInfo("Ping", lines.line1, lines.line2)) << lines.line1;
        EXPECT_EQ(AskYesNo("Remove", lines.line1, lines.line2), 2) << lines.line1;
        EXPECT_FALSE(ShowNotice({"Ping", lines.line1, lines.line2})) << lines.line1;
    }
    // The previous handler is restored before the checks, so failure output is logged normally.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "shown: " << dialogs.messages.size();
    // 4 empty pairs times 3 calls gives 12 warnings, one for each call.
    ASSERT_EQ(warnings.size(), 12) << "every message without text is written to the error output";
    EXPECT_TRUE(warnings[0].contains("Ping")) << warnings[0].toStdString();

    // Either line with text is shown.
    EXPECT_TRUE(ShowInfo("", "", "<b>x</b>"));
    // None of the answers were used above, so this question gets the first one, 1.
    EXPECT_EQ(AskYesNo("", "Go?", ""), 1);
    EXPECT_EQ(dialogs.messages.size(), 2);
}
