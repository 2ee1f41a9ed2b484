// Captures of pages on 127.0.0.1 in a real headless Chromium, through the engine as the web capture
// tool calls it.
#include "capture/CaptureFiles.h"
#include "capture/CaptureLog.h"
#include "capture/ChromiumCaptureBrowser.h"
#include "capture/PageCaptureEngine.h"
#include "capture/PageCaptureInfo.h"
#include "capture/PageCaptureOptionsParser.h"
#include "platform/browser/NavigationErrors.h"
#include "support/LocalHttpServer.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Registers a gtest environment that gives the tests an application object. gtest owns the
// pointer, and the constant exists only so the registration runs during static initialisation.
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new testsupport::ApplicationEnvironment);

// Two fixed divs fill the left half with red and the right half with blue at any scroll position.
// The 3000 px spacer makes the page taller than the window, so a vertical scroll bar would show at
// the right edge if one were drawn.
const QByteArray kHalves = R"(<html><head><title>Two Halves</title></head><body style="margin:0">
<div style="position:fixed;left:0;top:0;width:50%;height:100%;background:#ff0000"></div>
<div style="position:fixed;left:50%;top:0;width:50%;height:100%;background:#0000ff"></div>
<div style="height:3000px"></div></body></html>)";

// What the browser of a capture looked like while it ran.
struct SeenProfile
{
    // Written in SetUp while a capture runs and read by the test afterwards, so both sides take
    // this lock.
    std::mutex lock;
    QString folder;
    QFileDevice::Permissions permissions;
};

// Forwards to the real browser and notes its profile folder once it is set up.
class WatchedBrowser : public CaptureBrowser
{
public:
    WatchedBrowser(std::unique_ptr<ChromiumCaptureBrowser> browser, SeenProfile* seen)
        : m_browser(std::move(browser)), m_seen(seen)
    {
    }
    CaptureSetupResult SetUp(const TPageCaptureInfo& info) override
    {
        const CaptureSetupResult result = m_browser->SetUp(info);
        std::lock_guard guard(m_seen->lock);
        m_seen->folder = m_browser->ProfileFolder();
        m_seen->permissions = QFileInfo(m_seen->folder).permissions();
        return result;
    }
    void Navigate(const QString& url) override { m_browser->Navigate(url); }
    DocumentWait WaitForDocument(int waitMs) override { return m_browser->WaitForDocument(waitMs); }
    void ProcessPending() override { m_browser->ProcessPending(); }
    QString NavigationError() const override { return m_browser->NavigationError(); }
    int Percent() const override { return m_browser->Percent(); }
    QString Title() override { return m_browser->Title(); }
    CaptureRender Render() override { return m_browser->Render(); }
    void Release() override { m_browser->Release(); }

private:
    std::unique_ptr<ChromiumCaptureBrowser> m_browser;
    SeenProfile* m_seen;
};

class PageCaptureBrowserTest : public ::testing::Test
{
protected:
    PageCaptureBrowserTest()
    {
        serve("/halves", kHalves);
        // The factory makes a fresh WatchedBrowser around a new Chromium browser for each capture.
        // All of them report into the one `seen`, so it describes the most recent capture.
        parser = std::make_unique<TPageCaptureOptionsParser>([this]() -> std::unique_ptr<CaptureBrowser> {
            BrowserLaunchOptions options;
            options.localAddressesOnly = true;
            return std::make_unique<WatchedBrowser>(std::make_unique<ChromiumCaptureBrowser>(options), &seen);
        });
    }

    // Gives the local server a canned body for a path; the content type defaults to UTF-8 HTML.
    void serve(const QString& path, const QByteArray& body,
               const QByteArray& type = "text/html; charset=utf-8")
    {
        testsupport::LocalHttpServer::Response response;
        response.body = body;
        response.contentType = type;
        server.setResponse(path, response);
    }

    QString url(const QString& path) const { return server.url(path).toString(); }

    // The 20-second limit is shorter than the default of 60, so a capture that hangs fails the
    // test sooner. The image goes under the temporary home.
    TPageCaptureInfo request(const QString& path, const QString& fileName)
    {
        TPageCaptureInfo info;
        info.CapturePageURL = url(path);
        info.ImageFileName = home.file(fileName);
        info.CaptureTimeoutSeconds = 20;
        return info;
    }

