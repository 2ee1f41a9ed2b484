// Reading a site's title and META tags for the entry editor: real headless Chromium against pages
// served on 127.0.0.1; the window opened for the reading must be gone afterwards.
#include "logon/PageInfoReader.h"

#include "logon/BrowserAccess.h"
#include "support/LocalBrowserFixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class PageInfoReaderTest : public LocalBrowserFixture
{
protected:
    PageInfoReaderTest()
    {
        // A window of the test's own keeps the browser running and takes the window the browser
        // opened at its start, so every window the reader uses is one it opened itself.
        keeper = BrowserAccess::Instance().OpenHiddenBrowser();
    }
    ~PageInfoReaderTest() override
    {
        if (keeper)
            keeper->Close();
    }

    // Reads the site and checks that the reading opened a window of its own and closed it.
    PageInfo readAndCheckWindow(const QString& site, PageInfoReader::Kind kind)
    {
        ChromiumBrowser* browser = BrowserAccess::Instance().HiddenBrowser();
        EXPECT_NE(browser, nullptr);
        if (!browser)
            return {};
        const QStringList before = windowIds(browser);
        QSignalSpy opened(browser, &ChromiumBrowser::windowOpened);
        const PageInfo info = reader.GetPageInfo(site, kind);
        imageSentWhenRead = imageSent;
        EXPECT_EQ(opened.count(), 1) << "the reading opens one window";
        const QString used =
            opened.isEmpty() ? QString() : opened.first().first().value<BrowserWindowInfo>().id;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !windowIds(browser).contains(used); }, 30000))
            << "the reading's window is closed afterwards";
        EXPECT_EQ(windowIds(browser), before);
        return info;
    }

    BrowserPage* keeper = nullptr;
    PageInfoReader reader;
    bool imageSent = false;         // a test's held image has been let go
    bool imageSentWhenRead = false; // ... by the time the reading came back
};

} // namespace

TEST_F(PageInfoReaderTest, ReadsTheTitleAsSoonAsThePageIsInteractive)
{
    ASSERT_NE(keeper, nullptr) << BrowserAccess::Instance().ErrorString().toStdString();
    serve("/home", R"(<html><head><title>Caf&eacute; &amp; Co</title>
<meta name="keywords" content="ignored for the title"></head>
<body><img src="/slow.png"></body></html>)");
    LocalHttpServer::Response slow;
    slow.body = "not really an image";
    slow.contentType = "image/png";
    slow.held = true;
    server.setResponse("/slow.png", slow);
    // The image stays away until the reading is over, so the page never completes while it is
    // read. A reader that waited for completion is let go after a limit well below its own
    // (ReadTimeoutMs) and then finds the image answered.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [this] {
        imageSent = true;
        server.release();
    });
    giveUp.start(PageInfoReader::ReadTimeoutMs * 2 / 3);

    const PageInfo info = readAndCheckWindow(url("/home"), PageInfoReader::Kind::Title);
    EXPECT_FALSE(imageSentWhenRead) << "read only after the image had come";
    EXPECT_TRUE(info.loaded) << reader.ErrorString().toStdString();
    EXPECT_EQ(info.title, QString::fromUtf8("Caf\u00e9 & Co"));
    EXPECT_FALSE(info.keywords.has_value()) << "the title button reads no META tags";
    EXPECT_FALSE(info.description.has_value());
}

TEST_F(PageInfoReaderTest, TheLaterKeywordsAndDescriptionTagsWin)
{
    ASSERT_NE(keeper, nullptr);
    serve("/meta", R"(<html><head><title>T</title>
<meta name="KEYWORDS" content="first, words">
<meta name="description" content="First description">
<meta name="author" content="Ann">
<meta http-equiv="keywords" content="second, words">
<meta name="Descr&#304;ption" content="not ASCII">
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
</head><body><meta name="DeScRiPtIoN" content="Later description"></body></html>)");
    const PageInfo info = readAndCheckWindow(url("/meta"), PageInfoReader::Kind::MetaTags);
    ASSERT_TRUE(info.loaded) << reader.ErrorString().toStdString();
    EXPECT_EQ(info.keywords, "second, words");
    EXPECT_EQ(info.description, "Later description");
    EXPECT_EQ(info.title, "") << "the keywords button reads no title";
}

