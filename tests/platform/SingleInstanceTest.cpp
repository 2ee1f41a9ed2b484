#include "platform/SingleInstance.h"

#include "support/ScopedEnvironment.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::ScopedEnvironment;

namespace {

const int ProcessTimeoutMs = 20000;

// The first instance answers from the event loop, which needs an application object.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "test_platform_SingleInstanceTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

struct HelperResult
{
    bool finished = false;
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

// The mode bits of what is at path itself (a symbolic link is not followed); -1 when nothing is.
int modeAt(const QString& path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

bool makeFolder(const QString& path, mode_t mode)
{
    return ::mkdir(QFile::encodeName(path).constData(), mode) == 0 &&
           ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Runs the event loop until the instance has ended every connection it took, each request
// carried out or dropped.
bool allConnectionsEnded(const SingleInstance& instance)
{
    return QTest::qWaitFor([&] { return instance.findChildren<QLocalSocket*>().isEmpty(); },
                           ProcessTimeoutMs);
}

bool isEmptyFolder(const QString& path)
{
    return QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureApplication(); }

    void startHelper(QProcess& process, const QStringList& arguments = {})
    {
        process.setProgram(QStringLiteral(QUILLABY_SINGLE_INSTANCE_HELPER));
        process.setArguments(arguments);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start();
        ASSERT_TRUE(process.waitForStarted(ProcessTimeoutMs));
    }

    // A helper that is the first instance and waits for a later one.
    void startServingHelper(QProcess& process)
    {
        ASSERT_NO_FATAL_FAILURE(startHelper(process, {"--serve"}));
        ASSERT_TRUE(process.waitForReadyRead(ProcessTimeoutMs));
        ASSERT_EQ(process.readLine().trimmed(), "first");
    }

    // Runs the event loop until the helper ends, so that this process can answer it meanwhile.
    HelperResult finishHelper(QProcess& process)
    {
        HelperResult result;
        result.finished =
            QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, ProcessTimeoutMs);
        if (!result.finished) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        if (process.exitStatus() == QProcess::NormalExit)
            result.exitCode = process.exitCode();
        result.lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        result.errors = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    HelperResult runHelper(const QStringList& arguments = {})
    {
        QProcess process;
        startHelper(process, arguments);
        return finishHelper(process);
    }

    // The instance folder of the user in this scratch temporary folder.
    QString privateFolder() const { return scratch.filePath("quillaby-" + QString::number(::getuid())); }

    testsupport::TempHome home;
    // Every test runs as in a session without a runtime folder, in a temporary folder of its own.
    QTemporaryDir scratch;
    ScopedEnvironment temporaryFolder{"TMPDIR", scratch.path()};
    ScopedEnvironment noRuntimeFolder{"XDG_RUNTIME_DIR", QString()};
};

TEST_F(SingleInstanceTest, ASecondProcessActivatesTheFirstAndEnds)
{
    SingleInstance first;
    first.CreateInstanceMutex("QVK");
    ASSERT_TRUE(first.IsFirstInstance());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);

    const HelperResult helper = runHelper();
    ASSERT_TRUE(helper.finished);
    EXPECT_EQ(helper.lines, QStringList({"second"}));
    EXPECT_EQ(helper.exitCode, 0);
    EXPECT_EQ(activations.count(), 1);
}

TEST_F(SingleInstanceTest, ThisProcessAsSecondActivatesAFirstProcess)
{
    QProcess firstProcess;
    ASSERT_NO_FATAL_FAILURE(startServingHelper(firstProcess));

    SingleInstance second;
    second.CreateInstanceMutex("QVK");
    EXPECT_FALSE(second.IsFirstInstance());
    EXPECT_TRUE(second.ActivateFirstInstance().confirmed);

    const HelperResult helper = finishHelper(firstProcess);
    ASSERT_TRUE(helper.finished);
    EXPECT_EQ(helper.lines, QStringList({"activated"}));
    EXPECT_EQ(helper.exitCode, 0);
}

TEST_F(SingleInstanceTest, ASecondProcessHandsItsFileToTheFirstWhole)
{
    SingleInstance first;
    first.CreateInstanceMutex("QVK");
    ASSERT_TRUE(first.IsFirstInstance());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    QSignalSpy files(&first, &SingleInstance::fileHandedOver);

    const QString longest = "/" + QString(4000, QLatin1Char('d')) + "/x.qvkx";
    const QStringList paths = {"/home/ann/My Data/qvk-data.qvkx", "/tmp/line\nbreak\nactivate\n.qvkx",
                               QString::fromUtf8("/home/zo\u00eb/\u65e5\u672c/\"quoted\" $HOME.qvkx"),
                               longest};
    for (const QString& path : paths) {
        const HelperResult helper = runHelper({"--open", path});
        ASSERT_TRUE(helper.finished);
        EXPECT_EQ(helper.lines, QStringList({"second"}));
        EXPECT_EQ(helper.exitCode, 0) << path.left(60).toStdString();
    }
    ASSERT_EQ(files.count(), paths.size());
    for (int i = 0; i < paths.size(); ++i)
        EXPECT_EQ(files.at(i).at(0).toString(), paths.at(i));
    EXPECT_EQ(activations.count(), 0);

    // Only an absolute path of a size Linux accepts goes over; nothing is sent otherwise.
    SingleInstance second;
    second.CreateInstanceMutex("QVK");
    ASSERT_FALSE(second.IsFirstInstance());
    EXPECT_FALSE(second.HandOverFile("relative/qvk-data.qvkx", 500).confirmed);
    EXPECT_FALSE(second.HandOverFile("/" + QString(5000, QLatin1Char('d')), 500).confirmed);
    QCoreApplication::processEvents();
    EXPECT_EQ(files.count(), paths.size());
}

TEST_F(SingleInstanceTest, AFileALaterStartGaveUpOnIsNeverOpenedWhenTheBusyInstanceGetsToIt)
{
    SingleInstance first;
    first.CreateInstanceMutex("QVK");
    ASSERT_TRUE(first.IsFirstInstance());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    QSignalSpy files(&first, &SingleInstance::fileHandedOver);

    // This instance is busy: its event loop does not run until the later start has ended.
    const QString path = "/home/ann/given up.qvkx";
    QProcess later;
    ASSERT_NO_FATAL_FAILURE(startHelper(later, {"--open", path, "--wait", "300"}));
    ASSERT_TRUE(later.waitForFinished(ProcessTimeoutMs));
    EXPECT_EQ(later.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(later.readAllStandardError()).trimmed(),
              "Quillaby is already running but does not answer: the file " + path + " was not opened.");

    // Free again, the instance reads the request that waited for it, and a later start after it
    // comes to the front; once no connection is left, the file given up on has not been opened.
    const HelperResult activation = runHelper();
    ASSERT_TRUE(activation.finished);
    EXPECT_EQ(activation.exitCode, 0) << activation.errors.toStdString();
    ASSERT_TRUE(allConnectionsEnded(first));
    EXPECT_EQ(files.count(), 0);
    EXPECT_EQ(activations.count(), 1);
}

TEST_F(SingleInstanceTest, ALaterStartStillWaitingWhenTheBusyInstanceAnswersHasItsFileOpened)
{
    SingleInstance first;
    first.CreateInstanceMutex("QVK");
    ASSERT_TRUE(first.IsFirstInstance());
    QSignalSpy files(&first, &SingleInstance::fileHandedOver);

    // This instance is busy until the later start has connected and waits for its answer.
    const QString path = "/home/ann/waited for.qvkx";
    QProcess later;
    ASSERT_NO_FATAL_FAILURE(startHelper(later, {"--open", path, "--wait", "60000"}));
    auto* server = first.findChild<QLocalServer*>();
    ASSERT_NE(server, nullptr);
    // The connection is taken here, without the event loop that would read its request.
    bool timedOut = true;
    server->waitForNewConnection(ProcessTimeoutMs, &timedOut);
    ASSERT_FALSE(timedOut);
    ASSERT_EQ(first.findChildren<QLocalSocket*>().size(), 1);
    EXPECT_EQ(files.count(), 0);

    const HelperResult result = finishHelper(later);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.toStdString();
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files.at(0).at(0).toString(), path);
}

// What a running instance does with each way a connection goes on after its request was
// answered: only the acknowledgement makes it act.
TEST_F(SingleInstanceTest, AnAnsweredRequestIsCarriedOutOnlyOnItsAcknowledgement)
{
    SingleInstance first;
    first.CreateInstanceMutex("QVK");
    ASSERT_TRUE(first.IsFirstInstance());
    QSignalSpy files(&first, &SingleInstance::fileHandedOver);

    const QString path = "/home/ann/qvk-data.qvkx";
    const QByteArray request = "open " + path.toUtf8().toBase64() + "\n";
    const struct
    {
        const char* name;
        // Sent after the answer; none: the connection ends there.
        QByteArray after;
        bool opened;
    } cases[] = {
        {"the acknowledgement", "ack\n", true},
        {"the end of the connection", QByteArray(), false},
        {"another line", "nak\n", false},
        {"the request again", request, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files.clear();
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::ServerNameFor("QVK"));
        ASSERT_TRUE(socket.waitForConnected(ProcessTimeoutMs));
        socket.write(request);
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket.canReadLine(); }, ProcessTimeoutMs));
        EXPECT_EQ(socket.readLine(), "ok\n");
        EXPECT_EQ(files.count(), 0) << "acted on before the acknowledgement";
        if (c.after.isEmpty())
            socket.disconnectFromServer();
        else
            socket.write(c.after);
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; },
                                    ProcessTimeoutMs));
        ASSERT_TRUE(allConnectionsEnded(first));
        EXPECT_EQ(files.count(), c.opened ? 1 : 0);
    }
}

