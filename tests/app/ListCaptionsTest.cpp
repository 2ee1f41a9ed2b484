// The captions of the entry list and the keyword list, which the session gives the window.
#include "app/Session.h"
#include "store/caBlock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST(ListCaptionsTest, FilterCaptions)
{
    // "All Sites", blank and empty filters all count as no filter; the count is ignored then.
    EXPECT_EQ(Session::ShowFilterCaption("All Sites", 4), "No Filter is in effect ");
    EXPECT_EQ(Session::ShowFilterCaption("  ", 4), "No Filter is in effect ");
    EXPECT_EQ(Session::ShowFilterCaption("", 4), "No Filter is in effect ");
    // "all sites" in lower case is a real filter, so the comparison with "All Sites" is
    // case-sensitive.
    EXPECT_EQ(Session::ShowFilterCaption("all sites", 0),
              "Shortcuts Filtered by Keyword: all sites (0 items) ");
}

TEST(ListCaptionsTest, CaptionsFollowTheReadsOfTheLists)
{
    TempHome home;
    Session session;
    session.CreateFile(home.file("data.qvkx"), QStringLiteral("pw"));
    // The five keywords are " Mail ", "x", "Mailbox", "work" and "MAIL".
    for (const auto& [name, keywords] : {std::pair{"a", " Mail ,x"}, {"b", "Mailbox"}, {"c", "work,MAIL"}}) {
        caBlock entry;
        InitBlock(entry);
        entry.name = QString::fromLatin1(name);
        entry.keywords = QString::fromLatin1(keywords);
        ASSERT_GT(session.AppendEntry(entry), 0);
    }
    // The captions are only set once the lists are loaded.
    session.LoadLists();
    EXPECT_EQ(session.FilterCaption(), "No Filter is in effect ");
    EXPECT_EQ(session.KeywordsCaption(), "Keywords (5)");

    session.SetKeywordFilter(QStringLiteral("mail"));
    session.Search(QString());
    // "mail" matches a and c but not Mailbox: a whole keyword, with letter case and surrounding
    // spaces ignored.
    EXPECT_EQ(session.FilterCaption(), "Shortcuts Filtered by Keyword: mail (2 items) ");
}