    // Runs a capture to its end on the engine and leaves the outcome in info's Status, Message,
    // ImageFileName and PageTitle.
    void capture(TPageCaptureInfo& info) { parser->Engine()->CapturePage(info); }

    // Looks through every request the server has recorded so far, not only those of one capture.
    // Only the path part of each target is compared, so a query string does not hide a match.
    bool requested(const QString& path) const
    {
        for (const auto& request : server.requests()) {
            if (QUrl(QString::fromUtf8(request.target)).path() == path)
                return true;
        }
        return false;
    }

    // Asks the system `file` tool with -b, which prints only the description and not the file
    // name. Returns an empty string when the tool is not installed, and callers then skip that
    // check. It waits at most 10 seconds for the result.
    static QString fileType(const QString& path)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("file"));
        if (program.isEmpty())
            return {};
        QProcess process;
        process.start(program, {QStringLiteral("-b"), path});
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    testsupport::TempHome home;
    testsupport::LocalHttpServer server;
    SeenProfile seen;
    std::unique_ptr<TPageCaptureOptionsParser> parser;
};

TEST_F(PageCaptureBrowserTest, APageIsCapturedAtTheRequestedSize)
{
    struct Case
    {
        int width;
        int height;
    };
    for (const Case& size : {Case{800, 600}, Case{1024, 300}}) {
        SCOPED_TRACE(size.width);
        TPageCaptureInfo info = request("/halves", QStringLiteral("size-%1.png").arg(size.width));
        info.CapturePageWidth = size.width;
        info.CapturePageHeight = size.height;
        capture(info);

        ASSERT_EQ(info.Status, CaptureStatus::Captured) << info.Message.toStdString();
        // The name already ends in .png, so the engine keeps it unchanged.
        EXPECT_EQ(info.ImageFileName, home.file(QStringLiteral("size-%1.png").arg(size.width)));
        EXPECT_EQ(info.Message, QStringLiteral("Captured page image for URL \"%1\" saved to \"%2\"")
                                    .arg(info.CapturePageURL, info.ImageFileName));
        EXPECT_EQ(info.PageTitle, QStringLiteral("Two Halves"));
        const QImage image(info.ImageFileName);
        ASSERT_EQ(image.size(), QSize(size.width, size.height));
        // Samples at a quarter and three quarters of the width at mid-height, inside the red and
        // the blue halves. For 800x600 these are (200,300) and (600,300).
        EXPECT_EQ(image.pixelColor(size.width / 4, size.height / 2), QColor(255, 0, 0));
        EXPECT_EQ(image.pixelColor(size.width * 3 / 4, size.height / 2), QColor(0, 0, 255));
        // The page is taller than the window, yet no scroll bar covers its right edge.
        EXPECT_EQ(image.pixelColor(size.width - 2, size.height / 2), QColor(0, 0, 255));
    }
    // Counts add up over the engine's life: two captures give two captured and none outstanding.
    const auto counts = parser->Engine()->Counts();
    EXPECT_EQ(counts.outstanding, 0);
    EXPECT_EQ(counts.captured, 2);
}

