// The log-on road end to end: real headless Chromium against log-on pages served on 127.0.0.1.
#include "logon/LogonRoad.h"

#include "logon/BrowserAccess.h"
#include "logon/LogonFieldList.h"
#include "platform/browser/BrowserPage.h"
#include "store/EntryStore.h"
#include "store/Settings.h"
#include "support/LocalBrowserFixture.h"
#include "support/NoticeLog.h"
#include "support/QtPrinters.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A name of a second site: the browser takes it to 127.0.0.1 like the first, and still looks up
// no other name.
const QString kOtherSite = QStringLiteral("other-site.test");

// Runs a real browser against a local server. Each test gets its own data file, store, settings
// and road, and the road's last page is closed afterward.
class LogonRoadTest : public LocalBrowserFixture
{
protected:
    // Runs once before the suite. After the base setup it adds kOtherSite to the launch options'
    // local host names, so redirects to that name reach the local server yet count as another
    // site.
    static void SetUpTestSuite()
    {
        LocalBrowserFixture::SetUpTestSuite();
        BrowserLaunchOptions options = launchOptions();
        options.localHostNames = {kOtherSite};
        BrowserAccess::Instance().SetLaunchOptions(options);
    }

    // road is declared after store and settings, so both exist when it is built from them;
    // reordering the members would hand it unbuilt objects.
    LogonRoadTest() : road(store, settings)
    {
        // Each test writes to a new file (data-1.qvkx, data-2.qvkx and so on), so no two tests
        // share a data file.
        store.SetDataFile(s_home->file(QString("data-%1.qvkx").arg(++s_files)));
    }
    ~LogonRoadTest() override
    {
        // Closes the page the road last opened, if any, so it does not stay open into the next
        // test.
        if (road.LastPage())
            road.LastPage()->Close();
    }

    // Writes a new entry and returns the id the store assigned during the write. A non-empty
    // websiteF also marks the entry Specific, and the road then visits that page before website.
    int addEntry(const QString& website, const QString& pass, const QString& websiteF = {})
    {
        caBlock block;
        InitBlock(block);
        block.New = true;
        block.name = "Site";
        block.website = website;
        block.websiteF = websiteF;
        block.Specific = !websiteF.isEmpty();
        block.pass = pass;
        EXPECT_TRUE(store.ReadWriteXMLBlock(block));
        return block.id;
    }

    static QUrlQuery body(const LocalHttpServer::Request& request)
    {
        QString text = QString::fromUtf8(request.body);
        text.replace('+', ' ');
        return QUrlQuery(text);
    }

    // The value of a field of the first form of the road's page, as the page has it now.
    QString fieldValue(const QString& name)
    {
        EXPECT_NE(road.LastPage(), nullptr);
        // A missing page has already failed the check above; the marker text then makes the
        // caller's comparison fail as well, without touching a null page.
        if (!road.LastPage())
            return QStringLiteral("(no page)");
        const std::optional<BrowserElement> element = field(road.LastPage(), name);
        EXPECT_TRUE(element) << name.toStdString();
        return element ? element->value : QString();
    }

    static int s_files;
    NoticeLog dialogs;
    EntryStore store;
    MainSettings settings;
    LogonRoad road;
};

int LogonRoadTest::s_files = 0;

// Two submit buttons with Cancel first, so a road that pressed the first button instead of the
// stored caption would send cancel.
const QByteArray kPlainForm = R"(<html><body><form action="/submit" method="post">
<input name="user"><input type="password" name="pw">
<input type="submit" name="cancel" value="Cancel"><input type="submit" name="go" value="Sign in">
</form></body></html>)";

// The plain form, which notes in its field "sent" how it was sent, as the sending starts: through
// its submit event (a button, Enter, requestSubmit) or through submit(). A form that was not sent
// when the road came back is so seen at once, without waiting for a request that must not come.
const QByteArray kWatchedForm = R"(<html><body><form action="/submit" method="post">
<input name="user"><input type="password" name="pw"><input type="hidden" name="sent" value="">
<input type="submit" name="cancel" value="Cancel"><input type="submit" name="go" value="Sign in">
</form><script>
const form = document.forms[0];
form.addEventListener('submit', () => { form.elements.sent.value += 'event;'; }, true);
const plainSubmit = HTMLFormElement.prototype.submit;
HTMLFormElement.prototype.submit = function () { this.elements.sent.value += 'submit();'; plainSubmit.call(this); };
</script></body></html>)";

