// The engine and its capture threads over a fake browser: statuses, messages, time-outs on the
// engine's clock, cancelling, the gate of the queue and the end of the engine.
#include "capture/PageCaptureEngine.h"

#include "FakeCaptureBrowser.h"
#include "capture/CaptureLog.h"
#include "capture/PageCaptureInfo.h"
#include "capture/PageCaptureOptionsParser.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QFileInfo>
#include <QImage>
#include <QMetaObject>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Registers a gtest environment that gives the tests an application object; gtest owns the
// pointer.
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new testsupport::ApplicationEnvironment);

class PageCaptureEngineTest : public ::testing::Test
{
protected:
    PageCaptureEngineTest()
    {
        // The fakes move the same clock the engine reads, so each pending wait moves the engine's
        // time forward by the wait it asked for.
        script.clock = &clock;
        parser = std::make_unique<TPageCaptureOptionsParser>(
            [this] { return std::make_unique<FakeCaptureBrowser>(&script); });
        // FakeClock holds an atomic and cannot be copied. std::ref makes the engine call this
        // fixture's clock itself.
        engine()->SetClock(std::ref(clock));
        // The log callback may run on a capture thread while the test reads the list, so both
        // sides take logLock. Each entry is copied out of its unique_ptr.
        parser->Log()->SetCallback([this](std::unique_ptr<TLogEntryInfo> entry) {
            std::lock_guard guard(logLock);
            log.push_back(*entry);
        });
    }

    TMultithreadedPageCaptureEngine* engine() const { return parser->Engine(); }

    TPageCaptureInfo request()
    {
        TPageCaptureInfo info;
        info.CapturePageURL = QStringLiteral("http://www.example.com/start");
        info.ImageFilePath = home.path();
        return info;
    }

    bool logged(quint8 type, const QString& text)
    {
        std::lock_guard guard(logLock);
        for (const TLogEntryInfo& entry : log) {
            // Matches only an entry with this exact type and exact text.
            if (entry.EntryType == type && entry.Text == text)
                return true;
        }
        return false;
    }

    testsupport::TempHome home;
    FakeClock clock;
    FakeScript script;
    std::mutex logLock;
    std::vector<TLogEntryInfo> log;
    std::unique_ptr<TPageCaptureOptionsParser> parser;
};

TEST(PageCaptureInfoTest, ANewRequestHasTheDefaults)
{
    const TPageCaptureInfo info;
    EXPECT_TRUE(info.CapturePageURL.isEmpty());
    EXPECT_EQ(info.CapturePageWidth, 800);
    EXPECT_EQ(info.CapturePageHeight, 600);
    EXPECT_EQ(info.CaptureTimeoutSeconds, 60);
    EXPECT_EQ(info.CaptureMinProgressToKeep, 100);
    EXPECT_EQ(info.ImageCompressionQuality, 80);
    EXPECT_EQ(info.ImageFileType, ImageType::Png);
    EXPECT_EQ(info.ImageResizePercent, 100);
    EXPECT_TRUE(info.ImageFileOverwrite);
    EXPECT_FALSE(info.ImageGrayscaleConvert);
    EXPECT_EQ(info.Status, CaptureStatus::NotStarted);
    // The default options for a new request, as a bit set.
    EXPECT_EQ(info.CaptureDownloadOptions,
              TDownloadOptions(DLCTL_DLIMAGES | DLCTL_NO_JAVA | DLCTL_NO_RUNACTIVEXCTLS |
                               DLCTL_NO_DLACTIVEXCTLS | DLCTL_NO_BEHAVIORS | DLCTL_NO_METACHARSET |
                               DLCTL_URL_ENCODING_ENABLE_UTF8 | DLCTL_NO_CLIENTPULL | DLCTL_SILENT |
                               DLCTL_OFFLINE));
}

TEST(ProgressPercentTest, FollowsTheProgressFormula)
{
    struct Case
    {
        qint64 progress;
        qint64 maximum;
        int percent;
    };
    // A maximum of 0 gives 0 instead of dividing by zero. The result is truncated, so 1/3 gives 33
    // and 999/1000 gives 99, not 100. Progress above the maximum is capped at 100, so 1200/1000
    // gives 100.
    for (const Case& c :
         {Case{5, 0, 0}, Case{25, 50, 50}, Case{1, 3, 33}, Case{250, 1000, 25}, Case{999, 1000, 99},
          Case{1000, 1000, 100}, Case{1200, 1000, 100}, Case{0, 7, 0}, Case{150, 250, 75}}) {
        EXPECT_EQ(ProgressPercent(c.progress, c.maximum), c.percent) << c.progress << "/" << c.maximum;
    }
}

