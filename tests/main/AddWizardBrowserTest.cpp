// "Add using Browser" through the wizard's own boxes and buttons, with the user's clicks and typing
// in the pages done in headless Chromium against pages served on 127.0.0.1.
#include "logon/LogonFieldList.h"
#include "main/AddWizardPage.h"
#include "store/EntryLists.h"
#include "store/EntryStore.h"
#include "support/FakeDialogService.h"
#include "support/LocalBrowserFixture.h"
#include "support/QtPrinters.h"
#include "toolkit/TvaButton.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

using namespace testsupport;

namespace {

constexpr int kLimitMs = 30000; // matters only when a test fails

class AddWizardBrowserTest : public LocalBrowserFixture
{
protected:
    AddWizardBrowserTest() : lists(store), wizard(store, lists)
    {
        store.SetDataFile(s_home->file(QString("wizard-%1.qvkx").arg(++s_files)));
        wizard.show();
        QApplication::setActiveWindow(&wizard);
    }
    ~AddWizardBrowserTest() override
    {
        if (wizard.Capture().WizardBrowser)
            wizard.Capture().WizardBrowser->Close();
    }

    // The user names the entry, gives the site's address and presses Next; the site's first page
    // shows in the browser window the wizard opened.
    BrowserPage* startCapture(const QString& name, const QString& address)
    {
        wizard.StartAdd();
        QTest::keyClicks(wizard.edtName, name);
        QTest::keyClicks(wizard.edtURL->lineEdit(), address);
        QTest::mouseClick(wizard.btnNNext, Qt::LeftButton);
        EXPECT_EQ(wizard.controb->currentWidget(), wizard.adv2);
        return wizard.Capture().WizardBrowser;
    }

    // As the user clicks a link the page shows among its form's buttons.
    static void follow(BrowserPage* page, const QString& id)
    {
        const std::optional<PageFields> fields = page->ReadFields();
        ASSERT_TRUE(fields) << page->ErrorString().toStdString();
        for (const BrowserForm& form : fields->forms) {
            for (const BrowserElement& link : form.buttons) {
                if (link.id == id) {
                    ASSERT_TRUE(page->Click(link)) << page->ErrorString().toStdString();
                    return;
                }
            }
        }
        FAIL() << "no link " << id.toStdString();
    }

    // The user types the log-on and sends it once the wizard's watcher has seen the password go
    // in (it looks at the page a few times a second).
    void logOn(BrowserPage* page)
    {
        ASSERT_TRUE(page->WaitForFields({"pw"}, kLimitMs));
        type(page, "user", "ann");
        type(page, "pw", "s3cret");
        ASSERT_TRUE(QTest::qWaitFor([&] { return wizard.Capture().PasswordValue == "s3cret"; }, kLimitMs));
        press(page, "go");
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return wizard.controb->currentWidget() == wizard.tsDone; }, kLimitMs))
            << "the log-on made no entry";
    }

    // A file the browser downloads rather than shows.
    void servePriceList()
    {
        LocalHttpServer::Response download;
        download.body = "item,price\n";
        download.contentType = "text/csv";
        download.headers = {{"Content-Disposition", "attachment; filename=prices.csv"}};
        server.setResponse("/prices.csv", download);
    }

    caBlock savedEntry()
    {
        caBlock entry;
        entry.Read = 1;
        entry.NodeIndex = wizard.NewId();
        EXPECT_TRUE(store.ReadWriteXMLBlock(entry));
        return entry;
    }

    static inline int s_files = 0;
    FakeDialogService dialogs;
    EntryStore store;
    EntryLists lists;
    AddWizardPage wizard;
};

const QByteArray kLogonPage = R"(<html><head><title>Shop log-on</title></head><body>
<form method="post" action="/session"><input name="user"><input name="pw" type="password">
<input type="submit" name="go" value="Sign in"></form></body></html>)";

} // namespace