TEST_F(PageCaptureBrowserTest, EachFormatGivesAFileItsReaderRecognises)
{
    struct Case
    {
        quint8 type;
        bool grey;
        const char* file;
        QByteArray readerFormat;
        const char* fileSays;
    };
    const Case cases[] = {
        {ImageType::Png, false, "shot", "png", "PNG image data"},
        {ImageType::Jpeg, false, "colour", "jpeg", "JPEG image data"},
        {ImageType::Jpeg, true, "grey", "jpeg", "JPEG image data"},
        {ImageType::Bmp, false, "shot", "bmp", "PC bitmap"},
        // Grey applies to JPEG only.
        {ImageType::Png, true, "png-grey", "png", "PNG image data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TPageCaptureInfo info = request("/halves", QString::fromLatin1(c.file));
        info.ImageFileType = c.type;
        info.ImageGrayscaleConvert = c.grey;
        info.ImageCompressionQuality = 300; // out of range: the encoder gets 100
        capture(info);
        ASSERT_EQ(info.Status, CaptureStatus::Captured) << info.Message.toStdString();
        EXPECT_EQ(info.ImageFileName, home.file(QString::fromLatin1(c.file)) + ImageFileExt(c.type));
        // The reader's format() must match the written type, so each file's content has to match
        // its extension.
        QImageReader reader(info.ImageFileName);
        EXPECT_EQ(reader.format(), c.readerFormat);
        const QImage image = reader.read();
        ASSERT_EQ(image.size(), QSize(800, 600));
        const QColor left = image.pixelColor(200, 300);
        // A grey JPEG has equal red and blue even in the red half. The colour bounds of 200 and 60
        // leave room for JPEG compression noise.
        if (c.grey && c.type == ImageType::Jpeg) {
            EXPECT_TRUE(image.isGrayscale());
            EXPECT_EQ(left.red(), left.blue());
        } else {
            EXPECT_FALSE(image.isGrayscale());
            EXPECT_GT(left.red(), 200);
            EXPECT_LT(left.blue(), 60);
        }
        if (c.type == ImageType::Jpeg) {
            // For JPEG the quality used is also written back into the request, so 300 reads back
            // as 100.
            EXPECT_EQ(info.ImageCompressionQuality, 100);
        }
        // The `file` tool gives an independent check of the format, apart from Qt's own reader.
        const QString said = fileType(info.ImageFileName);
        if (!said.isEmpty()) {
            EXPECT_TRUE(said.contains(QLatin1String(c.fileSays))) << said.toStdString();
        }
    }
}

TEST_F(PageCaptureBrowserTest, APageThatNeverFinishesLoadingTimesOut)
{
    testsupport::LocalHttpServer::Response never;
    // The image is held back for ten minutes, so the page never finishes loading within the
    // one-second limit.
    never.delayMs = 10 * 60 * 1000;
    never.contentType = "image/png";
    server.setResponse("/never.png", never);
    serve("/stuck", R"(<html><body><p>waiting</p><img src="/never.png"></body></html>)");

    TPageCaptureInfo info = request("/stuck", QStringLiteral("stuck.png"));
    // With one second the message must use the singular "1 second".
    info.CaptureTimeoutSeconds = 1;
    capture(info);

    EXPECT_EQ(info.Status, CaptureStatus::TimedOut);
    const QString start =
        QStringLiteral("Page capture for URL \"%1\" timed out after 1 second at ").arg(info.CapturePageURL);
    ASSERT_TRUE(info.Message.startsWith(start)) << info.Message.toStdString();
    ASSERT_TRUE(info.Message.endsWith(QLatin1String(" percent completion"))) << info.Message.toStdString();
    bool number = false;
    // After the fixed start the message reads, for example, "37 percent completion". The first
    // word, "37", is parsed as the percent.
    const int percent = info.Message.mid(start.size()).section(QLatin1Char(' '), 0, 0).toInt(&number);
    EXPECT_TRUE(number);
    EXPECT_LT(percent, 100);
    // The percent is below the default minimum of 100 needed to keep a page, so no image may be
    // saved.
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("stuck.png"))));
    EXPECT_EQ(parser->Engine()->Counts().timedOut, 1);
}

TEST_F(PageCaptureBrowserTest, APopUpWindowIsRefused)
{
    serve("/popup", "<html><body>popup</body></html>");
    // The script paints the page red if window.open returned a window and green if it returned
    // null. The test expects green, and it also expects that /popup was never fetched.
    serve("/opener", R"(<html><body style="margin:0"><script>
var w = window.open('/popup', 'other', 'width=300,height=300');
document.body.style.background = w ? '#ff0000' : '#00ff00';
</script></body></html>)");
    TPageCaptureInfo info = request("/opener", QStringLiteral("opener.png"));
    capture(info);
    ASSERT_EQ(info.Status, CaptureStatus::Captured) << info.Message.toStdString();
    EXPECT_EQ(QImage(info.ImageFileName).pixelColor(400, 300), QColor(0, 255, 0));
    EXPECT_FALSE(requested(QStringLiteral("/popup")));
}