// Builds the stored text through LogonFieldList, so names and values holding '=' or '|' are
// escaped the way stored lists are.
QString fieldList(std::initializer_list<std::pair<QString, QString>> fields)
{
    LogonFieldList list;
    for (const auto& [name, value] : fields)
        list.Append(name, value);
    return list.ToText();
}

} // namespace

TEST_F(LogonRoadTest, FillsAndSendsThePlainFormByTheStoredCaption)
{
    serve("/login", kPlainForm);
    serve("/submit", "<html>ok</html>");
    // The password holds '=', '|', quotes, a closing script tag and a non-ASCII letter, and must
    // arrive in the post unchanged.
    const int id = addEntry(server.url("/login").toString(),
                            fieldList({{"user", "ann"},
                                       {"pw", "p=|\"x'</script>\u00e9"},
                                       {"SUBMIT_FOR_NEXT_LOGON_FROM_QUILLABY", "Sign in"}}));
    ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone)
        << dialogs.messages.value(0).line2.toStdString();
    const auto* post = waitFor("POST", "/submit");
    ASSERT_NE(post, nullptr);
    const QUrlQuery fields = body(*post);
    EXPECT_EQ(fields.queryItemValue("user", QUrl::FullyDecoded), "ann");
    EXPECT_EQ(fields.queryItemValue("pw", QUrl::FullyDecoded), "p=|\"x'</script>\u00e9");
    EXPECT_EQ(fields.queryItemValue("go", QUrl::FullyDecoded), "Sign in");
    // Only the button named by the stored caption is pressed, so cancel is absent from the body.
    EXPECT_FALSE(fields.hasQueryItem("cancel"));

    // Reading the entry back shows that a log-on through the browser raised its Count to 1.
    caBlock entry;
    entry.Read = 1;
    entry.NodeIndex = id;
    ASSERT_TRUE(store.ReadWriteXMLBlock(entry));
    EXPECT_EQ(entry.Count, 1) << "the visit was recorded";
}

TEST_F(LogonRoadTest, WithoutSubmitTheFormIsFilledButNotSent)
{
    serve("/login", kWatchedForm);
    const int id = addEntry(server.url("/login").toString(), fieldList({{"user", "bob"}, {"pw", "pw1"}}));
    ASSERT_EQ(dialogs.take(road.Logon(id, false)), LogonOutcome::WebDone);
    EXPECT_EQ(fieldValue("user"), "bob");
    EXPECT_EQ(fieldValue("pw"), "pw1");
    // The page adds to "sent" on a submit event or a call to submit(), so an empty value shows at
    // once that neither happened.
    EXPECT_EQ(fieldValue("sent"), "") << "the form was sent";
}

TEST_F(LogonRoadTest, ScriptPagesSeeTheValuesAsTyped)
{
    // The page keeps its own copy of the fields from input events and sends that copy.
    serve("/login", R"(<html><body><form id="f"><input name="user"><input name="pw" type="password">
<button type="submit" name="b">Log in</button></form><script>
const state = {};
for (const el of document.querySelectorAll('input')) el.addEventListener('input', e => state[e.target.name] = e.target.value);
document.getElementById('f').addEventListener('submit', e => { e.preventDefault();
  fetch('/done', { method: 'POST', body: new URLSearchParams({ u: state.user || '', p: state.pw || '' }) }); });
</script></body></html>)");
    serve("/done", "<html>done</html>");
    const int id =
        addEntry(server.url("/login").toString(), fieldList({{"user", "carol"}, {"pw", "s&cret"}}));
    ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
    // Sent in the body: an address carrying the password would be refused.
    const auto* done = waitFor("POST", "/done");
    ASSERT_NE(done, nullptr);
    const QUrlQuery query = body(*done);
    EXPECT_EQ(query.queryItemValue("u", QUrl::FullyDecoded), "carol");
    EXPECT_EQ(query.queryItemValue("p", QUrl::FullyDecoded), "s&cret");
}

