// The restore on a thread of its own when the application quits while the restoring thread waits
// for an answer of the calling thread (progress shown, an overwrite question): the quit ends the
// loop the restore runs, and both threads still end, with the restore cancelled and the files as
// they were.
#include "tools/transfer/BackgroundRestore.h"

#include "ZipFixtures.h"
#include "store/DataFile.h"
#include "store/DataFileFixtures.h"
#include "support/TestApplication.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A quit leaves every event loop of the thread at once until the application's own loop runs
// again, as it does in the program after a quit that it survives.
void runTheApplicationsLoopOnce()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

class BackgroundRestoreTest : public ::testing::Test
{
protected:
    BackgroundRestoreTest()
    {
        TestApplication();
        QDir().mkpath(target());
    }
    ~BackgroundRestoreTest() override { runTheApplicationsLoopOnce(); }

    QString target() const { return work.filePath("target"); }

    QTemporaryDir work;
};

} // namespace

TEST_F(BackgroundRestoreTest, AQuitWhileTheRestoreWaitsForAnAnswerCancelsItAndBothThreadsEnd)
{
    // Several pieces of the restore's writing each.
    const QByteArray bytes = DataFileMember(300000);
    const QString archive = work.filePath("backup.zip");
    MakeZip(archive, {{"a.qvkx", bytes}, {"b.qvkx", bytes}});
    const auto quit = [] { QCoreApplication::exit(0); };
    const auto quitOnceBack = [] { QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }); };
    const struct
    {
        const char* what;
        // Called on the calling thread while the restoring thread waits for the answer.
        std::function<void()> inQuestion;
        std::function<void()> inProgress;
    } cases[] = {
        {"the quit comes while the overwrite question is asked", quit, {}},
        {"the quit comes while the progress is shown", {}, quit},
        {"the quit comes once the progress is shown, while the next answer is waited for", {}, quitOnceBack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(target() + "/a.qvkx", "old a");
        WriteFile(target() + "/b.qvkx", "old b");
        QStringList asked;
        int shown = 0;
        BackgroundRestore run;
        const RestoreResult result = run.Run(
            archive, target(), {},
            [&](const QString& path, bool) {
                asked << path;
                if (asked.size() == 1 && c.inQuestion)
                    c.inQuestion();
                return OverwriteAnswer::Yes;
            },
            [&](qint64, qint64) {
                if (++shown == 1 && c.inProgress)
                    c.inProgress();
            });

        // Here both threads have ended: the run joins its thread before it returns.
        EXPECT_FALSE(run.Running());
        EXPECT_GE(shown, c.inProgress ? 1 : 0);
        EXPECT_TRUE(result.cancelled);
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(asked, QStringList{target() + "/a.qvkx"}) << "the restore went on after the quit";
        EXPECT_EQ(ReadFile(target() + "/a.qvkx"), "old a");
        EXPECT_EQ(ReadFile(target() + "/b.qvkx"), "old b");
        EXPECT_EQ(QDir(target()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  (QStringList{"a.qvkx", "b.qvkx"}));
        runTheApplicationsLoopOnce();
    }
}
