// Capturing a log-on end to end: real headless Chromium against pages served on 127.0.0.1, the
// user's typing and sending done through the page, the new entry read back from the data file.
#include "logon/LogonCapture.h"

#include "logon/BrowserAccess.h"
#include "logon/LogonFieldList.h"
#include "platform/browser/BrowserHistory.h"
#include "platform/browser/BrowserPage.h"
#include "store/EntryStore.h"
#include "support/LocalBrowserFixture.h"
#include "support/LocalHttpServer.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

using BrowserFixture = LocalBrowserFixture;

// Fixture for the capture tests: each test gets its own data file in the shared temporary home, a
// fixed "today", and a capture whose save hook records what it saved.
class LogonCaptureTest : public BrowserFixture
{
protected:
    // capture is handed store here, and store is declared before capture, so the store is fully
    // built before the capture sees it.
    LogonCaptureTest() : capture(store)
    {
        // The pre-increment gives every fixture instance a new file name (capture-1, capture-2,
        // …), so entries written by one test never appear in another test's counts.
        store.SetDataFile(s_home->file(QString("capture-%1.qvkx").arg(++s_files)));
        // With the day pinned, dtCreated and dtLastV on new entries come out as midnight of
        // 2024-05-06, which the first test compares exactly.
        store.SetToday([] { return QDate(2024, 5, 6); });
        // The capture runs this hook when it takes a sent form as a log-on. captures lets tests
        // assert it fired exactly once or not at all, and saved keeps SavePass's result so the new
        // entry can be read back by id.
        capture.SaveValues = [this] {
            ++captures;
            saved = capture.SavePass(input);
        };
    }
    // Closes the wizard window, if one was opened, so the browser page does not outlive the test.
    ~LogonCaptureTest() override
    {
        if (capture.WizardBrowser)
            capture.WizardBrowser->Close();
    }

    // Writes a new block marked New with only a name and website, and returns the id the store
    // filled into the block. EXPECT rather than ASSERT is used because ASSERT cannot return from a
    // function that returns a value.
    int addEntry(const QString& name, const QString& website)
    {
        caBlock block;
        InitBlock(block);
        block.New = true;
        block.name = name;
        block.website = website;
        EXPECT_TRUE(store.ReadWriteXMLBlock(block));
        return block.id;
    }

    // Reads one entry by node index. It returns nullopt when the store cannot read it, which the
    // overwrite test uses to show that an entry is gone.
    std::optional<caBlock> entry(int id)
    {
        caBlock block;
        block.Read = 1;
        block.NodeIndex = id;
        if (!store.ReadWriteXMLBlock(block))
            return std::nullopt;
        return block;
    }

    // Builds the expected stored text with LogonFieldList itself, so the comparisons follow its
    // real separator and escaping format rather than a hand-written string.
    static QString fieldList(std::initializer_list<std::pair<QString, QString>> fields)
    {
        LogonFieldList list;
        for (const auto& [name, value] : fields)
            list.Append(name, value);
        return list.ToText();
    }

    // Counts fixtures across the whole run and names the data files.
    static int s_files;
    EntryStore store;
    LogonCapture capture;
    CaptureInput input;
    // The most recent SavePass result, whether it came from the hook or from a direct call in a
    // test.
    std::optional<caBlock> saved;
    int captures = 0;
};

int LogonCaptureTest::s_files = 0;

// Holds one of each field kind (text, password, hidden, check box, text area, named submit) so the
// first test can show which kinds reach the entry.
const QByteArray kLogonPage = R"(<html><head><title>Example Log-on</title></head><body>
<form action="/session" method="post">
<input name="user"><input type="password" name="pw"><input type="hidden" name="token" value="t0k3n">
<input type="checkbox" name="remember"><textarea name="note">x</textarea>
<input type="submit" name="go" value="Sign in">
</form></body></html>)";

} // namespace

