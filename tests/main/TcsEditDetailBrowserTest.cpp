// The entry editor's tools that reach the site, through the editor's own buttons: headless
// Chromium against pages served on 127.0.0.1, the ping against this machine, the HTTP check
// against a local server.
#include "logon/EditorRecapture.h"
#include "logon/LogonFieldList.h"
#include "main/editor/TcsEditDetail.h"
#include "platform/HttpCheck.h"
#include "platform/PingCheck.h"
#include "store/EntryStore.h"
#include "support/FakeDialogService.h"
#include "support/HeldPing.h"
#include "support/LocalBrowserFixture.h"
#include "support/QtPrinters.h"
#include "toolkit/TvaButton.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace testsupport;

namespace {

// Fixture on LocalBrowserFixture, whose serve, url, server, windowIds, field, type, press and
// waitFor these tests use to put pages on a local server and drive the browser. Each test gets a
// fresh store, dialog fake and editor holding a blank new entry.
class TcsEditDetailBrowserTest : public LocalBrowserFixture
{
protected:
    TcsEditDetailBrowserTest()
    {
        // The data file sits under s_home, the fixture's shared home, so the store never writes
        // the user's own file.
        store.SetDataFile(s_home->file("links.qvkx"));
        // The history source becomes a lambda that fills nothing, so opening the editor reads no
        // browser history and the site box starts empty.
        TcsEditDetail::SetHistorySource(
            [](bool, bool, QString&, QString&, QDateTime&, QDateTime&, QString&) {});
        form = std::make_unique<TcsEditDetail>(store, QStringList{});
        // A record run through InitBlock and marked New is loaded with Mode false, the state of
        // the editor when the user adds a fresh entry.
        caBlock rec;
        InitBlock(rec);
        rec.New = true;
        form->LoadRecord(rec, false);
    }
    ~TcsEditDetailBrowserTest() override
    {
        // The editor is destroyed first, while the empty history source is still installed. Only
        // then is the static hook cleared.
        form.reset();
        TcsEditDetail::SetHistorySource(nullptr);
    }

    void setSite(const QString& site) { form->edtSite->setEditText(site); }

    // Reads the logon grid back as name and value pairs in row order. A cell without an item reads
    // as an empty string, so a half-filled row still compares.
    QList<QPair<QString, QString>> gridRows() const
    {
        QList<QPair<QString, QString>> rows;
        for (int row = 0; row < form->grPasswd->rowCount(); ++row) {
            const auto text = [&](int column) {
                const QTableWidgetItem* item = form->grPasswd->item(row, column);
                return item ? item->text() : QString();
            };
            rows.append({text(0), text(1)});
        }
        return rows;
    }

    // Pumps events until the signal came or the time ran out; the editor stays responsive meanwhile.
    static bool waitForSignal(QSignalSpy& spy, int ms) { return !spy.isEmpty() || spy.wait(ms); }

    EntryStore store;
    FakeDialogService dialogs;
    std::unique_ptr<TcsEditDetail> form;
};

// Two keyword metas differ in case and in using name or http-equiv. The Get test expects "money ,
// savings", so the http-equiv one is what the editor takes. The description must come back as the
// same text read as UTF-8.
const QByteArray kMetaPage = "<html><head><title>Bank Home</title>"
                             "<meta name='KEYWORDS' content='first'>"
                             "<meta http-equiv='keywords' content='money , savings'>"
                             "<meta name='description' content='A bank \xc3\xa9 for examples'>"
                             "</head><body>hi</body></html>";

// A logon form that posts user, pw and the submit button go to /session; the re-capture test fills
// and submits it.
const QByteArray kLogonPage = "<html><head><title>Bank Log-on</title></head><body>"
                              "<form method='post' action='/session'>"
                              "<input name='user'><input type='password' name='pw'>"
                              "<input type='submit' name='go' value='Sign in'></form></body></html>";

} // namespace

TEST_F(TcsEditDetailBrowserTest, GetButtonsFillNameKeywordsAndDescriptionAndCloseTheirWindow)
{
    // btnGet is clicked before any spy exists, so only the second button's window is counted. The
    // click returns with the name set and Busy false, so the page read finishes within the click.
    serve("/home", kMetaPage);
    setSite(url("/home"));
    form->btnGet->click();
    EXPECT_EQ(form->edtName->text(), "Bank Home");
    EXPECT_FALSE(form->Busy);
    ChromiumBrowser* browser = BrowserAccess::Instance().HiddenBrowser();
    ASSERT_NE(browser, nullptr);
    // The spy is made once the first read has started the hidden browser. Exactly one window must
    // open for btnGet2, and its id is then watched until it leaves windowIds.
    QSignalSpy opened(browser, &ChromiumBrowser::windowOpened);
    form->btnGet2->click();
    EXPECT_EQ(form->cbCategory->toPlainText(), "money , savings");
    EXPECT_EQ(form->memSum1->toPlainText(), QString::fromUtf8("A bank \xc3\xa9 for examples"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    ASSERT_EQ(opened.count(), 1);
    const QString used = opened.first().first().value<BrowserWindowInfo>().id;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windowIds(browser).contains(used); }, 30000))
        << "the tool's window is closed once the page is read";
}