TEST_F(PageCaptureEngineTest, ACompletedPageIsSavedAndCounted)
{
    TPageCaptureInfo info = request();
    script.title = QStringLiteral("Example Domain");
    engine()->CapturePage(info);

    // The file takes the page title as its name, plus .png, in ImageFilePath.
    const QString path = home.path() + QStringLiteral("/Example Domain.png");
    ASSERT_EQ(info.Status, CaptureStatus::Captured) << info.Message.toStdString();
    EXPECT_EQ(info.ImageFileName, path);
    EXPECT_EQ(info.PageTitle, QStringLiteral("Example Domain"));
    const QString message =
        QStringLiteral("Captured page image for URL \"http://www.example.com/start\" saved to \"%1\"")
            .arg(path);
    EXPECT_EQ(info.Message, message);
    EXPECT_TRUE(logged(LogEntryType::Success, message));
    EXPECT_EQ(QImage(path).size(), QSize(800, 600));
    const auto counts = engine()->Counts();
    EXPECT_EQ(counts.outstanding, 0);
    EXPECT_EQ(counts.captured, 1);
    EXPECT_EQ(counts.timedOut + counts.other, 0);
    // One fake browser is made for the capture and destroyed once it ends.
    EXPECT_EQ(script.made.load(), 1);
    EXPECT_EQ(script.destroyed.load(), 1);
}

TEST_F(PageCaptureEngineTest, APageThatDoesNotCompleteTimesOutOnTheEnginesClock)
{
    struct Case
    {
        int timeout;
        int percent;
        int minimum;
        quint8 status;
        const char* message;
    };
    // A time-out of 0 reads "0 seconds" and 1 reads "1 second". In the last case, 70 percent meets
    // the minimum of 50, so the page is captured despite the time-out, and the success entry below
    // is logged.
    const Case cases[] = {
        {60, 40, 100, CaptureStatus::TimedOut,
         "Page capture for URL \"http://www.example.com/start\" timed out after 60 seconds at 40 percent "
         "completion"},
        {1, 99, 100, CaptureStatus::TimedOut,
         "Page capture for URL \"http://www.example.com/start\" timed out after 1 second at 99 percent "
         "completion"},
        {0, 0, 100, CaptureStatus::TimedOut,
         "Page capture for URL \"http://www.example.com/start\" timed out after 0 seconds at 0 percent "
         "completion"},
        {5, 70, 50, CaptureStatus::Captured, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout);
        // The clock restarts from the same value for each case so that elapsed time can be
        // measured. Every pending wait adds the engine's wait length to it.
        clock.ms = 1000000;
        script.completes = false;
        script.percent = c.percent;
        TPageCaptureInfo info = request();
        info.CaptureTimeoutSeconds = c.timeout;
        info.CaptureMinProgressToKeep = c.minimum;
        engine()->CapturePage(info);
        EXPECT_EQ(info.Status, c.status) << info.Message.toStdString();
        // A time-out of n seconds gives up once more than n whole seconds have passed.
        EXPECT_GE(clock.ms - 1000000, (c.timeout + 1) * 1000);
        // The 200 ms margin bounds how far the engine may overshoot. For a 60-second limit the
        // capture must stop between 61000 and 61199 ms after it began.
        EXPECT_LT(clock.ms - 1000000, (c.timeout + 1) * 1000 + 200);
        if (c.message) {
            EXPECT_EQ(info.Message, QString::fromUtf8(c.message));
        }
    }
    EXPECT_TRUE(
        logged(LogEntryType::Success,
               QStringLiteral("Page capture for URL \"http://www.example.com/start\" timed out after 5 "
                              "seconds at 70 percent completion but was sufficiently complete to capture a "
                              "page image (minimum required completion percent was set to 50)")));
    // The three time-outs count as timed out, and the one kept despite its time-out counts as
    // captured.
    EXPECT_EQ(engine()->Counts().timedOut, 3);
    EXPECT_EQ(engine()->Counts().captured, 1);
}