// The input's keywords, comment and multi-page flag must come back unchanged on the entry that the
// sent form creates.
TEST_F(LogonCaptureTest, SendingTheLogOnFormMakesTheEntryFromThePage)
{
    serve("/login", kLogonPage);
    serve("/session", "<html><title>Welcome</title>in</html>");
    input.keywords = "Banking, Mail";
    input.comment = QString::fromUtf8("Caf\u00e9 account");
    input.multiPage = true;
    // OpenSite loads the address into the wizard window and starts watching it. On failure the
    // assertion message shows ErrorString.
    ASSERT_TRUE(capture.OpenSite(url("/login"))) << capture.ErrorString().toStdString();
    BrowserPage* page = capture.WizardBrowser;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(capture.FirstURL, url("/login"));

    // Typed and sent before the page was looked at again: what was sent fills in what the last
    // look at the page (when it had loaded) could not see.
    capture.IEEvents().SetPollInterval(60000);
    type(page, "user", "ann");
    type(page, "pw", "p=|w \u00e9");
    press(page, "go");

    // The POST reaches the server only after the capture has run, which is why captures is already
    // 1 by the next checks.
    const auto* post = waitFor("POST", "/session");
    ASSERT_NE(post, nullptr) << "the log-on goes out after the capture";
    EXPECT_EQ(QUrlQuery(QString::fromUtf8(post->body)).queryItemValue("user"), "ann");
    ASSERT_EQ(captures, 1);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(capture.PasswordName, "pw");
    // Once a log-on is captured the watcher disconnects, so nothing after it can start a second
    // capture.
    EXPECT_FALSE(capture.IEEvents().Connected()) << "later navigations are not watched";
    // The store is empty here, so there is no older entry with this website to offer for
    // overwrite.
    EXPECT_EQ(capture.ExistingId, -1);

    const std::optional<caBlock> stored = entry(saved->id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->name, "Example Log-on");
    EXPECT_EQ(stored->website, url("/login"));
    // No navigation came before the log-on, so the page sent from and the first address opened are
    // the same.
    EXPECT_EQ(stored->websiteF, url("/login"));
    // Hidden fields and text areas stay out; a check box as the user left it (unticked: an empty
    // value); the submit control's caption and the typed password end the list.
    EXPECT_EQ(stored->pass, fieldList({{"user", "ann"},
                                       {"pw", "p=|w \u00e9"},
                                       {"remember", ""},
                                       {"go", "Sign in"},
                                       {LogonFieldList::SubmitName, "Sign in"},
                                       {"pw", "p=|w \u00e9"}}));
    // Parsing the stored text gives back the exact password even though it contains '=', '|', a
    // space and a non-ASCII letter.
    EXPECT_EQ(LogonFieldList::Parse(stored->pass).Value("pw"), "p=|w \u00e9");
    EXPECT_EQ(stored->keywords, "Banking, Mail");
    EXPECT_EQ(stored->comment, QByteArray("Caf\xe9 account"));
    EXPECT_TRUE(stored->Specific);
    // A freshly captured entry starts with a count of zero.
    EXPECT_EQ(stored->Count, 0);
    EXPECT_EQ(stored->dtCreated, QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    EXPECT_EQ(stored->dtLastV, QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
}

// The page's submit handler blanks the password field, so the server receives an empty pw. The
// entry must still hold what the user typed.
TEST_F(LogonCaptureTest, APageThatEmptiesThePasswordBeforeSendingKeepsThePasswordTyped)
{
    serve("/login", R"(<html><head><title>Hashed</title></head><body>
<form id="f" action="/session" method="post"><input name="user"><input type="password" name="pw">
<input type="hidden" name="digest"><input type="submit" name="go" value="Go"></form><script>
document.getElementById('f').addEventListener('submit', () => {
  const pw = document.querySelector('[name=pw]');
  document.querySelector('[name=digest]').value = 'h:' + pw.value.length;
  pw.value = '';
});</script></body></html>)");
    serve("/session", "<html>in</html>");
    ASSERT_TRUE(capture.OpenSite(url("/login")));
    BrowserPage* page = capture.WizardBrowser;
    type(page, "user", "fay");
    type(page, "pw", "typed-pw");
    // The poll reads the fields while pw still holds "typed-pw". In the expected list the blanked
    // form field is absent and only the typed value appears, at the end.
    capture.IEEvents().PollNow();
    press(page, "go");
    const auto* post = waitFor("POST", "/session");
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(QUrlQuery(QString::fromUtf8(post->body)).queryItemValue("pw"), "");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(
        entry(saved->id)->pass,
        fieldList({{"user", "fay"}, {"go", "Go"}, {LogonFieldList::SubmitName, "Go"}, {"pw", "typed-pw"}}));
}

// The search form is sent first and must not be taken as a log-on, and watching continues so that
// the later log-on form is still captured.
TEST_F(LogonCaptureTest, ASearchPostMakesNoEntryAndTheLogOnAfterItStillCounts)
{
    const QByteArray page = R"(<html><head><title>Portal</title></head><body>
<form action="/search" method="post"><input name="q"><input type="submit" value="Find"></form>
<form action="/session" method="post"><input name="user"><input type="password" name="pw">
<input type="submit" name="go" value="Log in"></form></body></html>)";
    serve("/portal", page);
    serve("/search", page);
    serve("/session", "<html>in</html>");
    ASSERT_TRUE(capture.OpenSite(url("/portal")));
    BrowserPage* window = capture.WizardBrowser;

    // The password box holds text, and the search box holds text that looks like a pw pair. Only q
    // is in the sent pairs, so nothing is saved.
    type(window, "pw", "half-typed");
    type(window, "q", "pw=half-typed");
    // Form 0 is the search form, sent directly instead of by pressing a control.
    ASSERT_TRUE(window->Submit(window->ReadFields()->forms.at(0)));
    ASSERT_NE(waitFor("POST", "/search"), nullptr);
    // Waiting until the window is on /search keeps the no-entry checks from running before the
    // capture has seen the whole navigation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Location() == url("/search"); }, 30000));
    EXPECT_EQ(captures, 0);
    EXPECT_EQ(store.ReadXMLCount(), 0);
    EXPECT_TRUE(capture.IEEvents().Connected());

    // The search answer serves the same page again, so the log-on form must load before typing.
    ASSERT_TRUE(window->WaitForFields({"pw"}, 30000));
    type(window, "user", "bob");
    type(window, "pw", "secret");
    press(window, "go");
    ASSERT_NE(waitFor("POST", "/session"), nullptr);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(store.ReadXMLCount(), 1);
    // website is the page the log-on was sent from (/search), and websiteF is the address first
    // opened (/portal).
    EXPECT_EQ(entry(saved->id)->website, url("/search"));
    EXPECT_EQ(entry(saved->id)->websiteF, url("/portal"));
}

// A GET form counts because its query string carries the password field.
TEST_F(LogonCaptureTest, AFormSentWithGetCountsWhenItsAddressCarriesThePassword)
{
    serve("/login", R"(<html><body><a id="away" href="/other?pw=nothing">away</a>
<form action="/enter" method="get"><input name="user"><input type="password" name="pw">
<button type="submit" name="b">Enter now</button></form></body></html>)");
    serve("/other", "<html>other</html>");
    serve("/enter", "<html>in</html>");
    // A given name takes the place of any name taken from the page.
    input.name = "My bank";
    ASSERT_TRUE(capture.OpenSite(url("/login")));
    BrowserPage* page = capture.WizardBrowser;
    type(page, "user", "cy");
    type(page, "pw", "s3cret");
    press(page, "b");
    const auto* get = waitFor("GET", "/enter");
    ASSERT_NE(get, nullptr);
    ASSERT_TRUE(saved.has_value());
    const caBlock stored = *entry(saved->id);
    EXPECT_EQ(stored.name, "My bank");
    // A button without a value goes by its caption, which is what the log-on road compares.
    EXPECT_EQ(LogonFieldList::Parse(stored.pass).Value(LogonFieldList::SubmitName), "Enter now");
}

// Saves by hand, without sending the form, so SavePass alone must find the password form and its
// submit control.
TEST_F(LogonCaptureTest, ManualSaveRecordsTheImageButtonOfThePasswordFormAndNamesByAddress)
{
    // No title: the entry is named after its address. The password sits in the second form,
    // whose only submit control is an image.
    serve("/login", R"(<html><body>
<form action="/search"><input name="q" value="news"><input type="submit" name="s" value="Search"></form>
<form action="/session" method="post"><input name="user"><input type="password" name="pw">
<input type="image" name="pic" src="/go.png" tabindex="5"></form></body></html>)");
    ASSERT_TRUE(capture.OpenSite(url("/login")));
    BrowserPage* page = capture.WizardBrowser;
    type(page, "user", "dee");
    type(page, "pw", "pa55");
    // Polling now reads the typed values in. SavePass is called right after, not from the hook.
    capture.IEEvents().PollNow();

    saved = capture.SavePass(input);
    ASSERT_TRUE(saved.has_value());
    const caBlock stored = *entry(saved->id);
    // The page has no title, so the name falls back to the page's address.
    EXPECT_EQ(stored.name, url("/login"));
    // Fields of both forms are listed in page order. The image button's src becomes an absolute
    // URL as the submit value, and its tabindex is kept under its own name.
    EXPECT_EQ(stored.pass, fieldList({{"q", "news"},
                                      {"s", "Search"},
                                      {"user", "dee"},
                                      {"pw", "pa55"},
                                      {LogonFieldList::SubmitName, url("/go.png")},
                                      {LogonFieldList::ImageTabIndexName, "5"},
                                      {"pw", "pa55"}}));
}

// SavePass returns nothing in three cases: before any window exists, on a page that has only a
// text area, and after the window is closed.
TEST_F(LogonCaptureTest, APageWithoutCapturableFieldsOrWithoutAWindowSavesNothing)
{
    serve("/plain",
          "<html><title>Plain</title><body><form><textarea name=t>x</textarea></form></body></html>");
    EXPECT_FALSE(capture.SavePass(input).has_value()) << "no window yet";
    ASSERT_TRUE(capture.OpenSite(url("/plain")));
    EXPECT_FALSE(capture.SavePass(input).has_value());
    ASSERT_TRUE(capture.WizardBrowser->Close());
    // Closing is seen asynchronously, so the test waits for the disconnect before checking WebObj.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !capture.IEEvents().Connected(); }, 30000))
        << "closing the window ends the watching";
    EXPECT_EQ(capture.IEEvents().WebObj(), nullptr);
    EXPECT_FALSE(capture.SavePass(input).has_value());
    EXPECT_EQ(store.ReadXMLCount(), 0);
}

// A capture on a site that already has an entry reports that entry's id. Overwrite then removes
// that entry and keeps everything else.
TEST_F(LogonCaptureTest, ASiteThatHasAnEntryAsksToOverwriteAndOverwriteDeletesTheOlder)
{
    serve("/login", kLogonPage);
    serve("/session", "<html>in</html>");
    // This entry has a different website, so it must survive the overwrite.
    const int other = addEntry("Other", url("/elsewhere"));
    const int older = addEntry("Older", url("/login"));
    ASSERT_TRUE(capture.OpenSite(url("/login")));
    type(capture.WizardBrowser, "user", "eve");
    type(capture.WizardBrowser, "pw", "pw2");
    press(capture.WizardBrowser, "go");
    ASSERT_NE(waitFor("POST", "/session"), nullptr);
    ASSERT_TRUE(saved.has_value());
    // Only the entry whose website equals the captured address is offered, here "Older".
    EXPECT_EQ(capture.ExistingId, older);

    // After the first call deletes "Older", ExistingId no longer points to a live entry, so the
    // second call returns false.
    ASSERT_TRUE(capture.btnOverwriteClick());
    EXPECT_FALSE(entry(older).has_value());
    EXPECT_TRUE(entry(saved->id).has_value());
    EXPECT_TRUE(entry(other).has_value());
    EXPECT_FALSE(capture.btnOverwriteClick()) << "nothing left to overwrite";
    // Two entries remain: "Other" and the new capture.
    EXPECT_EQ(store.ReadXMLCount(), 2);
}

// Matching is exact and case-sensitive, excludes the id passed in, skips entries marked deleted,
// and writes the out parameter only on a match.
TEST_F(LogonCaptureTest, CheckExistURLFindsAnotherLiveEntryWithExactlyThatWebsite)
{
    const int a = addEntry("A", "https://bank.example/login");
    const int b = addEntry("B", "https://bank.example/login");
    // C differs from A and B only in the case of its host, so it matches neither of them, and C
    // has no other entry to match.
    const int c = addEntry("C", "https://BANK.example/login");
    int other = -7;
    // With a excluded, the search finds b. With b excluded, it finds a.
    EXPECT_TRUE(capture.CheckExistURL("https://bank.example/login", a, other));
    EXPECT_EQ(other, b);
    EXPECT_TRUE(capture.CheckExistURL("https://bank.example/login", b, other));
    EXPECT_EQ(other, a);
    other = -7;
    EXPECT_FALSE(capture.CheckExistURL("https://BANK.example/login", c, other));
    EXPECT_EQ(other, -7) << "left as it was";

    // An entry marked deleted does not count.
    caBlock marked = *entry(a);
    marked.Deleted = true;
    // Writes the deleted flag back to the same node, so the entry stays in the file but is skipped
    // by the search.
    ASSERT_TRUE(store.WriteXMLData(marked.NodeIndex, marked));
    EXPECT_FALSE(capture.CheckExistURL("https://bank.example/login", b, other));
    EXPECT_EQ(other, -7);
}

// The sink on its own: held navigations answered, cancel honoured, connections replaced.
class TIEEventsTest : public BrowserFixture
{
};

// Checks the watcher on its own: a cancelled navigation stays on the page, and connecting to a
// second window stops events from the first.
TEST_F(TIEEventsTest, CancelStopsTheNavigationAndReconnectingLeavesTheFirstWindow)
{
    serve("/form", R"(<html><body><form action="/post" method="post"><input name="a" value="1">
<input type="submit" name="s" value="Send"></form></body></html>)");
    serve("/post", "<html>posted</html>");
    BrowserPage* first = BrowserAccess::Instance().OpenIEBrowser();
    BrowserPage* second = BrowserAccess::Instance().OpenIEBrowser();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->Navigate(url("/form"), 10000), NavigationOutcome::Loaded);

    TIEEvents events;
    QStringList seen;
    bool cancel = true;
    // Records each held navigation as its target plus post body, and answers with the current
    // value of cancel.
    QObject::connect(&events, &TIEEvents::BeforeNavigate2,
                     [&](const QString& target, const QByteArray& postData, bool& cancelNavigation) {
                         seen << target + " " + QString::fromUtf8(postData);
                         cancelNavigation = cancel;
                     });
    ASSERT_TRUE(events.ConnectTo(first));
    EXPECT_EQ(events.WebObj(), first);
    // The press is held while the slot runs. The slot cancels it, so the window stays on /form.
    press(first, "s");
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 1; }, 30000));
    EXPECT_EQ(seen.at(0), url("/post") + " a=1&s=Send");
    EXPECT_EQ(first->Location(), url("/form"));

    // Watching the second window lets the first one's navigations go unseen and unheld.
    ASSERT_TRUE(events.ConnectTo(second));
    press(first, "s");
    ASSERT_NE(waitFor("POST", "/post"), nullptr);
    EXPECT_EQ(seen.size(), 1);
    // The cancelled post never left: the one that came is the second.
    int posts = 0;
    // Counts POSTs to /post in the server log. A count of one shows the cancelled post was never
    // sent.
    for (const LocalHttpServer::Request& request : server.requests())
        posts += request.method == "POST" && request.target == "/post";
    EXPECT_EQ(posts, 1) << "the cancelled post was sent";

    // Calling Disconnect twice shows a second disconnect on an already disconnected watcher does
    // no harm.
    events.Disconnect();
    events.Disconnect();
    EXPECT_FALSE(events.Connected());
    EXPECT_EQ(events.WebObj(), nullptr);
    first->Close();
    second->Close();
}