TEST_F(SingleInstanceTest, AMalformedOpenRequestIsDroppedUnanswered)
{
    SingleInstance first;
    first.CreateInstanceMutex("QVK");
    ASSERT_TRUE(first.IsFirstInstance());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    QSignalSpy files(&first, &SingleInstance::fileHandedOver);

    const QList<QByteArray> requests = {
        "open !!not base64!!\n",
        "open " + QByteArray("relative/file.qvkx").toBase64() + "\n",
        "open " + QByteArray("/a\0b.qvkx", 9).toBase64() + "\n",
        "open " + QByteArray("/bad\xff\xfe.qvkx").toBase64() + "\n",
        "open \n",
        "open" + QByteArray("/x.qvkx").toBase64() + "\n",
        "open " + QByteArray(7000, 'A') + "\n",
    };
    for (const QByteArray& request : requests) {
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::ServerNameFor("QVK"));
        ASSERT_TRUE(socket.waitForConnected(ProcessTimeoutMs));
        socket.write(request);
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; },
                                    ProcessTimeoutMs))
            << request.left(40).toStdString();
        EXPECT_TRUE(socket.readAll().isEmpty()) << request.left(40).toStdString();
    }
    EXPECT_EQ(files.count(), 0);
    EXPECT_EQ(activations.count(), 0);
}