TEST_F(PageCaptureEngineTest, ImageTypesWithoutAnEncoderFail)
{
    struct Case
    {
        quint8 type;
        const char* message;
    };
    // GIF is a known type with no encoder. 7 is not a known type, and its message names the value
    // instead.
    for (const Case& c :
         {Case{ImageType::Gif, "Failed to capture page for URL \"http://www.example.com/start\" (GIF "
                               "pictures are not written by this program)"},
          Case{7,
               "Unexpected PageCaptureInfo.ImageFileType of 7 for URL \"http://www.example.com/start\""}}) {
        TPageCaptureInfo info = request();
        info.ImageFileType = c.type;
        engine()->CapturePage(info);
        EXPECT_EQ(info.Status, CaptureStatus::Failed);
        EXPECT_EQ(info.Message, QString::fromUtf8(c.message));
        EXPECT_TRUE(logged(LogEntryType::Error, info.Message));
    }
    // No failed case may leave a file behind.
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(engine()->Counts().other, 2);
}

TEST_F(PageCaptureEngineTest, ARenderThatFailsSaysWhyInTheRequest)
{
    struct Case
    {
        bool noDocument;
        const char* error;
        const char* message;
    };
    // A missing document gives the load-failure text. A render error is reported as "Draw Result:
    // ", the error, " - " and the URL.
    for (const Case& c :
         {Case{true, "", "Failed to load document; the URL may be invalid - http://www.example.com/start"},
          Case{false, "no frame", "Draw Result: no frame - http://www.example.com/start"}}) {
        script.noDocument = c.noDocument;
        script.renderError = QString::fromUtf8(c.error);
        TPageCaptureInfo info = request();
        engine()->CapturePage(info);
        EXPECT_EQ(info.Status, CaptureStatus::Failed);
        EXPECT_EQ(info.Message, QString::fromUtf8(c.message));
        EXPECT_TRUE(logged(LogEntryType::Error, info.Message));
    }
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(PageCaptureEngineTest, AFailedNavigationEndsTheCaptureWithTheLogOnsWords)
{
    struct Case
    {
        const char* error;
        const char* message;
    };
    // Known browser error codes become readable words. Text that is not a known code is passed on
    // as it stands, followed by " - " and the URL.
    for (const Case& c :
         {Case{"net::ERR_NAME_NOT_RESOLVED",
               "The site could not be reached: host not found - http://www.example.com/start"},
          Case{"net::ERR_CONNECTION_REFUSED",
               "The site could not be reached: the connection was refused - http://www.example.com/start"},
          Case{"Cannot navigate to invalid URL",
               "Cannot navigate to invalid URL - http://www.example.com/start"}}) {
        SCOPED_TRACE(c.error);
        script.navigationError = QString::fromUtf8(c.error);
        script.completes = false;
        TPageCaptureInfo info = request();
        // The fake moves the clock on at each failed wait, so a capture that kept waiting would
        // end as TimedOut. Failed shows the engine stops at the first failed wait.
        info.CaptureTimeoutSeconds = 600;
        engine()->CapturePage(info);
        EXPECT_EQ(info.Status, CaptureStatus::Failed);
        EXPECT_EQ(info.Message, QString::fromUtf8(c.message));
        EXPECT_TRUE(logged(LogEntryType::Error, info.Message));
    }
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(engine()->Counts().other, 3);
}

TEST_F(PageCaptureEngineTest, ABrowserThatCannotStartFailsTheCapture)
{
    // SetUp reports failure at the browser-creation step with this text, which is carried into the
    // message after "Exception Message = ".
    script.setup = {CaptureSetupStep::CreateBrowser, QStringLiteral("no browser here")};
    TPageCaptureInfo info = request();
    engine()->CapturePage(info);
    EXPECT_EQ(info.Status, CaptureStatus::Failed);
    EXPECT_EQ(info.Message, QStringLiteral("Error creating embeddeb web browser control for URL "
                                           "\"http://www.example.com/start\"; Exception Address = 00000000; "
                                           "Exception Message = no browser here"));
    // The browser is destroyed even though it never started.
    EXPECT_EQ(script.destroyed.load(), 1);
}

TEST_F(PageCaptureEngineTest, TheCallersEventLoopRunsAndCancelEndsTheCapture)
{
    // The capture never completes by itself and its time never runs out: only Cancel ends it, and
    // Cancel can only run if CapturePage keeps the caller's event loop going.
    script.completes = false;
    script.clock = nullptr;
    QSignalSpy running(engine(), &TMultithreadedPageCaptureEngine::captureRunningChanged);
    // The Cancel is posted as a queued call, so it runs only when the thread that owns the engine
    // processes events during CapturePage.
    script.onFirstWait = [this] {
        QMetaObject::invokeMethod(
            engine(), [this] { engine()->Cancel(); }, Qt::QueuedConnection);
    };
    TPageCaptureInfo info = request();
    engine()->CapturePage(info);

    EXPECT_EQ(info.Status, CaptureStatus::Terminated);
    EXPECT_EQ(info.Message, QStringLiteral("Page capture process terminated prior to completion for URL "
                                           "\"http://www.example.com/start\""));
    EXPECT_TRUE(logged(LogEntryType::Warning, info.Message));
    // captureRunningChanged fires twice, first with true when the capture starts and then with
    // false when it ends.
    ASSERT_EQ(running.count(), 2);
    EXPECT_TRUE(running.at(0).at(0).toBool());
    EXPECT_FALSE(running.at(1).at(0).toBool());
    EXPECT_EQ(engine()->Counts().other, 1);
    EXPECT_EQ(engine()->Counts().outstanding, 0);
}

TEST_F(PageCaptureEngineTest, TheGateLetsOneQueuedCaptureRunAtATime)
{
    script.held = true;
    std::mutex doneLock;
    std::vector<std::pair<QString, quint8>> done;
    std::condition_variable doneChanged;
    // One capture thread for two queued requests, so they must run one after the other.
    engine()->SetMaxCaptureThreads(1);
    engine()->SetOnDone([&](std::unique_ptr<TPageCaptureInfo> info) {
        std::lock_guard guard(doneLock);
        done.emplace_back(info->CapturePageURL, info->Status);
        doneChanged.notify_all();
    });
    for (const char* url : {"http://first.example/", "http://second.example/"}) {
        auto info = std::make_unique<TPageCaptureInfo>(request());
        info->CapturePageURL = QString::fromLatin1(url);
        info->ImageFileName = QString::fromLatin1(url).mid(7, 5);
        engine()->Enqueue(std::move(info));
    }

    // The first capture is inside its held wait, so its browser exists while the second request is
    // still queued.
    ASSERT_TRUE(script.waitUntilEntered(1));
    // The first holds the only slot, so the second has not been started.
    EXPECT_EQ(script.made.load(), 1);
    EXPECT_EQ(engine()->ThreadCount().Count(), 1);
    EXPECT_EQ(engine()->QueuedCount(), 1);

    // Releasing the held wait lets the first capture finish and frees the slot for the second.
    script.release();
    ASSERT_TRUE(script.waitUntilEntered(2));
    EXPECT_EQ(script.made.load(), 2);
    script.release();
    {
        std::unique_lock guard(doneLock);
        // OnDone may run on another thread, so the list is read under doneLock. The wait ends as
        // soon as both captures have reported, first and then second.
        ASSERT_TRUE(doneChanged.wait_for(guard, std::chrono::seconds(30), [&] { return done.size() == 2; }));
        EXPECT_EQ(done[0], std::make_pair(QStringLiteral("http://first.example/"), CaptureStatus::Captured));
        EXPECT_EQ(done[1], std::make_pair(QStringLiteral("http://second.example/"), CaptureStatus::Captured));
    }
    EXPECT_TRUE(QFileInfo::exists(home.path() + QStringLiteral("/first.png")));
    EXPECT_TRUE(QFileInfo::exists(home.path() + QStringLiteral("/secon.png")));
}

TEST_F(PageCaptureEngineTest, DestroyingTheParserEndsAndJoinsTheEnginesThreads)
{
    script.held = true;
    std::atomic<int> doneStatus{-1};
    engine()->SetOnDone([&](std::unique_ptr<TPageCaptureInfo> info) { doneStatus = info->Status; });
    engine()->Enqueue(std::make_unique<TPageCaptureInfo>(request()));
    ASSERT_TRUE(script.waitUntilEntered(1));

    // The capture is still held. Destroying the parser must ask the thread to stop, and the fake
    // notices within 10 ms. The thread must then be joined before the log is gone, or the checks
    // below would fail.
    parser.reset();

    // The capture was ended and its thread had finished before the log went away.
    EXPECT_EQ(doneStatus.load(), CaptureStatus::Terminated);
    EXPECT_EQ(script.destroyed.load(), 1);
    std::lock_guard guard(logLock);
    bool warned = false;
    for (const TLogEntryInfo& entry : log)
        warned |= entry.Text.startsWith(QLatin1String("Page capture process terminated prior to completion"));
    EXPECT_TRUE(warned);
}

TEST_F(PageCaptureEngineTest, AnIdleEngineEndsWhenItsParserIsDestroyed)
{
    TPageCaptureInfo info = request();
    engine()->CapturePage(info);
    ASSERT_EQ(info.Status, CaptureStatus::Captured);
    // An engine with no work must also end without blocking. Its only browser was already
    // destroyed after the capture.
    parser.reset();
    EXPECT_EQ(script.destroyed.load(), 1);
}

} // namespace