// Pairs are read from the URL query and from form-encoded, multipart and plain-text bodies, and
// values are decoded.
TEST(SubmittedFieldsTest, ReadsThePairsOfEveryWayAFormIsSent)
{
    using Fields = QList<LogonField>;
    const QString address = "http://127.0.0.1/login";
    // The part name "p%22w" must decode to p"w, and the file part keeps the CRLF inside its
    // content.
    const QByteArray multipart =
        "--XyZ\r\nContent-Disposition: form-data; name=\"user\"\r\n\r\nann\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"p%22w\"\r\n\r\np=|w \xc3\xa9\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n"
        "Content-Type: text/plain\r\n\r\nline1\r\nline2\r\n"
        "--XyZ--\r\n";
    // One named scenario: the address and body passed in, and the pairs expected back in order.
    struct Case
    {
        const char* what;
        QString url;
        QByteArray body;
        Fields fields;
    } cases[] = {
        {"form-encoded body",
         address,
         "user=ann&pw=p%3D%7Cw+%C3%A9&empty=",
         {{"user", "ann"}, {"pw", "p=|w \u00e9"}, {"empty", ""}}},
        {"a name inside a value stays a value", address, "q=pw%3Dsecret", {{"q", "pw=secret"}}},
        {"multipart body",
         address,
         multipart,
         {{"user", "ann"}, {"p\"w", "p=|w \u00e9"}, {"f", "line1\r\nline2"}}},
        {"plain-text body", address, "user=ann\r\npw=s=1\r\n", {{"user", "ann"}, {"pw", "s=1"}}},
        {"older page's code page", address, "pw=caf%E9", {{"pw", "caf\u00e9"}}},
        {"query, then body", address + "?a=1&pw=s%26x", "b=2", {{"a", "1"}, {"pw", "s&x"}, {"b", "2"}}},
        {"nothing sent", "http://127.0.0.1/pw/secret", {}, {}},
    };
    // Each failure is tagged with its case description.
    for (const Case& c : cases)
        EXPECT_EQ(SubmittedFields(c.url, c.body), c.fields) << c.what;
}

