/*
 * Supports tests that run the real program on a display of their own. Helpers read /proc for each
 * process's parent, state and start time, run xdotool on a display, and ask the X server whether a
 * window manager has taken the screen. OwnDesktop makes an Xvfb server with openbox on it,
 * retrying up to three times. RealProgram starts the binary with its own home and display, finds
 * its largest visible window, and records every descendant process it sees. A process is named by
 * its pid together with its start time, so a pid the system has handed to another process is never
 * mistaken for one that was seen. EndEverything, which the destructor also calls, kills the
 * program, the descendants seen and any process that names its home.
 */
#include "support/RealProgram.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <sys/types.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace testsupport {

namespace {

// The parts of /proc/<pid>/stat the code uses.
struct ProcessInfo
{
    // The parent's pid.
    qint64 parent = 0;
    // The state letter; 'Z' marks a zombie, which is skipped everywhere it is read.
    char state = '?';
    // The start time; together with the pid it marks one process across pid reuse.
    qint64 started = 0;
};

// From /proc/<pid>/stat: the state and the parent follow the command name in parentheses, which
// may itself hold blanks and parentheses.
bool readProcess(qint64 pid, ProcessInfo& info)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.readAll();
    // The last ')', because the name in parentheses may itself hold one. From "7 (a) b) S 1 …" the
    // fields read after it are "S", "1" and so on.
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return false;
    // close + 2 skips the ") " after the name, so field 0 is the state (the 3rd field) and field
    // 19 is the 22nd.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // The start time is the 22nd field, the 20th after the name.
    if (fields.size() < 20 || fields.at(0).isEmpty())
        return false;
    info.state = fields.at(0).at(0);
    info.parent = fields.at(1).toLongLong();
    info.started = fields.at(19).toLongLong();
    return true;
}

QList<qint64> allProcesses()
{
    QList<qint64> pids;
    // Only entries whose names parse as numbers are processes; others, such as "self", are
    // dropped.
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (number)
            pids << pid;
    }
    return pids;
}

// Runs a short helper program on the display; its output, or nothing when it failed.
QByteArray runOn(const QString& display, const QString& program, const QStringList& arguments,
                 bool* ok = nullptr)
{
    // Waits up to 15 s and kills a helper that takes longer. ok is true only when it finished with
    // code 0.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(15000);
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

// The window manager has taken the screen once it names its check window on the root window.
bool windowManagerRuns(const QString& display)
{
    // The connection is disconnected whether or not it has an error.
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    bool runs = false;
    if (!xcb_connection_has_error(connection)) {
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        // only_if_exists is 1, so no atom is created; if no client ever made the atom, the reply
        // is NONE.
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        if (atom && atom->atom != XCB_ATOM_NONE) {
            // Asks for one window value of the property on the root window; any value at all
            // counts as running.
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
                nullptr);
            runs = property && xcb_get_property_value_length(property) > 0;
            std::free(property);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return runs;
}

// What a process wrote to its file of output, every attempt of it.
QString saidBy(const QString& path)
{
    // The file is appended to on each attempt, so it holds the output of all of them in order.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

} // namespace

// Nothing is started without the folder, because openbox's home and configuration live in it.
OwnDesktop::OwnDesktop()
{
    if (!m_windowManagerHome.isValid()) {
        m_problem = QStringLiteral("no folder for the window manager");
        return;
    }
    const QString home = m_windowManagerHome.path();
    const QString said = m_windowManagerHome.filePath(QStringLiteral("openbox.out"));
    // A file, not a pipe: nobody reads while the test runs, and a full pipe would stop it.
    m_windowManager.setStandardOutputFile(said, QIODevice::Append);
    m_windowManager.setStandardErrorFile(said, QIODevice::Append);
    // A desktop that does not come up is made again, server and window manager both: a window
    // manager that cannot open its display will not open it on a second try either. What each
    // attempt said is kept for the test's message.
    for (int attempt = 0; attempt < 3 && !m_ready; ++attempt) {
        // The old server is stopped before the new one is made; assigning without the reset would
        // end the old one only after its successor had started.
        m_server.reset();
        m_server = std::make_unique<OwnXServer>(QStringLiteral("1280x900x24"));
        // A server that did not start uses up one attempt, and the loop tries again.
        if (m_server->Display().isEmpty()) {
            m_problem = QStringLiteral("the X server did not start");
            continue;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_server->Display());
        // The home and all three XDG folders point into the temporary folder, so openbox neither
        // reads nor writes the user's own.
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        m_windowManager.setProcessEnvironment(environment);
        m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // A program that cannot be started at all is not retried.
        if (!m_windowManager.waitForStarted(10000)) {
            m_problem = QStringLiteral("openbox did not start: ") + m_windowManager.errorString();
            return;
        }
        // Polls for up to 30 s, each pass checking the root window and then waiting at most 50 ms
        // for openbox to end.
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            if (windowManagerRuns(m_server->Display())) {
                m_ready = true;
                return;
            }
            // Waiting on the process also notices its end without an event loop.
            if (m_windowManager.waitForFinished(50) || m_windowManager.state() == QProcess::NotRunning)
                break;
        }
        // If openbox is still running when the deadline passes, it gives up without a further
        // attempt.
        if (m_windowManager.state() != QProcess::NotRunning) {
            m_problem = QStringLiteral("openbox did not take the screen in time");
            return;
        }
        // Only here does the loop go on: openbox ended, so the next attempt makes a new server.
        // The message names its exit code, the state of its server and everything it said.
        m_problem = QStringLiteral("openbox ended with code %1 (%2): %3")
                        .arg(m_windowManager.exitCode())
                        .arg(m_server->Problem().isEmpty() ? QStringLiteral("its X server runs")
                                                           : m_server->Problem())
                        .arg(saidBy(said));
    }
}

// Stops only the window manager; the server ends with its own object.
OwnDesktop::~OwnDesktop()
{
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        if (!m_windowManager.waitForFinished(5000)) {
            m_windowManager.kill();
            m_windowManager.waitForFinished(5000);
        }
    }
}