TEST_F(PageCaptureBrowserTest, WithOverwriteOffATakenNameGetsTheUniqueSuffix)
{
    QFile taken(home.file(QStringLiteral("page.png")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("someone else's file");
    taken.close();

    TPageCaptureInfo first = request("/halves", QStringLiteral("page.png"));
    first.ImageFileOverwrite = false;
    capture(first);
    ASSERT_EQ(first.Status, CaptureStatus::Captured) << first.Message.toStdString();
    // The test expects the first capture to get "page 0.png". The second, with that name now taken
    // as well, gets "page 0 1.png", which puts the next suffix after the last taken name.
    EXPECT_EQ(first.ImageFileName, home.file(QStringLiteral("page 0.png")));

    TPageCaptureInfo second = request("/halves", QStringLiteral("page.png"));
    second.ImageFileOverwrite = false;
    capture(second);
    ASSERT_EQ(second.Status, CaptureStatus::Captured) << second.Message.toStdString();
    EXPECT_EQ(second.ImageFileName, home.file(QStringLiteral("page 0 1.png")));

    QFile original(home.file(QStringLiteral("page.png")));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), QByteArray("someone else's file"));
    EXPECT_EQ(QImage(first.ImageFileName).size(), QSize(800, 600));
    EXPECT_EQ(QImage(second.ImageFileName).size(), QSize(800, 600));
}

TEST_F(PageCaptureBrowserTest, TheDownloadOptionsMeanWhatTheySay)
{
    // A 40x40 red PNG made in memory and served as the page's image. The page stretches it over
    // the left half, 400x600.
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
    }
    serve("/red.png", png, "image/png");
    // White page, red image on the left, and a script that calls alert and then paints the
    // background green. In the defaults case the green background shows the script ran past the
    // alert.
    serve("/options", R"(<html><body style="margin:0;background:#ffffff">
<img src="/red.png" style="position:fixed;left:0;top:0;width:400px;height:600px">
<script>alert('hello'); document.body.style.background = '#00ff00';</script></body></html>)");

    struct Case
    {
        const char* name;
        TDownloadOptions options;
        QColor left;  // the image's place
        QColor right; // the page's background, painted by its script
        bool imageRequested;
    };
    // Defaults give red on the left and green on the right. With images off, the left shows the
    // green background and /red.png is never fetched. With scripts off, the image stays red and
    // the background stays white.
    const Case cases[] = {
        {"defaults", DefaultDownloadOptions, QColor(255, 0, 0), QColor(0, 255, 0), true},
        {"no images", DefaultDownloadOptions & ~TDownloadOptions(DLCTL_DLIMAGES), QColor(0, 255, 0),
         QColor(0, 255, 0), false},
        {"no scripts", DefaultDownloadOptions | DLCTL_NO_SCRIPTS, QColor(255, 0, 0), QColor(255, 255, 255),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps its requests across cases, so only those after this mark belong to this
        // capture.
        const qsizetype before = server.requests().size();
        TPageCaptureInfo info = request("/options", QString::fromLatin1(c.name));
        info.CaptureDownloadOptions = c.options;
        capture(info);
        ASSERT_EQ(info.Status, CaptureStatus::Captured) << info.Message.toStdString();
        const QImage image(info.ImageFileName);
        EXPECT_EQ(image.pixelColor(200, 300), c.left);
        EXPECT_EQ(image.pixelColor(600, 300), c.right);
        bool imageAsked = false;
        for (qsizetype i = before; i < server.requests().size(); ++i)
            imageAsked |=
                QUrl(QString::fromUtf8(server.requests()[i].target)).path() == QLatin1String("/red.png");
        EXPECT_EQ(imageAsked, c.imageRequested);
    }
}

