// Opening an entry that is not a web address: a program is started, a document or folder is
// handed to the desktop. Always with an argument list and a working folder, never through a
// shell command line, so that no text of an entry can turn into a further command.
#pragma once

#include "platform/ProgramLaunch.h"
#include "store/Settings.h"
#include "store/caBlock.h"

#include <QString>
#include <QStringList>
#include <functional>

// The window an entry asks for. Kept for the record only: on this desktop the window manager
// decides how a new program's window first appears, and neither QProcess nor the desktop's
// opener can impose a minimised or maximised window on another program.
enum class ShowState
{
    Normal,
    Minimized,
    Maximized,
};

// What is to be opened, and how.
struct ShellRequest
{
    // A program (a path, or a name looked up on PATH), a document or a folder.
    QString file;
    // For programs only; documents and folders are opened by the desktop without arguments.
    QStringList arguments;
    // Empty: the program starts in this program's current folder.
    QString workingFolder;
    ShowState show = ShowState::Normal;

    bool operator==(const ShellRequest&) const = default;
};

// Why a request could not be started, in words that name the program ("\"xdg-open\" found no
// program to hand over to (exit code 3)").
using ShellFailure = std::function<void(const QString& reason)>;

// Starts the program of LaunchCommandFor: a program runs on detached, the desktop's opener is
// waited for. failed runs with the reason when nothing could be started or handed over, before
// this returns or, for the opener, once it has ended; not at all when the request started.
void StartThroughDesktop(const ShellRequest& request, const ShellFailure& failed);

// What opens the request: the program itself, detached, or for a document, folder or address
// the desktop's opener, xdg-open, which is waited for (it says by its exit code whether anything
// could open it). A request that names none of them is started as a program, which then is not
// found.
LaunchCommand LaunchCommandFor(const ShellRequest& request);

// "MINIMIZED" and "MAXIMIZED", exactly so written, ask for those states; anything else is normal.
ShowState ShowStateOf(const QString& window);

// The folder an entry is explored in: the folder field up to and including its last "/", "\" or
// ":" when the field is not blank, otherwise the website field likewise. So a folder written
// without a closing separator gives its parent.
QString EntryExploreFolder(const QString& folder, const QString& website);

// The path with a leading "~/" (or a lone "~") replaced by the user's home folder, as a shell
// would; any other path as it is.
QString ExpandHomeFolder(const QString& path);

// The folder that Explore, Command prompt and the file manager's "%1" use for an entry:
// EntryExploreFolder with "~/" expanded. A web entry without a folder of its own gives the
// documents folder, never a part of its address.
QString EntryFolder(const caBlock& entry);

// The external file manager's parameters as arguments: split like a command line (double
// quotes group, nothing is expanded), then every "%1" replaced by the folder inside its argument,
// so that a folder with blanks stays one argument.
QStringList ExplorerArguments(const QString& explorerParams, const QString& folder);

class ShellLaunch
{
public:
    using Starter = std::function<void(const ShellRequest&, const ShellFailure&)>;

    explicit ShellLaunch(Starter starter = StartThroughDesktop) : m_start(std::move(starter)) {}

    // What the log-on opens for an entry whose website is not a web address: the website (with
    // "~/" expanded) with the entry's arguments; for an entry of the system file manager ("EXPLORER.EXE") its
    // folder, in that folder; with the external file manager on, that program in place of either, given the
    // entry's arguments or, when it has none, the file manager's parameters for the entry's folder.
    static ShellRequest RequestFor(const caBlock& entry, const MainSettings& settings);

    // Opens the entry; failed as StartThroughDesktop tells it.
    void OpenEntry(const caBlock& entry, const MainSettings& settings, const ShellFailure& failed) const;

private:
    Starter m_start;
};