// Before logging on the user follows a link whose answer shows no page (a file to download, an
// answer without content) or one given up for the next link: the entry keeps the address of the
// page where the user logged on, not the address of that earlier request.
TEST_F(AddWizardBrowserTest, ARequestThatShowedNoPageIsNotTheSiteOfTheEntry)
{
    servePriceList();
    server.setResponse("/open", 204, "");
    LocalHttpServer::Response slow;
    slow.held = true; // answers only once the user has moved on
    server.setResponse("/news", slow);
    serve("/home", R"(<html><head><title>Shop</title></head><body><form id="menu">
<a role="button" id="prices" href="/prices.csv">Price list</a>
<a role="button" id="open" href="/open">Is the shop open?</a>
<a role="button" id="news" href="/news">News</a>
<a role="button" id="login" href="/login">Log in</a></form></body></html>)");
    serve("/login", kLogonPage);
    serve("/session", "<html>in</html>");

    const struct
    {
        const char* what;
        const char* link;
        const char* path;
        bool answered; // the browser has the answer before the user goes on
    } cases[] = {
        {"a download", "prices", "/prices.csv", true},
        {"an answer without content", "open", "/open", true},
        {"a page the user did not wait for", "news", "/news", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BrowserPage* page = startCapture("Shop", url("/home"));
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->Location(), url("/home"));

        follow(page, c.link);
        ASSERT_NE(waitFor("GET", c.path, kLimitMs), nullptr);
        if (c.answered) {
            // The page stays, and the user clicks on once the browser has the answer.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return page->ReadyState() == BrowserReadyState::Complete; }, kLimitMs));
            follow(page, "login");
            ASSERT_TRUE(QTest::qWaitFor([&] { return page->Location() == url("/login"); }, kLimitMs));
        } else {
            // Tired of waiting, the user types the address of the log-on page.
            ASSERT_EQ(page->Navigate(url("/login"), kLimitMs), NavigationOutcome::Loaded);
        }
        logOn(page);
        server.release();

        const caBlock entry = savedEntry();
        EXPECT_EQ(entry.name, "Shop");
        EXPECT_EQ(entry.website, url("/login"));
        EXPECT_EQ(LogonFieldList::Parse(entry.pass).Value("user"), QString("ann"));
        EXPECT_TRUE(dialogs.messages.isEmpty());
        page->Close();
    }
}

// The user leaves the log-on page for the home page, fetches a file through an address that
// redirects to it, and goes back: the log-on page shows again from the browser's page cache,
// without a request of its own. The entry keeps the log-on page's address, not the start of the
// redirect that led to the file.
TEST_F(AddWizardBrowserTest, AFileFetchedThroughARedirectIsNotTheSiteOfThePageShownAgain)
{
    servePriceList();
    serveRedirect("/latest", "/prices.csv");
    serve("/home", R"html(<html><head><title>Shop</title></head><body><form id="menu">
<a role="button" id="prices" href="/latest">Price list</a>
<a role="button" id="back" href="javascript:history.back()">Back</a></form></body></html>)html");
    serve("/login", R"(<html><head><title>Shop log-on</title></head><body>
<form method="post" action="/session"><input name="user"><input name="pw" type="password">
<a role="button" id="home" href="/home">Home</a>
<input type="submit" name="go" value="Sign in"></form></body></html>)");
    serve("/session", "<html>in</html>");

    BrowserPage* page = startCapture("Shop", url("/login"));
    ASSERT_NE(page, nullptr);
    follow(page, "home");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->Location() == url("/home"); }, kLimitMs));
    ASSERT_TRUE(page->WaitForComplete(kLimitMs));
    follow(page, "prices");
    ASSERT_NE(waitFor("GET", "/prices.csv", kLimitMs), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->ReadyState() == BrowserReadyState::Complete; }, kLimitMs));
    follow(page, "back");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->Location() == url("/login"); }, kLimitMs));
    logOn(page);

    EXPECT_EQ(savedEntry().website, url("/login"));
    page->Close();
}