TEST_F(PageCaptureBrowserTest, FramesAndForcedOfflineKeepTheirRequestsFromTheServer)
{
    serve("/inner", R"(<html><body style="margin:0;background:#ffff00"></body></html>)");
    // The frame covers the right half, from x 400 to 800, with yellow; the page around it is
    // white.
    serve("/framed", R"(<html><body style="margin:0;background:#ffffff">
<iframe src="/inner" style="position:fixed;left:400px;top:0;width:400px;height:600px;border:0"></iframe>
</body></html>)");

    struct Case
    {
        const char* name;
        TDownloadOptions options;
        bool pageAsked;
        bool frameAsked;
    };
    // With frames, both the page and the frame are fetched. Without frames, only the page is
    // fetched and the right half is not yellow. Forced offline fetches nothing, and the capture
    // fails.
    const Case cases[] = {
        {"frames", DefaultDownloadOptions, true, true},
        {"no frames", DefaultDownloadOptions | DLCTL_NO_FRAMEDOWNLOAD, true, false},
        {"forced offline", DefaultDownloadOptions | DLCTL_FORCEOFFLINE, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = server.requests().size();
        TPageCaptureInfo info = request("/framed", QString::fromLatin1(c.name));
        info.CaptureDownloadOptions = c.options;
        capture(info);
        if (c.pageAsked) {
            // A frame that may not load is left empty; the page around it is captured.
            ASSERT_EQ(info.Status, CaptureStatus::Captured) << info.Message.toStdString();
            const QImage image(info.ImageFileName);
            EXPECT_EQ(image.pixelColor(600, 300) == QColor(255, 255, 0), c.frameAsked);
        } else {
            // Offline the page itself cannot load: no picture of the browser's own page is taken.
            EXPECT_EQ(info.Status, CaptureStatus::Failed);
            // The message is the readable text for the browser's error code, then " - ", then the
            // URL.
            EXPECT_EQ(info.Message, NavigationErrorText(QStringLiteral("net::ERR_INTERNET_DISCONNECTED")) +
                                        QStringLiteral(" - ") + info.CapturePageURL);
            // No image exists under the requested name with the PNG extension the engine would
            // add.
            EXPECT_FALSE(
                QFileInfo::exists(home.file(QString::fromLatin1(c.name)) + ImageFileExt(ImageType::Png)));
        }
        QStringList asked;
        for (qsizetype i = before; i < server.requests().size(); ++i)
            asked << QUrl(QString::fromUtf8(server.requests()[i].target)).path();
        EXPECT_EQ(asked.contains(QStringLiteral("/framed")), c.pageAsked);
        EXPECT_EQ(asked.contains(QStringLiteral("/inner")), c.frameAsked);
    }
}

TEST_F(PageCaptureBrowserTest, VideosLoadOnlyWhenAllowed)
{
    // A media element holds the page's load back until its data came or failed, so by the
    // capture the browser has asked for the clip or been refused it.
    serve("/clip.webm", QByteArray(64, 'x'), "video/webm");
    serve("/video", R"(<html><body style="margin:0;background:#ffffff">
<video src="/clip.webm" preload="auto" autoplay muted width="400" height="300"></video></body></html>)");

    struct Case
    {
        const char* name;
        TDownloadOptions options;
        bool clipAsked;
    };
    // The default options do not include DLCTL_VIDEOS, so the clip must not be fetched.
    const Case cases[] = {
        {"defaults", DefaultDownloadOptions, false},
        {"videos", DefaultDownloadOptions | DLCTL_VIDEOS, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = server.requests().size();
        TPageCaptureInfo info = request("/video", QString::fromLatin1(c.name));
        info.CaptureDownloadOptions = c.options;
        capture(info);
        ASSERT_EQ(info.Status, CaptureStatus::Captured) << info.Message.toStdString();
        bool clipAsked = false;
        for (qsizetype i = before; i < server.requests().size(); ++i)
            clipAsked |=
                QUrl(QString::fromUtf8(server.requests()[i].target)).path() == QLatin1String("/clip.webm");
        EXPECT_EQ(clipAsked, c.clipAsked);
    }
}

TEST_F(PageCaptureBrowserTest, WithoutClientPullThePageAskedForStaysWhenItMovesOn)
{
    serve("/next", R"(<html><body style="margin:0;background:#00ff00"></body></html>)");
    // The page asks to move to /next twice, once by meta refresh and once by script. The test
    // expects neither to happen: the image stays red and /next is never fetched.
    serve("/pull", R"(<html><head><meta http-equiv="refresh" content="0;url=/next"></head>
<body style="margin:0;background:#ff0000"><script>location.replace('/next');</script></body></html>)");

    TPageCaptureInfo info = request("/pull", QStringLiteral("pull"));
    info.CaptureDownloadOptions = DefaultDownloadOptions | DLCTL_NO_CLIENTPULL;
    capture(info);
    ASSERT_EQ(info.Status, CaptureStatus::Captured) << info.Message.toStdString();
    EXPECT_EQ(QImage(info.ImageFileName).pixelColor(400, 300), QColor(255, 0, 0));
    EXPECT_FALSE(requested(QStringLiteral("/next")));
}

TEST_F(PageCaptureBrowserTest, AnAddressWithoutSchemeIsAWebAddress)
{
    QString value, error;
    const QString typed = QStringLiteral("127.0.0.1:%1/halves").arg(server.port());
    ASSERT_TRUE(TPageCaptureOptionsParser::ValidateURL(typed, value, error)) << error.toStdString();
    TPageCaptureInfo info = request("/halves", QStringLiteral("bare.png"));
    info.CapturePageURL = value;
    capture(info);
    ASSERT_EQ(info.Status, CaptureStatus::Captured) << info.Message.toStdString();
    EXPECT_EQ(QImage(info.ImageFileName).pixelColor(200, 300), QColor(255, 0, 0));
}

TEST_F(PageCaptureBrowserTest, TheCaptureUsesAThrowAwayProfileOfItsOwn)
{
    TPageCaptureInfo info = request("/halves", QStringLiteral("profile.png"));
    capture(info);
    ASSERT_EQ(info.Status, CaptureStatus::Captured) << info.Message.toStdString();
    std::lock_guard guard(seen.lock);
    ASSERT_FALSE(seen.folder.isEmpty());
    // The profile folder is expected to be open to its owner alone, read, write and execute. Qt
    // reports the User bits too, because the current user is the owner.
    EXPECT_EQ(seen.permissions, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    // The folder was removed once the capture ended.
    EXPECT_FALSE(QFileInfo::exists(seen.folder));
    // The program's own browser profile was never made.
    EXPECT_FALSE(QFileInfo::exists(ChromiumBrowser::DefaultProfileFolder()));
}

// A port on 127.0.0.1 that is taken but where nobody listens: a connection to it is refused, and
// nothing else can come to listen there while the object lives.
class ClosedPort
{
public:
    // Binds to port 0 on loopback so the system picks a free port, then reads that port back with
    // getsockname. listen is never called, so connections are refused while the binding keeps the
    // port taken. If any step fails, the port stays 0.
    ClosedPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~ClosedPort()
    {
        // Closing the socket gives the port back.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Copying is deleted so the descriptor is closed exactly once.
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

TEST_F(PageCaptureBrowserTest, AnUnreachableSiteEndsTheCaptureAtOnceWithoutAPicture)
{
    const ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    struct Case
    {
        const char* what;
        QString url;
        QString words;
    };
    // The .invalid top-level domain is reserved and never resolves, so the lookup fails without
    // needing any outside server.
    const Case cases[] = {
        {"a closed port", QStringLiteral("http://127.0.0.1:%1/").arg(closed.port()),
         NavigationErrorText(QStringLiteral("net::ERR_CONNECTION_REFUSED"))},
        {"a name that does not resolve", QStringLiteral("http://no-such-host.invalid/"),
         NavigationErrorText(QStringLiteral("net::ERR_NAME_NOT_RESOLVED"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPageCaptureInfo info = request("/halves", QStringLiteral("unreachable.png"));
        info.CapturePageURL = c.url;
        // Far longer than the test may take: a capture that waited for it would end with another
        // status.
        info.CaptureTimeoutSeconds = 120;
        capture(info);
        EXPECT_EQ(info.Status, CaptureStatus::Failed) << info.Message.toStdString();
        // The expected message is the readable error text, then " - ", then the URL asked for.
        EXPECT_EQ(info.Message, c.words + QStringLiteral(" - ") + c.url);
        EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("unreachable.png"))));
    }
    // Both failures count under other, and none as captured or timed out.
    EXPECT_EQ(parser->Engine()->Counts().other, 2);
    EXPECT_EQ(parser->Engine()->Counts().captured + parser->Engine()->Counts().timedOut, 0);
}

} // namespace
