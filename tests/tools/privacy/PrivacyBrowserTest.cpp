// The privacy dialog over a profile that a real headless Chromium made by visiting pages on
// 127.0.0.1 that set cookies: the lists while the browser runs and after it ended, clearing one
// cookie and all of them, the history and the cache, and the exported bytes.
#include "PrivacyDialogDriver.h"
#include "platform/SpecialFolders.h"
#include "support/FakeDialogService.h"
#include "support/LocalBrowserFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace testsupport;
using namespace privacytest;

namespace {

class PrivacyBrowserTest : public LocalBrowserFixture
{
protected:
    static void SetUpTestSuite()
    {
        LocalBrowserFixture::SetUpTestSuite();
        BrowserLaunchOptions options = launchOptions();
        options.localHostNames = {QStringLiteral("other.test")};
        BrowserAccess::Instance().SetLaunchOptions(options);
    }

    void SetUp() override
    {
        LocalHttpServer::Response setting;
        setting.contentType = "text/html; charset=utf-8";
        setting.body = "<html><head><title>Setting</title></head><body>set</body></html>";
        setting.headers = {{"Set-Cookie", "session=abc; Path=/; Max-Age=3600"},
                           {"Set-Cookie", "pref=x; Path=/; Max-Age=3600; HttpOnly"},
                           {"Cache-Control", "max-age=3600"}};
        server.setResponse("/set", setting);
        LocalHttpServer::Response other = setting;
        other.headers = {{"Set-Cookie", "track=1; Path=/; Max-Age=3600"}, {"Cache-Control", "max-age=3600"}};
        server.setResponse("/other", other);
    }

    PrivacySources sources() const
    {
        PrivacySources sources = ProgramPrivacySources(BrowserAccess::Instance().Browser(), profile());
        sources.zone = QTimeZone::utc();
        return sources;
    }

    static QString profile()
    {
        return ChromiumBrowser::ProfileFolderOf(BrowserAccess::Instance().LaunchOptions());
    }

    QString otherUrl(const QString& path) const
    {
        return QStringLiteral("http://other.test:%1%2").arg(server.port()).arg(path);
    }

    FakeDialogService dialogs;
};

TEST_F(PrivacyBrowserTest, ListsAndClearsWhatTheBrowserKeptWhileItRunsAndAfterItEnded)
{
    BrowserPage* page = BrowserAccess::Instance().OpenIEBrowser();
    ASSERT_NE(page, nullptr) << BrowserAccess::Instance().ErrorString().toStdString();
    ASSERT_EQ(page->Navigate(url("/set"), 30000), NavigationOutcome::Loaded);
    ASSERT_EQ(page->Navigate(otherUrl("/other"), 30000), NavigationOutcome::Loaded);
    const QString version = BrowserAccess::Instance().Browser()->Product().section('/', 1);
    const QString browserText = "Chromium" + version;
    ASSERT_FALSE(version.isEmpty());

    {
        // While the browser runs its cookies come from the browser itself.
        TcsPrivacy form(sources());
        QStringList suggested;
        const QString target = s_home->file("cookies.csv");
        form.ChooseFileName = [&](const QString& path) {
            suggested << path;
            return target;
        };
        form.show();
        EXPECT_EQ(column(form.grCookiesGrid, 0), (QStringList{"127.0.0.1/", "127.0.0.1/", "other.test/"}));
        EXPECT_EQ(form.lblC1->text(), "Cookies count: 3");
        click(form.btExp);
        EXPECT_EQ(suggested, QStringList{SpecialFolderPath(SpecialFolder::Documents) + "/cookies.csv"});
        // Equal domains: each row read goes before the ones equal to it.
        EXPECT_EQ(readAll(target), ("Number of counts: 3\r\n\r\nDomain,Domain 2,Browser\r\n\r\n"
                                    "127.0.0.1/,pref," +
                                    browserText + "\r\n127.0.0.1/,session," + browserText +
                                    "\r\nother.test/,track," + browserText + "\r\n")
                                       .toUtf8());

        // One cookie: the selected row's domain.
        clickRow(form.grCookiesGrid, 2);
        click(form.btnClearCookie);
        EXPECT_EQ(column(form.grCookiesGrid, 1), (QStringList{"pref", "session"}));
        EXPECT_EQ(form.lblC1->text(), "Cookies count: 2");

        // The history database is locked while the browser runs: the user is told, nothing changes.
        showPage(form, 1);
        const int visits = form.grHistoryGrid->rowCount();
        click(form.btnClearIEHistory);
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages.at(0).line1.contains("only while the browser is closed"));
        EXPECT_EQ(form.grHistoryGrid->rowCount(), visits);

        showPage(form, 2);
        EXPECT_TRUE(column(form.grTempGrid, 0).contains(url("/set")))
            << column(form.grTempGrid, 0).join(' ').toStdString();
        EXPECT_TRUE(column(form.grTempGrid, 0).contains(otherUrl("/other")));
        EXPECT_TRUE(column(form.grTempGrid, 1).at(0).startsWith(profile() + "/Default/Cache/"));
        EXPECT_EQ(form.grTempGrid->item(0, 2)->text(), browserText);
        // The browser empties its cache itself.
        click(form.btnClearTemp);
        EXPECT_EQ(form.grTempGrid->rowCount(), 0);
        EXPECT_EQ(dialogs.messages.size(), 1);
    }

