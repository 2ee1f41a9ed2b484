#include "platform/SingleInstance.h"

#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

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
};

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureApplication(); }

    void startHelper(QProcess& process, const QStringList& arguments = {})
    {
        process.setProgram(QStringLiteral(QUILLABY_SINGLE_INSTANCE_HELPER));
        process.setArguments(arguments);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        ASSERT_TRUE(process.waitForStarted(ProcessTimeoutMs));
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
        return result;
    }

    HelperResult runHelper(const QStringList& arguments = {})
    {
        QProcess process;
        startHelper(process, arguments);
        return finishHelper(process);
    }

    testsupport::TempHome home;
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
    startHelper(firstProcess, {"--serve"});
    ASSERT_TRUE(firstProcess.waitForReadyRead(ProcessTimeoutMs));
    ASSERT_EQ(firstProcess.readLine().trimmed(), "first");

    SingleInstance second;
    second.CreateInstanceMutex("QVK");
    EXPECT_FALSE(second.IsFirstInstance());
    EXPECT_TRUE(second.ActivateFirstInstance());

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
    EXPECT_FALSE(second.HandOverFile("relative/qvk-data.qvkx", 500));
    EXPECT_FALSE(second.HandOverFile("/" + QString(5000, QLatin1Char('d')), 500));
    QCoreApplication::processEvents();
    EXPECT_EQ(files.count(), paths.size());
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
    EXPECT_FALSE(first->ActivateFirstInstance(100));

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
    EXPECT_FALSE(instance.ActivateFirstInstance(200));
    EXPECT_FALSE(QFileInfo::exists(SingleInstance::ServerNameFor(name) + ".lock"));
}

} // namespace
