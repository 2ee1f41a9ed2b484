#include "main/DesktopPrograms.h"

#include "toolkit/DialogService.h"

namespace {

QString nameOf(DesktopPrograms::Program program)
{
    switch (program) {
    case DesktopPrograms::FileManager:
        return QStringLiteral("The file manager");
    case DesktopPrograms::CommandPrompt:
        return QStringLiteral("The command prompt");
    case DesktopPrograms::Screensaver:
        return QStringLiteral("The screensaver");
    }
    return {};
}

} // namespace

void DesktopPrograms::Start(Program program, const LaunchCommand& command)
{
    // One launch a start: each outcome is told with its own program's name.
    ProgramLaunch::StartOnce(command, this, [this, program](bool started, const QString& reason) {
        if (!started)
            ShowInfo(QString(), NotStartedText(program, reason), QString());
        emit Ended(started);
    });
}

QString DesktopPrograms::NotStartedText(Program program, const QString& reason)
{
    // The reason names files and folders, which the message dialog must show as they are.
    return MessageLine(QStringLiteral("%1 could not be started: %2.").arg(nameOf(program), reason));
}