TEST_F(SingleInstanceTest, WhatACrashedInstanceLeftDoesNotBlockTheNextStart)
{
    const QString socketPath = SingleInstance::ServerNameFor("QVK");
    const HelperResult crashed = runHelper({"--crash"});
    ASSERT_TRUE(crashed.finished);
    ASSERT_EQ(crashed.lines, QStringList({"first"}));
    ASSERT_TRUE(QFileInfo::exists(socketPath));
    ASSERT_TRUE(QFileInfo::exists(socketPath + ".lock"));

    SingleInstance next;
    next.CreateInstanceMutex("QVK");
    ASSERT_TRUE(next.IsFirstInstance());
    QSignalSpy activations(&next, &SingleInstance::activationRequested);

    const HelperResult second = runHelper();
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.lines, QStringList({"second"}));
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(activations.count(), 1);
}

TEST_F(SingleInstanceTest, OneFirstInstancePerNameAndHomeUntilItEnds)
{
    auto first = std::make_unique<SingleInstance>();
    first->CreateInstanceMutex("QVK");
    ASSERT_TRUE(first->IsFirstInstance());
    EXPECT_FALSE(first->ActivateFirstInstance(100).confirmed);

    SingleInstance sameName;
    sameName.CreateInstanceMutex("QVK");
    EXPECT_FALSE(sameName.IsFirstInstance());

    SingleInstance otherName;
    otherName.CreateInstanceMutex("Other");
    EXPECT_TRUE(otherName.IsFirstInstance());

    {
        testsupport::TempHome otherHome;
        SingleInstance otherHomeInstance;
        otherHomeInstance.CreateInstanceMutex("QVK");
        EXPECT_TRUE(otherHomeInstance.IsFirstInstance());
    }

    first.reset();
    SingleInstance afterFirstEnded;
    afterFirstEnded.CreateInstanceMutex("QVK");
    EXPECT_TRUE(afterFirstEnded.IsFirstInstance());
}