// Builds a CRLF-ended list of visited addresses and, when asked, reports the newest listed visit.
TEST(HistoryListTest, SortsAndFiltersTheVisitedAddresses)
{
    // Each day number becomes 08:00 UTC on that day of January 2024.
    const auto at = [](int day) { return QDateTime(QDate(2024, 1, day), QTime(8, 0), QTimeZone::utc()); };
    const QList<BrowserHistoryItem> history = {
        {"https://b.example/", "B", 1, at(3)},
        {"https://A.example/", "A upper", 1, at(1)},
        {"https://a.example/", "a lower", 1, at(9)},
        {"about:blank", "", 1, at(20)},
        {"javascript:void(0)", "", 1, at(20)},
        {"file:///etc/passwd", "", 1, at(20)},
        {"res://x", "", 1, at(20)},
        {"https://user@c.example/", "", 1, at(20)},
        {"Mk://mixed", "M", 1, at(2)},
        {"MK://upper", "", 1, at(20)},
        {"", "", 1, at(20)},
        {"https://c.example/", "C", 1, QDateTime()},
    };
    // Output variables start with marker values, so the checks show which outputs each call writes
    // and which it leaves alone.
    QString url = "keep";
    QString title = "keep";
    const QDateTime before = at(28);
    QDateTime visited = before;
    QDateTime visited2 = before;
    QString list = "old";

    BuildHistoryList(history, true, false, url, title, visited, visited2, list);
    EXPECT_EQ(list, "https://A.example/\r\nhttps://b.example/\r\nhttps://c.example/\r\nMk://mixed\r\n");
    EXPECT_EQ(url, "keep");
    EXPECT_EQ(visited, before);

    // The newest visit among the listed addresses is a.example on day 9. The dropped items dated
    // day 20 and c.example, which has no date, do not compete. The lowercase spelling and its
    // title are reported, though the list shows the capital one.
    BuildHistoryList(history, true, true, url, title, visited, visited2, list);
    EXPECT_EQ(url, "https://a.example/")
        << "the newest listed visit, though its address was listed in capitals";
    EXPECT_EQ(title, "a lower");
    EXPECT_EQ(visited, at(9));
    EXPECT_EQ(visited2, at(9));

    url = "keep";
    // Empty history empties the list but leaves the reported address unchanged.
    BuildHistoryList({}, true, true, url, title, visited, visited2, list);
    EXPECT_EQ(list, "");
    EXPECT_EQ(url, "keep");
}
