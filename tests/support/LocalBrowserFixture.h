// A fixture for tests that drive the program's browser (headless Chromium, with a profile in a
// temporary home and no host name lookups) against pages served on 127.0.0.1, with the user's
// typing and sending done through the page.
#pragma once

#include "logon/BrowserAccess.h"
#include "platform/browser/BrowserPage.h"
#include "support/LocalHttpServer.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

namespace testsupport {

class LocalBrowserFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        TestApplication();
        s_home = new TempHome;
        BrowserAccess::Instance().SetLaunchOptions(launchOptions());
    }
    static void TearDownTestSuite()
    {
        BrowserAccess::Instance().Shutdown();
        delete s_home;
        s_home = nullptr;
    }

    static BrowserLaunchOptions launchOptions()
    {
        BrowserLaunchOptions options;
        options.headless = true;
        options.localAddressesOnly = true;
        options.profileFolder = s_home->file("profile");
        return options;
    }

    void serve(const QString& path, const QByteArray& body,
               const QByteArray& type = "text/html; charset=utf-8")
    {
        LocalHttpServer::Response response;
        response.body = body;
        response.contentType = type;
        server.setResponse(path, response);
    }

    // The path answers with a redirect (302) to location.
    void serveRedirect(const QString& path, const QByteArray& location)
    {
        LocalHttpServer::Response moved;
        moved.status = 302;
        moved.headers = {{"Location", location}};
        server.setResponse(path, moved);
    }

    QString url(const QString& path) const { return server.url(path).toString(); }

    // Waits (pumping events) until a request for the path arrived; nullptr after the time limit.
    const LocalHttpServer::Request* waitFor(const QByteArray& method, const QString& path, int ms = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            for (const auto& request : server.requests()) {
                if (request.method == method && QUrl(QString::fromUtf8(request.target)).path() == path)
                    return &request;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        } while (timer.elapsed() < ms);
        return nullptr;
    }

    static std::optional<BrowserElement> field(BrowserPage* page, const QString& name)
    {
        const std::optional<PageFields> fields = page->ReadFields();
        if (!fields)
            return std::nullopt;
        for (const BrowserForm& form : fields->forms) {
            for (const BrowserElement& element : form.elements) {
                if (element.name == name)
                    return element;
            }
        }
        return std::nullopt;
    }

    // As the user types into the field.
    static void type(BrowserPage* page, const QString& name, const QString& value)
    {
        const std::optional<BrowserElement> element = field(page, name);
        ASSERT_TRUE(element) << name.toStdString();
        ASSERT_TRUE(page->SetValue(*element, value)) << page->ErrorString().toStdString();
    }

    // As the user presses the submit control of that name.
    static void press(BrowserPage* page, const QString& name)
    {
        const std::optional<BrowserElement> submitter = field(page, name);
        ASSERT_TRUE(submitter) << name.toStdString();
        const std::optional<PageFields> fields = page->ReadFields();
        ASSERT_TRUE(fields);
        ASSERT_TRUE(page->Submit(fields->forms.at(submitter->formIndex), &*submitter));
    }

    // The ids of the browser's open windows: the user's browser unless another is named.
    static QStringList windowIds(ChromiumBrowser* browser = BrowserAccess::Instance().Browser())
    {
        QStringList ids;
        if (browser) {
            for (const BrowserWindowInfo& window : browser->Windows())
                ids << window.id;
        }
        return ids;
    }

    static inline TempHome* s_home = nullptr;
    LocalHttpServer server;
};

} // namespace testsupport
