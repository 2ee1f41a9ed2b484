// The programs of the desktop that the window hands the user over to: the file manager, the command
// prompt (a terminal) and the screensaver. Each starts beside the program; one that could not be
// started is told in words, naming the program and why.
#pragma once

#include "platform/ProgramLaunch.h"

#include <QObject>

class DesktopPrograms : public QObject
{
    Q_OBJECT

public:
    enum Program
    {
        FileManager,
        CommandPrompt,
        Screensaver,
    };

    using QObject::QObject;

    // Does not wait for a launcher (xdg-open) to end: what became of the start is told when it has.
    void Start(Program program, const LaunchCommand& command);

    // The notice for a program that could not be started, for the reason ProgramLaunch gives.
    static QString NotStartedText(Program program, const QString& reason);

signals:
    // What became of a start is known; a start that failed has been told.
    void Ended(bool started);
};