TEST_F(PageInfoReaderTest, APageWithoutMetaTagsLeavesBothAbsent)
{
    ASSERT_NE(keeper, nullptr);
    serve("/bare", "<html><head><title>Bare</title></head><body>text</body></html>");
    const PageInfo info = readAndCheckWindow(url("/bare"), PageInfoReader::Kind::MetaTags);
    EXPECT_TRUE(info.loaded);
    EXPECT_FALSE(info.keywords.has_value());
    EXPECT_FALSE(info.description.has_value());
}

TEST_F(PageInfoReaderTest, OnlyElementsWhoseTagNameIsExactlyMetaCount)
{
    ASSERT_NE(keeper, nullptr);
    // An XHTML document gives its tag names in lower case.
    serve("/xhtml", R"(<?xml version="1.0"?><html xmlns="http://www.w3.org/1999/xhtml"><head>
<title>X</title><meta name="keywords" content="lower-case tag"/></head><body/></html>)",
          "application/xhtml+xml");
    const PageInfo info = readAndCheckWindow(url("/xhtml"), PageInfoReader::Kind::MetaTags);
    EXPECT_TRUE(info.loaded);
    EXPECT_FALSE(info.keywords.has_value());
}

TEST_F(PageInfoReaderTest, AnUnreachableSiteIsNotLoadedAndItsWindowIsClosed)
{
    ASSERT_NE(keeper, nullptr);
    const QString site = QString("http://127.0.0.1:%1/").arg(LocalHttpServer::closedPort());
    for (const PageInfoReader::Kind kind : {PageInfoReader::Kind::Title, PageInfoReader::Kind::MetaTags}) {
        const PageInfo info = readAndCheckWindow(site, kind);
        EXPECT_FALSE(info.loaded);
        EXPECT_FALSE(reader.ErrorString().isEmpty());
        EXPECT_EQ(info.title, "");
        EXPECT_FALSE(info.keywords.has_value());
    }
}

TEST(PageInfoMetaRuleTest, PicksTheTagsByTheirHttpEquivOrName)
{
    struct Case
    {
        const char* what;
        QList<BrowserMetaTag> tags;
        std::optional<QString> keywords;
        std::optional<QString> description;
    } cases[] = {
        {"no tags", {}, std::nullopt, std::nullopt},
        {"name, any ASCII case", {{"META", "", "kEyWoRdS", "k"}, {"META", "", "DESCRIPTION", "d"}}, "k", "d"},
        {"http-equiv counts as well", {{"META", "Keywords", "", "k"}}, "k", std::nullopt},
        {"either attribute may say it", {{"META", "refresh", "keywords", "k"}}, "k", std::nullopt},
        {"keywords first, then description",
         {{"META", "description", "keywords", "both"}},
         "both",
         std::nullopt},
        {"later wins", {{"META", "", "keywords", "a"}, {"META", "KEYWORDS", "", "b"}}, "b", std::nullopt},
        {"an empty content still replaces",
         {{"META", "", "keywords", "a"}, {"META", "", "keywords", ""}},
         "",
         std::nullopt},
        {"tag name must be exactly META",
         {{"meta", "", "keywords", "k"}, {"Meta", "", "description", "d"}},
         std::nullopt,
         std::nullopt},
        {"only ASCII letters fold",
         {{"META", "", QString::fromUtf8("KEYWORD\u017F"), "k"}},
         std::nullopt,
         std::nullopt},
        {"other names are ignored",
         {{"META", "", "keyword", "k"}, {"META", "", "author", "a"}},
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        PageInfo info;
        PageInfoReader::TakeMetaTags(c.tags, info);
        EXPECT_EQ(info.keywords, c.keywords) << c.what;
        EXPECT_EQ(info.description, c.description) << c.what;
    }
}