// Only sets up the process; nothing runs until Start.
RealProgram::RealProgram(const QString& binary, const QString& home, const QString& display,
                         const QProcessEnvironment& extra)
    : m_home(home), m_display(display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A platform chosen for the test process is not passed on, so the program finds its display
    // through DISPLAY.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("QUILLABY_HOME"), home);
    environment.insert(QStringLiteral("DISPLAY"), display);
    // Inserted last, so an entry in extra replaces one of the same name set above.
    environment.insert(extra);
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(binary);
    m_process.setWorkingDirectory(home);
    // Standard input is the null device, so a read from it never waits on the test.
    m_process.setStandardInputFile(QProcess::nullDevice());
    // Output and errors go to files in the home folder, which nobody has to read while the program
    // runs.
    m_process.setStandardOutputFile(QDir(home).filePath(QStringLiteral("program-output.txt")));
    m_process.setStandardErrorFile(QDir(home).filePath(QStringLiteral("program-errors.txt")));
}

RealProgram::~RealProgram()
{
    EndEverything();
}

bool RealProgram::Start()
{
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return false;
    // m_pid stays 0 if the start fails, and Descendants then finds nothing.
    m_pid = m_process.processId();
    return true;
}

// -1 while the program runs or after a crash, so only a normal exit reports its code.
int RealProgram::ExitCode() const
{
    if (Running() || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

// Windows of the program's own pid only, not those of its descendants. If xdotool prints nothing,
// as when it fails, the list is empty.
QList<unsigned long> RealProgram::VisibleWindows() const
{
    QList<unsigned long> windows;
    const QList<QByteArray> ids = runOn(m_display, QStringLiteral("xdotool"),
                                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--pid"), QString::number(m_pid)})
                                      .split('\n');
    for (const QByteArray& id : ids) {
        if (!id.trimmed().isEmpty())
            windows << id.trimmed().toULong();
    }
    return windows;
}

// Each poll measures every visible window and takes the largest by area. For windows of 800×600
// and 200×100, 480000 beats 20000. A window whose geometry cannot be read has area 0 and is never
// chosen. Returns 0 when the deadline passes or the program ends, after polls 100 ms apart.
unsigned long RealProgram::WaitForWindow(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired() && Running()) {
        unsigned long largest = 0;
        qint64 largestArea = 0;
        for (const unsigned long id : VisibleWindows()) {
            qint64 width = 0, height = 0;
            const QList<QByteArray> lines =
                runOn(m_display, QStringLiteral("xdotool"),
                      {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(id)})
                    .split('\n');
            for (const QByteArray& line : lines) {
                if (line.startsWith("WIDTH="))
                    width = line.mid(6).toLongLong();
                else if (line.startsWith("HEIGHT="))
                    height = line.mid(7).toLongLong();
            }
            if (width * height > largestArea) {
                largestArea = width * height;
                largest = id;
            }
        }
        if (largest != 0)
            return largest;
        QThread::msleep(100);
    }
    return 0;
}

// With --sync, xdotool returns only once the window is active, so the result reflects the state
// afterwards.
bool RealProgram::Activate(unsigned long window)
{
    bool ok = false;
    runOn(m_display, QStringLiteral("xdotool"),
          {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)}, &ok);
    return ok;
}

bool RealProgram::Minimize(unsigned long window)
{
    bool ok = false;
    runOn(m_display, QStringLiteral("xdotool"),
          {QStringLiteral("windowminimize"), QStringLiteral("--sync"), QString::number(window)}, &ok);
    return ok;
}

// waitForFinished also returns false for a process that has already ended, so Running is checked
// again.
bool RealProgram::WaitForEnd(int ms)
{
    if (!Running())
        return true;
    return m_process.waitForFinished(ms) || !Running();
}

// Takes one snapshot of all live processes as a map from parent to children and walks it
// breadth-first from the program. For 100 → 200 → 300 it returns 200 then 300. Each one found is
// also kept in m_seen, so it can still be ended after its parent is gone and it has been given to
// another parent.
QList<ProcessId> RealProgram::Descendants()
{
    QHash<qint64, QList<ProcessId>> children;
    for (qint64 pid : allProcesses()) {
        ProcessInfo info;
        if (readProcess(pid, info) && info.state != 'Z')
            children[info.parent].append({pid, info.started});
    }
    QList<ProcessId> found;
    QList<qint64> next{m_pid};
    while (!next.isEmpty() && m_pid != 0) {
        const qint64 pid = next.takeFirst();
        for (const ProcessId& child : children.value(pid)) {
            found << child;
            next << child.pid;
        }
    }
    for (const ProcessId& process : found) {
        if (!m_seen.contains(process))
            m_seen << process;
    }
    return found;
}

// The tree is read while the program still runs; once it is killed, its children no longer have
// its pid as their parent.
void RealProgram::EndEverything()
{
    if (Running())
        Descendants();
    // Processes that name the home in their command line are added, to catch any that were never
    // seen as descendants.
    const QList<ProcessId> left = m_seen + ProcessesMentioning(m_home);
    if (Running()) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    // Only what is still the process that was seen: an id the system gave to another test's
    // process (its X server, say) in the meantime is left alone.
    for (const ProcessId& process : LivingProcesses(left))
        ::kill(pid_t(process.pid), SIGKILL);
}

// A process counts as living only if its pid still has the same start time and is not a zombie.
// Duplicates, as from m_seen and the mention search, are kept once.
QList<ProcessId> LivingProcesses(const QList<ProcessId>& processes)
{
    QList<ProcessId> living;
    for (const ProcessId& process : processes) {
        ProcessInfo info;
        if (readProcess(process.pid, info) && info.state != 'Z' && info.started == process.started &&
            !living.contains(process))
            living << process;
    }
    return living;
}

// Every argument of each process's command line, joined with blanks, is searched for the text. The
// test's own process is skipped, and so are processes that end before they are read and zombies.
QList<ProcessId> ProcessesMentioning(const QString& text)
{
    QList<ProcessId> found;
    const QByteArray wanted = text.toLocal8Bit();
    for (qint64 pid : allProcesses()) {
        if (pid == ::getpid())
            continue;
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray commandLine = file.readAll();
        // Arguments are separated by NUL bytes; as blanks they can be searched as one string.
        commandLine.replace('\0', ' ');
        ProcessInfo info;
        if (commandLine.contains(wanted) && readProcess(pid, info) && info.state != 'Z')
            found << ProcessId{pid, info.started};
    }
    return found;
}

} // namespace testsupport
