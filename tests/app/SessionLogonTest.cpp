// The session's log-on against pages served on 127.0.0.1, in a real headless Chromium, without
// any window: the form is filled and sent, the visit recorded, and what the user is to be told
// comes as a notice.
#include "SessionRecorder.h"
#include "app/Session.h"
#include "logon/LogonFieldList.h"
#include "platform/browser/BrowserPage.h"
#include "store/caBlock.h"
#include "support/LocalBrowserFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Each test gets a fresh Session with a newly created data file and a recorder wired to it. The
// base fixture supplies serve, url, waitFor and server for the pages on the local host.
class SessionLogonTest : public LocalBrowserFixture
{
protected:
    // view is built from session, and session is declared first, so the session already exists
    // when the recorder connects to its signals.
    SessionLogonTest() : view(session)
    {
        // s_files is shared by every test in the process, so each test gets a file of its own,
        // data-1, data-2 and so on, all under the password "pw".
        session.CreateFile(s_home->file(QStringLiteral("data-%1.qvkx").arg(++s_files)), QStringLiteral("pw"));
    }
    ~SessionLogonTest() override
    {
        // A log-on can leave its browser page open, so it is closed here rather than outliving the
        // test. When no log-on ran, LastPage gives null and nothing is closed.
        if (session.Logon().LastPage())
            session.Logon().LastPage()->Close();
    }

    int addEntry(const QString& website, const LogonFieldList& fields)
    {
        caBlock entry;
        InitBlock(entry);
        entry.name = QStringLiteral("Site");
        entry.website = website;
        // The fields are stored in the entry's pass as the text ToText makes of them, and the
        // log-on fills them into the form from there.
        entry.pass = fields.ToText();
        // Returns the id AppendEntry gives, and the tests take a positive id as success.
        return session.AppendEntry(entry);
    }

    static inline int s_files = 0;
    Session session;
    SessionRecorder view;
};

} // namespace

TEST_F(SessionLogonTest, FillsAndSendsTheFormAndRecordsTheVisit)
{
    serve("/login", R"(<html><body><form action="/submit" method="post">
<input name="user"><input type="password" name="pw"><input type="submit" name="go" value="Sign in">
</form></body></html>)");
    serve("/submit", "<html>ok</html>");
    LogonFieldList fields;
    fields.Append("user", "ann");
    fields.Append("pw", "s3cret");
    const int id = addEntry(url("/login"), fields);
    ASSERT_GT(id, 0);

    EXPECT_EQ(session.LogonEntry(id, true), LogonOutcome::WebDone);
    const auto* post = waitFor("POST", "/submit");
    ASSERT_NE(post, nullptr);
    // A posted form encodes blanks as '+', which QUrlQuery does not turn back into spaces, so they
    // are replaced before the body is parsed.
    QString body = QString::fromUtf8(post->body);
    body.replace('+', ' ');
    const QUrlQuery sent(body);
    EXPECT_EQ(sent.queryItemValue("user", QUrl::FullyDecoded), "ann");
    EXPECT_EQ(sent.queryItemValue("pw", QUrl::FullyDecoded), "s3cret");
    EXPECT_TRUE(view.notices.isEmpty());

    caBlock entry;
    // The entry is read back through the session, so the count checked below is the stored one: it
    // goes from 0 to 1 after one log-on.
    ASSERT_TRUE(session.ReadEntry(id, entry));
    EXPECT_EQ(entry.Count, 1) << "the visit was recorded";
}

TEST_F(SessionLogonTest, WhatTheUserIsToBeToldComesAsANoticeBeforeTheWindowHides)
{
    // This form has no action and no submit input, so there is nothing to send it with; the
    // expected notice says so.
    serve("/login",
          R"(<html><body><form><input name="user"><input name="pw" type="password"></form></body></html>)");
    LogonFieldList fields;
    fields.Append("user", "ann");
    fields.Append("pw", "s3cret");
    const int id = addEntry(url("/login"), fields);
    session.Settings().MinimizeAfterLogon = true;
    QStringList order;
    // Both handlers append to the same list, so the test sees the order of the notice and the hide
    // request, not just that both happened.
    QObject::connect(&session, &Session::NoticeRaised, [&order](const Notice& n) { order << n.line1; });
    QObject::connect(&session, &Session::HideToTrayRequested,
                     [&order] { order << QStringLiteral("hidden"); });

    EXPECT_EQ(session.LogonEntry(id, true), LogonOutcome::WebDone);
    EXPECT_EQ(order, (QStringList{"The log-on form was filled but not sent.", "hidden"}));
    // The second line of the notice must not echo the password from the entry.
    EXPECT_FALSE(view.notices[0].line2.contains("s3cret"));
}

// The form goes by GET: the window refuses the request that would carry the password in its
// address, whenever the browser makes it, and the user hears of it from the session.
TEST_F(SessionLogonTest, AFormTheWindowRefusesToSendComesAsANotice)
{
    serve("/login", R"(<html><body><form action="/submit" method="get">
<input name="user"><input type="password" name="pw"><input type="submit" value="Sign in">
</form></body></html>)");
    serve("/submit", "<html>ok</html>");
    LogonFieldList fields;
    fields.Append("user", "ann");
    fields.Append("pw", "s3cret");
    const int id = addEntry(url("/login"), fields);

    EXPECT_EQ(session.LogonEntry(id, true), LogonOutcome::WebDone);
    BrowserPage* page = session.Logon().LastPage();
    ASSERT_NE(page, nullptr);
    // Until the refusal, or the request it should have stopped, shows itself.
    const auto sent = [this] {
        for (const auto& request : server.requests()) {
            if (request.target.startsWith("/submit"))
                return true;
        }
        return false;
    };
    QDeadlineTimer limit(20000); // matters only when the test fails
    // Qt events are pumped in 20 ms slices so the page keeps working after LogonEntry returned.
    // The loop ends on the first refusal, on any request to /submit, or once the 20 s limit runs
    // out.
    while (page->RefusedAddresses() == 0 && !sent() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(page->RefusedAddresses(), 1);
    ASSERT_EQ(view.notices.size(), 1);
    EXPECT_EQ(view.notices[0].line1, "The log-on form was filled but not sent.");
    EXPECT_FALSE(view.notices[0].line2.contains("s3cret"));
    // Every request the server saw is checked, so the password leaked in no address at all.
    for (const auto& request : server.requests())
        EXPECT_FALSE(request.target.contains("s3cret")) << request.target.toStdString();
}

TEST_F(SessionLogonTest, AnEntryThatIsGoneIsNoLogOn)
{
    // The fresh file holds no entry with id 4711, so LogonEntry gives NoEntry without raising a
    // notice or hiding the window.
    EXPECT_EQ(session.LogonEntry(4711, true), LogonOutcome::NoEntry);
    EXPECT_TRUE(view.notices.isEmpty());
    EXPECT_EQ(view.hidden, 0);
}