// The user's browser is one they see; here it has no display and cannot start at all, so a page
// read there would fail.
TEST_F(TcsEditDetailBrowserTest, GetButtonsReadThePageInABrowserTheUserDoesNotSee)
{
    serve("/home", kMetaPage);
    // The running browser is shut down so that the next start uses the options set below.
    // NoDisplay asks for a visible browser and removes both display variables; its destructor puts
    // back the saved values and the fixture's launch options.
    BrowserAccess::Instance().Shutdown();
    struct NoDisplay
    {
        NoDisplay()
        {
            BrowserLaunchOptions visible = launchOptions();
            visible.headless = false;
            BrowserAccess::Instance().SetLaunchOptions(visible);
            qunsetenv("DISPLAY");
            qunsetenv("WAYLAND_DISPLAY");
        }
        ~NoDisplay()
        {
            if (!display.isNull())
                qputenv("DISPLAY", display);
            if (!wayland.isNull())
                qputenv("WAYLAND_DISPLAY", wayland);
            BrowserAccess::Instance().SetLaunchOptions(launchOptions());
        }
        // The member initialisers run before the constructor body unsets the variables, so they
        // hold the old values. A null value means the variable was not set, and it is then not
        // recreated.
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    } noDisplay;

    setSite(url("/home"));
    QTest::mouseClick(form->btnGet, Qt::LeftButton);
    EXPECT_EQ(form->edtName->text(), "Bank Home");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).line1.toStdString();
    // Browser() staying null shows that the visible browser was never started; the hidden one
    // reports a headless user agent.
    EXPECT_EQ(BrowserAccess::Instance().Browser(), nullptr) << "the user's browser was started";
    ChromiumBrowser* hidden = BrowserAccess::Instance().HiddenBrowser();
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->UserAgent().contains("HeadlessChrome")) << hidden->UserAgent().toStdString();
}

TEST_F(TcsEditDetailBrowserTest, GetButtonsRefuseABlankSiteAndReportASiteThatDoesNotLoad)
{
    // A site of spaces counts as blank and is refused with a message before any page load.
    setSite("   ");
    form->btnGet->click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.last().line1, "Please enter a URL");

    form->edtName->setText("kept");
    // Nothing listens on port 1 here, so the load fails, and the name typed beforehand must stay.
    setSite("http://127.0.0.1:1/nothing");
    form->btnGet->click();
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages.last().line1, "Error: Could not load site");
    EXPECT_EQ(form->edtName->text(), "kept");
}

TEST_F(TcsEditDetailBrowserTest, GetPasswordAgainFillsThePageAndTheSentLogOnReplacesTheGrid)
{
    serve("/login", kLogonPage);
    serve("/session", "<html><title>Welcome</title>in</html>");
    // The grid starts with user=ann and pw=old. The name is cleared so the page title can fill it
    // after the capture.
    form->LoadGrid(LogonFieldList({{"user", "ann"}, {"pw", "old"}}).ToText());
    form->edtName->clear();
    setSite(url("/login"));

    // The click returns with Busy false and Recapture holding a page already filled from the grid,
    // as the user field showing "ann" proves.
    form->btnGetPassAgain->click();
    EXPECT_FALSE(form->Busy);
    ASSERT_TRUE(form->Recapture);
    BrowserPage* page = form->Recapture->Browser();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(field(page, "user")->value, "ann") << "the page is filled from the grid";
    const QString window = page->Id();

    type(page, "user", "bob");
    type(page, "pw", "n3w");
    press(page, "go");
    ASSERT_NE(waitFor("POST", "/session"), nullptr);
    // After the POST reaches /session the grid is rebuilt from the sent form. The five rows hold
    // the submit button under its own name and again under LogonFieldList::SubmitName, and pw
    // twice.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->grPasswd->rowCount() == 5; }, 30000));
    EXPECT_EQ(gridRows(), (QList<QPair<QString, QString>>{{"user", "bob"},
                                                          {"pw", "n3w"},
                                                          {"go", "Sign in"},
                                                          {LogonFieldList::SubmitName, "Sign in"},
                                                          {"pw", "n3w"}}));
    EXPECT_EQ(form->edtName->text(), "Bank Log-on") << "a blank name takes the page's title";

    // Cancel and the editor's destruction must close the re-capture's window. Its id was saved
    // while the page was still reachable through the editor.
    form->btnCancel->click();
    form.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windowIds().contains(window); }, 30000))
        << "the re-capture's window closes with the editor";
}

