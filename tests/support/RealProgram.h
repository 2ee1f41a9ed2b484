// The real program binary, run as a user runs it: on an X server of the test's own with a window
// manager (so that windows get the focus as on a desktop), with a scratch QUILLABY_HOME, found by
// its window and typed into through XTest. Whatever it started is ended by process id when the
// object goes, on every path of the test.
#pragma once

#include "support/OwnXServer.h"

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// A process as it was seen: its id and when it started. Ids are used again, soon on a busy
// machine, so an id alone may name another test's process by the time it is looked at again.
struct ProcessId
{
    qint64 pid = 0;
    qint64 started = 0; // clock ticks after boot
    bool operator==(const ProcessId&) const = default;
};

// An X server of the test's own with a window manager (openbox) on it.
class OwnDesktop
{
public:
    OwnDesktop();
    ~OwnDesktop();
    OwnDesktop(const OwnDesktop&) = delete;
    OwnDesktop& operator=(const OwnDesktop&) = delete;

    // True once the server runs and the window manager has taken the screen.
    bool Ready() const { return m_ready; }
    QString Display() const { return m_server ? m_server->Display() : QString(); }
    // Why it is not ready.
    QString Problem() const { return m_problem; }

private:
    std::unique_ptr<OwnXServer> m_server;
    // The window manager's own home: desktops started side by side share none of its files, and
    // what it says goes to a file there, for the test's message.
    QTemporaryDir m_windowManagerHome;
    QProcess m_windowManager;
    bool m_ready = false;
    QString m_problem;
};

class RealProgram
{
public:
    // The program runs in home (its working folder, and QUILLABY_HOME) on the display, with the
    // test's offscreen platform removed from its environment and extra added to it.
    RealProgram(const QString& binary, const QString& home, const QString& display,
                const QProcessEnvironment& extra = {});
    // Ends the program and every process left that it started or that names the home folder.
    ~RealProgram();
    RealProgram(const RealProgram&) = delete;
    RealProgram& operator=(const RealProgram&) = delete;

    // The program's command-line arguments, before Start.
    void SetArguments(const QStringList& arguments) { m_process.setArguments(arguments); }
    bool Start();
    qint64 Pid() const { return m_pid; }

    // The program's visible windows, now.
    QList<unsigned long> VisibleWindows() const;
    // The program's largest visible window, waited for; 0 when none appeared in time.
    unsigned long WaitForWindow(int ms = 30000);
    // Gives the window the focus through the window manager, as a user's click on it would.
    bool Activate(unsigned long window);
    // Minimises the window through the window manager, as a click on its title bar's button does.
    bool Minimize(unsigned long window);

    // Waits for the program to end; false when it still runs after ms.
    bool WaitForEnd(int ms);
    // The exit code of a program that ended normally, -1 otherwise.
    int ExitCode() const;
    bool Running() const { return m_process.state() != QProcess::NotRunning; }

    // Every living process below the program (the browser and its helpers), now.
    QList<ProcessId> Descendants();

    // Ends the program and all it left behind, by process id.
    void EndEverything();

private:
    QProcess m_process;
    QString m_home;
    QString m_display;
    qint64 m_pid = 0;
    QList<ProcessId> m_seen; // processes below the program, as last seen
};

// Those of the given processes that still live (zombies do not count): the same id, started at
// the same time.
QList<ProcessId> LivingProcesses(const QList<ProcessId>& processes);
// Living processes other than this one whose command line holds the text.
QList<ProcessId> ProcessesMentioning(const QString& text);

} // namespace testsupport