TEST_F(SingleInstanceTest, AFirstInstanceThatHasRunForHoursStaysFirst)
{
    SingleInstance first;
    first.CreateInstanceMutex("QVK");
    ASSERT_TRUE(first.IsFirstInstance());
    QFile lock(SingleInstance::ServerNameFor("QVK") + ".lock");
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        lock.setFileTime(QDateTime::currentDateTime().addSecs(-5 * 3600), QFileDevice::FileModificationTime));
    lock.close();

    SingleInstance later;
    later.CreateInstanceMutex("QVK");
    EXPECT_FALSE(later.IsFirstInstance());
    EXPECT_TRUE(first.IsFirstInstance());
}

TEST_F(SingleInstanceTest, OnlyTheSameUserMayConnect)
{
    SingleInstance first;
    first.CreateInstanceMutex("QVK");
    ASSERT_TRUE(first.IsFirstInstance());
    const QFileInfo socket(SingleInstance::ServerNameFor("QVK"));
    ASSERT_TRUE(socket.exists());
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(socket.permissions() & others, QFileDevice::Permissions());
    EXPECT_TRUE(SingleInstance::ServerNameFor("QVK").contains(QString::number(::getuid())));
}

TEST_F(SingleInstanceTest, AServerThatCannotBeCreatedMakesASecondInstance)
{
    // Longer than a local socket's path may be.
    const QString name(200, QLatin1Char('n'));
    SingleInstance instance;
    instance.CreateInstanceMutex(name);
    EXPECT_FALSE(instance.IsFirstInstance());
    const HandOverResult activation = instance.ActivateFirstInstance(200);
    EXPECT_FALSE(activation.confirmed);
    EXPECT_TRUE(activation.failure.contains("cannot listen")) << activation.failure.toStdString();
    EXPECT_FALSE(QFileInfo::exists(SingleInstance::ServerNameFor(name) + ".lock"));
}

TEST_F(SingleInstanceTest, WithoutARuntimeFolderTwoStartsMeetInAFolderOnlyTheUserMayEnter)
{
    QProcess firstProcess;
    ASSERT_NO_FATAL_FAILURE(startServingHelper(firstProcess));

    const QString path = "/home/ann/My Data/qvk-data.qvkx";
    const HelperResult second = runHelper({"--open", path});
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.lines, QStringList({"second"}));
    EXPECT_EQ(second.exitCode, 0) << second.errors.toStdString();
    const HelperResult first = finishHelper(firstProcess);
    ASSERT_TRUE(first.finished);
    EXPECT_EQ(first.lines, QStringList({"opened " + path}));
    EXPECT_EQ(first.exitCode, 0);

    EXPECT_EQ(SingleInstance::Folder(), privateFolder());
    EXPECT_EQ(QFileInfo(SingleInstance::ServerNameFor("QVK")).path(), privateFolder());
    EXPECT_EQ(modeAt(privateFolder()), 0700);
    EXPECT_EQ(QFileInfo(privateFolder()).ownerId(), ::getuid());
}