    BrowserAccess::Instance().Shutdown();
    ASSERT_FALSE(BrowserAccess::Instance().Browser() && BrowserAccess::Instance().Browser()->IsRunning());
    dialogs.messages.clear();

    // Beside it a Netscape profile whose cookie file has a line without a domain.
    const QString netscape = NetscapeProfileRoot(s_home->path());
    ASSERT_TRUE(QDir().mkpath(netscape + "/p"));
    {
        QFile ini(netscape + "/profiles.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Profile0]\nIsRelative=1\nPath=p\n");
    }
    const QString cookieFile = netscape + "/p/cookies.txt";
    ASSERT_TRUE(QFile::copy(QUILLABY_SOURCE_DIR "/tests/tools/privacy/fixtures/cookies.txt", cookieFile));
    QFile::setPermissions(cookieFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // After the browser ended its files are read and changed in place.
    TcsPrivacy form(sources());
    form.ChooseFileName = [&](const QString&) { return s_home->file("history.csv"); };
    form.show();
    EXPECT_EQ(column(form.grCookiesGrid, 1).mid(0, 2), (QStringList{"pref", "session"}));
    EXPECT_EQ(form.grCookiesGrid->item(0, 2)->text(), browserText); // from the profile's "Last Version"
    EXPECT_EQ(column(form.grCookiesGrid, 0),
              (QStringList{"127.0.0.1/", "127.0.0.1/", "www.example.org", ".shop.example", ".news.example",
                           "", "short.example"}));
    // A row without a domain stands for no cookie.
    clickRow(form.grCookiesGrid, 5);
    click(form.btnClearCookie);
    EXPECT_EQ(form.grCookiesGrid->rowCount(), 7);
    EXPECT_EQ(ChromiumProfile(profile(), nullptr).Cookies().size(), 2);

    showPage(form, 1);
    EXPECT_EQ(column(form.grHistoryGrid, 0), (QStringList{url("/set"), otherUrl("/other")}));
    EXPECT_EQ(column(form.grHistoryGrid, 3), (QStringList{"1", "1"}));
    EXPECT_EQ(form.lblHisA->text(), "History count: 2");
    const QString access = form.grHistoryGrid->item(0, 2)->text();
    EXPECT_TRUE(QDateTime::fromString(access, "MM/dd/yyyy HH:mm:ss").isValid()) << access.toStdString();
    click(form.btnExportCSV);
    const QByteArray history = readAll(s_home->file("history.csv"));
    EXPECT_TRUE(history.startsWith(
        "Number of counts: 2\r\n\r\nURL,URL2,Access,Hits,Browser\r\n\r\n" +
        (url("/set") + "," + url("/set") + "," + access + ",1," + browserText + "\r\n").toUtf8()))
        << history.toStdString();
    EXPECT_EQ(history.count("\r\n"), 6);

    click(form.btnClearAllHistory);
    EXPECT_EQ(form.grHistoryGrid->rowCount(), 0);
    EXPECT_EQ(form.lblHisA->text(), "History count: 0");

    showPage(form, 0);
    click(form.btnClearAllCookies);
    EXPECT_EQ(form.grCookiesGrid->rowCount(), 0);
    EXPECT_TRUE(readAll(cookieFile).startsWith("# Netscape HTTP Cookie File\r\n"));
    EXPECT_EQ(form.lblC1->text(), "Cookies count: 0");

    showPage(form, 2);
    click(form.btnClearTemp);
    EXPECT_EQ(form.grTempGrid->rowCount(), 0);
    EXPECT_EQ(form.lblTempA->text(), "Temporary Browser Files count: 0");
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The browser starts again on the cleared profile and finds nothing of it.
    page = BrowserAccess::Instance().OpenIEBrowser();
    ASSERT_NE(page, nullptr) << BrowserAccess::Instance().ErrorString().toStdString();
    ChromiumProfile running(profile(), BrowserAccess::Instance().Browser());
    ASSERT_TRUE(running.Running());
    EXPECT_TRUE(running.Cookies().isEmpty());
    EXPECT_TRUE(running.History().isEmpty());

    // A cache filled anew is emptied in place once the browser has ended.
    ASSERT_EQ(page->Navigate(url("/set"), 30000), NavigationOutcome::Loaded);
    BrowserAccess::Instance().Shutdown();
    ChromiumProfile ended(profile(), nullptr);
    ASSERT_FALSE(ended.CacheEntries().isEmpty());
    QString error;
    EXPECT_TRUE(ended.ClearCache(&error)) << error.toStdString();
    EXPECT_TRUE(ended.CacheEntries().isEmpty());
}

} // namespace
