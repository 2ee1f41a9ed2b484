#include "platform/ProgramLaunch.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The program's file: a bare name as a shell finds it on PATH, anything with a folder in it from
// the working folder; empty when there is no such file. Whether a file can be run, the start tells.
QString programFile(const LaunchCommand& command)
{
    if (!command.program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(command.program);
    const QDir base(command.workingFolder.isEmpty() ? QDir::currentPath() : command.workingFolder);
    const QFileInfo file(QDir::cleanPath(base.absoluteFilePath(command.program)));
    return file.isFile() ? file.filePath() : QString();
}

// Why a launcher that ended with the exit code handed nothing over. The desktop's launchers share
// their exit codes: 1 a call they do not understand, 2 a file that is not there, 3 a program they
// need that is not there, 4 an action that failed.
QString launcherFailure(const QString& program, int exitCode)
{
    const QString what = exitCode == 1   ? QStringLiteral("%1 did not understand what it was asked")
                         : exitCode == 2 ? QStringLiteral("%1 found no such file or folder")
                         : exitCode == 3 ? QStringLiteral("%1 found no program to hand over to")
                                         : QStringLiteral("%1 failed");
    return what.arg(quoted(program)) + QStringLiteral(" (exit code %1)").arg(exitCode);
}

QString cannotRun(const QString& program, const QString& error)
{
    return QStringLiteral("%1 could not be run: %2").arg(quoted(program), error);
}

} // namespace

ProgramLaunch::ProgramLaunch(QObject* parent) : QObject(parent) {}

void ProgramLaunch::StartOnce(const LaunchCommand& command, QObject* owner,
                              std::function<void(bool started, const QString& reason)> done)
{
    auto* launch = new ProgramLaunch(owner);
    connect(launch, &ProgramLaunch::Finished, launch,
            [launch, done = std::move(done)](bool started, const QString& reason) {
                launch->deleteLater();
                if (done)
                    done(started, reason);
            });
    launch->Start(command);
}

void ProgramLaunch::Start(const LaunchCommand& command)
{
    if (!command.workingFolder.isEmpty() && !QFileInfo(command.workingFolder).isDir()) {
        emit Finished(false,
                      QStringLiteral("the folder %1 was not found").arg(quoted(command.workingFolder)));
        return;
    }
    if (command.program.trimmed().isEmpty()) {
        emit Finished(false, QStringLiteral("no program is named for it"));
        return;
    }
    const QString file = programFile(command);
    if (file.isEmpty()) {
        emit Finished(false, QStringLiteral("%1 was not found").arg(quoted(command.program)));
        return;
    }
    if (!command.handsOver) {
        QProcess detached;
        detached.setProgram(file);
        detached.setArguments(command.arguments);
        detached.setWorkingDirectory(command.workingFolder);
        detached.setStandardInputFile(QProcess::nullDevice());
        const bool started = detached.startDetached();
        emit Finished(started, started ? QString() : cannotRun(command.program, detached.errorString()));
        return;
    }
    // Not a child of this object: a QProcess ends its program when it is destroyed, and whoever
    // started the launcher may go at once; the launcher, or a program that it waits for, must not
    // go down with it. The process frees itself once it has ended.
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setWorkingDirectory(command.workingFolder);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    const QString program = command.program;
    connect(process, &QProcess::finished, this, [this, program](int exitCode, QProcess::ExitStatus status) {
        if (status == QProcess::CrashExit)
            emit Finished(false, QStringLiteral("%1 crashed").arg(quoted(program)));
        else if (exitCode != 0)
            emit Finished(false, launcherFailure(program, exitCode));
        else
            emit Finished(true, QString());
    });
    // A program that never ran sends no finished; the other errors are followed by it.
    connect(process, &QProcess::errorOccurred, this, [this, process, program](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit Finished(false, cannotRun(program, process->errorString()));
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start(file, command.arguments);
}