// What another user could have put where the folder belongs, before the user's first start.
struct TakenFolderCase
{
    const char* name;
    // Prepares the scratch temporary folder; returns false when it could not.
    std::function<bool(const QString& scratch, const QString& folder)> prepare;
    const char* reason;
};

TEST_F(SingleInstanceTest, AFolderThatIsNotTheUsersOwnStopsTheStartAndSaysWhy)
{
    std::vector<TakenFolderCase> cases = {
        {"a symbolic link to a folder of the user's",
         [](const QString& scratch, const QString& folder) {
             return makeFolder(scratch + "/elsewhere", 0700) && QFile::link(scratch + "/elsewhere", folder);
         },
         "is a symbolic link"},
        {"a symbolic link to nothing",
         [](const QString& scratch, const QString& folder) {
             return QFile::link(scratch + "/elsewhere", folder);
         },
         "is a symbolic link"},
        {"a file",
         [](const QString&, const QString& folder) { return QFile(folder).open(QIODevice::WriteOnly); },
         "is not a folder"},
        {"a folder that others may enter",
         [](const QString&, const QString& folder) { return makeFolder(folder, 0755); }, "others may enter"},
        {"a folder that its group may write to",
         [](const QString&, const QString& folder) { return makeFolder(folder, 0730); }, "others may enter"},
        {"a private folder in a temporary folder that others may write to",
         [](const QString& scratch, const QString& folder) {
             return ::chmod(QFile::encodeName(scratch).constData(), 0777) == 0 && makeFolder(folder, 0700);
         },
         "others may replace"},
    };
    // A folder of another user's can only be made by the system's administrator.
    if (::geteuid() == 0)
        cases.push_back({"a private folder of another user's",
                         [](const QString&, const QString& folder) {
                             return makeFolder(folder, 0700) &&
                                    ::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0;
                         },
                         "belongs to another user (user id 65534)"});

    for (const TakenFolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseScratch;
        ScopedEnvironment temporary("TMPDIR", caseScratch.path());
        const QString folder = caseScratch.filePath("quillaby-" + QString::number(::getuid()));
        ASSERT_TRUE(c.prepare(caseScratch.path(), folder));
        const int modeBefore = modeAt(folder);

        // The program started with a file, as from the file manager.
        const HelperResult start = runHelper({"--open", "/home/ann/qvk-data.qvkx"});
        ASSERT_TRUE(start.finished);
        EXPECT_EQ(start.lines, QStringList({"second"}));
        EXPECT_EQ(start.exitCode, 1);
        EXPECT_TRUE(start.errors.startsWith("Quillaby cannot start:")) << start.errors.toStdString();
        EXPECT_TRUE(start.errors.contains(c.reason)) << start.errors.toStdString();

        SingleInstance instance;
        instance.CreateInstanceMutex("QVK");
        EXPECT_FALSE(instance.IsFirstInstance());
        const HandOverResult activation = instance.ActivateFirstInstance(200);
        EXPECT_FALSE(activation.confirmed);
        EXPECT_TRUE(activation.failure.contains(c.reason)) << activation.failure.toStdString();

        // Nothing was made in it or through it, and it was left as it was.
        EXPECT_EQ(modeAt(folder), modeBefore);
        if (QFileInfo(folder).isDir()) {
            EXPECT_TRUE(isEmptyFolder(folder));
        }
        EXPECT_FALSE(QFileInfo::exists(caseScratch.filePath("elsewhere")) &&
                     !isEmptyFolder(caseScratch.filePath("elsewhere")));
    }
}