TEST_F(TcsEditDetailBrowserTest, PingAnswersWhileTheEditorStaysResponsive)
{
    // The echo answers only when the test lets it, so the editor is watched while its ping is
    // certainly under way. (The real echo of this machine is PingCheckTest's.)
    HeldPing echo;
    // HeldPing takes the place of the real ping function, so its thread, host and moment of answer
    // can be observed.
    form->Ping->SetPingFunction(echo.function());
    setSite("http://127.0.0.1/");
    // One second is taken off so that a stamp in the same second still compares as not earlier.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QSignalSpy done(form->Ping, &PingCheck::finished);

    form->btnPing->click();
    // The click came back with the ping still held: it runs beside the editor, not in its way.
    EXPECT_FALSE(echo.answered());
    ASSERT_TRUE(QTest::qWaitFor([&] { return echo.started(); }, 30000));
    // The ping function runs on a thread other than the test's, the thread the editor's widgets
    // live on.
    EXPECT_NE(echo.thread(), QThread::currentThread());
    EXPECT_EQ(echo.host(), "127.0.0.1");
    // Meanwhile the editor's event loop runs: a timer of the editor fires and the user can type.
    QTimer meanwhile;
    meanwhile.setSingleShot(true);
    QSignalSpy fired(&meanwhile, &QTimer::timeout);
    meanwhile.start(0);
    ASSERT_TRUE(fired.wait(30000));
    QTest::keyClicks(form->edtName, "Mine");
    EXPECT_EQ(form->edtName->text(), "Mine");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "nothing is shown before the answer";
    EXPECT_TRUE(done.isEmpty());

    echo.release();
    // finished must arrive after the release. answeredUnreleased stays false, showing the echo did
    // not answer before it was released.
    ASSERT_TRUE(done.count() == 1 || done.wait(30000));
    EXPECT_FALSE(echo.answeredUnreleased());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.last().line1, "PING OK: 127.0.0.1");
    EXPECT_EQ(dialogs.messages.last().line2, "Response Time is: 3");
    // A successful answer stamps dtPing with a time not before the click.
    EXPECT_GE(form->dtPing->dateTime(), before);
}

TEST_F(TcsEditDetailBrowserTest, PingOutcomesAreShownAndOnlyAnAnswerStampsTheDate)
{
    const QDateTime unchanged = form->dtPing->dateTime();
    // PingFinished takes host, success, time and error text. An error text gives an "ICMP ERROR"
    // dialog carrying that text, a failure without text gives "PING NOT OK", and neither changes
    // dtPing.
    form->PingFinished({"h", false, 0, "Cannot open an ICMP socket: Operation not permitted"});
    form->PingFinished({"h", false, 0, QString()});
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages.at(0).title, "ICMP ERROR");
    EXPECT_EQ(dialogs.messages.at(0).line1, "Cannot open an ICMP socket: Operation not permitted");
    EXPECT_EQ(dialogs.messages.at(1).line1, "PING NOT OK");
    EXPECT_EQ(form->dtPing->dateTime(), unchanged);

    // Only a successful result stamps dtPing, and the time is shown as given, here 12.
    form->PingFinished({"www.example.com", true, 12, QString()});
    EXPECT_EQ(dialogs.messages.last().line1, "PING OK: www.example.com");
    EXPECT_EQ(dialogs.messages.last().line2, "Response Time is: 12");
    EXPECT_NE(form->dtPing->dateTime(), unchanged);
}

TEST_F(TcsEditDetailBrowserTest, HttpCheckCountsOkRedirectAndAuthorisationAsGood)
{
    struct Case
    {
        int status;
        const char* shown;
    };
    // Statuses 200, 302 and 401 must show "HTTP OK" and 404 and 500 "HTTP Failure". The 302
    // carries a Location header, so it is a complete redirect.
    for (const Case c : {Case{200, "HTTP OK"}, Case{302, "HTTP OK"}, Case{401, "HTTP OK"},
                         Case{404, "HTTP Failure"}, Case{500, "HTTP Failure"}}) {
        LocalHttpServer::Response response;
        response.status = c.status;
        response.body = "x";
        if (c.status == 302)
            response.headers.append(LocalHttpServer::Header("Location", "/elsewhere"));
        server.setResponse("/check", response);
        // Written without its scheme, as users type addresses.
        setSite(url("/check").mid(QStringLiteral("http://").size()));
        // The last-HTTP date is set far in the past each round, so the final expectation can tell
        // whether it was stamped today. That must happen exactly when HttpCheck::IsGood accepts
        // the status.
        form->dtSiteLastH->setDateTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
        // A new spy and an emptied message list each round keep one status's result from counting
        // for the next.
        QSignalSpy done(form->Http, &HttpCheck::finished);
        dialogs.messages.clear();

        form->btnHttp->click();
        ASSERT_TRUE(waitForSignal(done, 10000)) << c.status;
        ASSERT_EQ(dialogs.messages.size(), 1) << c.status;
        EXPECT_EQ(dialogs.messages.last().line1, c.shown) << c.status;
        EXPECT_EQ(form->dtSiteLastH->date() == QDate::currentDate(), HttpCheck::IsGood(c.status)) << c.status;
    }
}