TEST_F(LogonRoadTest, ImageButtonIsChosenByItsSource)
{
    serve("/login", R"(<html><body><form action="/submit" method="post"><input name="user">
<input type="image" name="pic" src="/img.png" tabindex="3"></form></body></html>)");
    serve("/submit", "<html>ok</html>");
    // The image's absolute address, as stored in the submit item, picks the button; the stored tab
    // index 3 agrees with the page.
    const QString source = server.url("/img.png").toString();
    const int id =
        addEntry(server.url("/login").toString(), fieldList({{"user", "dave"},
                                                             {"SUBMIT_FOR_NEXT_LOGON_FROM_QUILLABY", source},
                                                             {"IMAGE_TABINDEX", "3"}}));
    ASSERT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::WebDone);
    const auto* post = waitFor("POST", "/submit");
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(body(*post).queryItemValue("user"), "dave");
    // A browser sends an image button as its name with .x and .y click coordinates, so pic.x shows
    // that the image was the button used.
    EXPECT_TRUE(body(*post).hasQueryItem("pic.x")) << post->body.toStdString();
}

TEST_F(LogonRoadTest, TheOriginalSitePageIsVisitedFirst)
{
    serve("/main", "<html>main page</html>");
    serve("/login", kPlainForm);
    const int id = addEntry(server.url("/login").toString(), fieldList({{"user", "eve"}}),
                            server.url("/main").toString());
    ASSERT_EQ(dialogs.take(road.Logon(id, false)), LogonOutcome::WebDone);
    QStringList paths;
    // Gathers the path of every request in the order the server received them.
    for (const auto& request : server.requests())
        paths << QUrl(QString::fromUtf8(request.target)).path();
    ASSERT_GE(paths.size(), 2);
    // The entry's main page must be requested before its log-on page.
    EXPECT_LT(paths.indexOf("/main"), paths.indexOf("/login"));
}

TEST_F(LogonRoadTest, APageOnAnotherSiteGetsNothing)
{
    LocalHttpServer::Response moved;
    moved.status = 302;
    // The start page redirects to the same server under kOtherSite's name, which the suite's
    // launch options send to the local server.
    moved.headers = {{"Location", QString("http://%1:%2/login").arg(kOtherSite).arg(server.port()).toUtf8()}};
    server.setResponse("/start", moved);
    serve("/login", kWatchedForm);
    serve("/submit", "<html>ok</html>");
    const int id =
        addEntry(server.url("/start").toString(), fieldList({{"user", "mallory"}, {"pw", "secret"}}));
    // The road stops with OtherSite, and its last message names that host.
    EXPECT_EQ(dialogs.take(road.Logon(id, true)), LogonOutcome::OtherSite);
    ASSERT_FALSE(dialogs.messages.isEmpty());
    EXPECT_TRUE(dialogs.messages.last().line1.contains(kOtherSite))
        << dialogs.messages.last().line1.toStdString();
    EXPECT_EQ(QUrl(road.LastPage()->Location()).host(), kOtherSite) << "the other site's page was shown";
    // The other site's form must stay empty and unsent.
    EXPECT_EQ(fieldValue("user"), "");
    EXPECT_EQ(fieldValue("pw"), "");
    EXPECT_EQ(fieldValue("sent"), "") << "the form was sent";
}

TEST_F(LogonRoadTest, OtherEntriesGoToTheDesktopAndRecordNoVisit)
{
    ShellRequest started;
    // The shell launch is replaced by a lambda that only records the request, so nothing is
    // started.
    road.Shell = ShellLaunch([&](const ShellRequest& request, const ShellFailure&) { started = request; });
    // A website that is a local file path goes to the shell, not to the browser.
    const int id = addEntry("/usr/bin/true", QString());
    EXPECT_EQ(dialogs.take(road.Logon(id, false)), LogonOutcome::ShellDone);
    EXPECT_EQ(started.file, "/usr/bin/true");
    caBlock entry;
    entry.Read = 1;
    entry.NodeIndex = id;
    ASSERT_TRUE(store.ReadWriteXMLBlock(entry));
    // A start through the shell leaves the visit count at 0.
    EXPECT_EQ(entry.Count, 0);
}

TEST_F(LogonRoadTest, ASiteThatCannotBeReachedIsToldInWords)
{
    // closedPort gives a port on which nothing listens, so the connection is refused.
    const int id = addEntry(QString("http://127.0.0.1:%1/login").arg(LocalHttpServer::closedPort()),
                            fieldList({{"user", "ann"}}));
    EXPECT_EQ(dialogs.take(road.Logon(id, false)), LogonOutcome::NavigationFailed);
    ASSERT_EQ(dialogs.messages.size(), 1);
    // The user is told the reason in words, in one message.
    EXPECT_EQ(dialogs.messages.last().line1, "The site could not be reached: the connection was refused");
}