TEST_F(SingleInstanceTest, ARuntimeFolderIsUsedOnlyWhenItIsPrivate)
{
    ASSERT_TRUE(makeFolder(scratch.filePath("run"), 0700));
    ASSERT_TRUE(makeFolder(scratch.filePath("open-run"), 0755));
    const struct
    {
        QString runtime;
        QString expected;
    } cases[] = {
        {scratch.filePath("run"), scratch.filePath("run")},
        {scratch.filePath("run/"), scratch.filePath("run")},
        {scratch.filePath("open-run"), privateFolder()},
        {scratch.filePath("missing-run"), privateFolder()},
        {"relative/run", privateFolder()},
        {"", privateFolder()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runtime.toStdString());
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(SingleInstance::Folder(), c.expected);
        SingleInstance instance;
        instance.CreateInstanceMutex("QVK");
        EXPECT_TRUE(instance.IsFirstInstance());
        EXPECT_TRUE(
            QFileInfo::exists(c.expected + "/" + QFileInfo(SingleInstance::ServerNameFor("QVK")).fileName()));
    }
    EXPECT_EQ(modeAt(scratch.filePath("open-run")), 0755);
    EXPECT_TRUE(isEmptyFolder(scratch.filePath("open-run")));
}

TEST_F(SingleInstanceTest, ASocketTellsTheUserIdOfItsOtherEnd)
{
    int pair[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(SingleInstance::PeerUserId(pair[0]), std::optional<uid_t>(::getuid()));
    EXPECT_EQ(SingleInstance::PeerUserId(pair[1]), std::optional<uid_t>(::getuid()));
    ::close(pair[0]);
    ::close(pair[1]);

    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_EQ(SingleInstance::PeerUserId(pipeEnds[0]), std::nullopt);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    EXPECT_EQ(SingleInstance::PeerUserId(-1), std::nullopt);
}

TEST_F(SingleInstanceTest, TheRunningInstanceIgnoresAnotherUsersRequest)
{
    // This instance stands for another user's: this process's user is a stranger to it.
    SingleInstance first(::getuid() + 1);
    first.CreateInstanceMutex("QVK");
    ASSERT_TRUE(first.IsFirstInstance());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    QSignalSpy files(&first, &SingleInstance::fileHandedOver);

    const QString path = "/home/ann/qvk-data.qvkx";
    const HelperResult second = runHelper({"--open", path});
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.lines, QStringList({"second"}));
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.errors.trimmed(),
              "Quillaby is already running but does not answer: the file " + path + " was not opened.");
    const HelperResult activation = runHelper();
    ASSERT_TRUE(activation.finished);
    EXPECT_EQ(activation.exitCode, 1);
    EXPECT_EQ(activation.errors.trimmed(), "Quillaby is already running but does not answer.");
    QCoreApplication::processEvents();
    EXPECT_EQ(files.count(), 0);
    EXPECT_EQ(activations.count(), 0);
}

TEST_F(SingleInstanceTest, ALaterStartHandsNothingToAnotherUsersInstance)
{
    QProcess firstProcess;
    ASSERT_NO_FATAL_FAILURE(startServingHelper(firstProcess));

    // The running instance stands for another user's: this one talks only to a stranger's id.
    SingleInstance second(::getuid() + 1);
    second.CreateInstanceMutex("QVK");
    ASSERT_FALSE(second.IsFirstInstance());
    const QString path = "/home/ann/qvk-data.qvkx";
    const HandOverResult handOver = second.HandOverFile(path);
    EXPECT_FALSE(handOver.confirmed);
    EXPECT_EQ(handOver.failure, "Quillaby did not hand the file " + path + " to the program at " +
                                    SingleInstance::ServerNameFor("QVK") +
                                    ": it runs as another user (user id " + QString::number(::getuid()) +
                                    ").");
    const HandOverResult activation = second.ActivateFirstInstance();
    EXPECT_FALSE(activation.confirmed);
    EXPECT_TRUE(activation.failure.contains("it runs as another user")) << activation.failure.toStdString();

    // The running instance heard nothing of it: the first request that reaches it is a later
    // start's of its own user.
    const HelperResult own = runHelper();
    ASSERT_TRUE(own.finished);
    EXPECT_EQ(own.exitCode, 0) << own.errors.toStdString();
    const HelperResult first = finishHelper(firstProcess);
    ASSERT_TRUE(first.finished);
    EXPECT_EQ(first.lines, QStringList({"activated"}));
}

} // namespace
