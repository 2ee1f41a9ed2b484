// A browser for tests that must see the program meet a browser that refuses some commands: it
// starts the real Chromium with the arguments it was given, on the DevTools pipe, and passes every
// message both ways, except that it answers the commands named in QUILLABY_REFUSED_COMMANDS
// (methods separated by commas) with an error of its own instead of passing them on.
#include <QByteArray>
#include <QByteArrayList>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ProgramCommands = 3; // what the program writes to its browser
constexpr int ProgramMessages = 4; // what the program reads from its browser
const char* const RealBrowser = "/usr/bin/chromium";

pid_t browser = -1;

void endBrowser(int)
{
    if (browser > 0)
        ::kill(browser, SIGTERM);
    ::_exit(0);
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

// A pipe whose ends lie above the descriptors the browser is given.
bool highPipe(int ends[2])
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        ends[i] = ::fcntl(fds[i], F_DUPFD_CLOEXEC, 10);
        ::close(fds[i]);
    }
    return ends[0] >= 0 && ends[1] >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    const QByteArrayList refused = qgetenv("QUILLABY_REFUSED_COMMANDS").split(',');
    int toBrowser[2];
    int fromBrowser[2];
    if (!highPipe(toBrowser) || !highPipe(fromBrowser))
        return 2;
    browser = ::fork();
    if (browser < 0)
        return 2;
    if (browser == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::dup2(toBrowser[0], ProgramCommands) < 0 || ::dup2(fromBrowser[1], ProgramMessages) < 0)
            ::_exit(127);
        std::vector<char*> arguments(argv, argv + argc);
        arguments[0] = const_cast<char*>(RealBrowser);
        arguments.push_back(nullptr);
        ::execv(RealBrowser, arguments.data());
        ::_exit(127);
    }
    ::close(toBrowser[0]);
    ::close(fromBrowser[1]);
    std::signal(SIGTERM, endBrowser);
    std::signal(SIGPIPE, SIG_IGN);

    QByteArray commands;
    pollfd watched[2] = {{ProgramCommands, POLLIN, 0}, {fromBrowser[0], POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        char chunk[65536];
        if (watched[1].revents) {
            const ssize_t n = ::read(fromBrowser[0], chunk, sizeof chunk);
            if (n <= 0 || !writeAll(ProgramMessages, QByteArray(chunk, n)))
                break;
        }
        if (watched[0].revents) {
            const ssize_t n = ::read(ProgramCommands, chunk, sizeof chunk);
            if (n <= 0)
                break;
            commands.append(chunk, n);
            qsizetype end;
            while ((end = commands.indexOf('\0')) >= 0) {
                const QByteArray message = commands.left(end + 1);
                commands.remove(0, end + 1);
                const QJsonObject command = QJsonDocument::fromJson(message.chopped(1)).object();
                if (!refused.contains(command.value("method").toString().toUtf8())) {
                    if (!writeAll(toBrowser[1], message))
                        break;
                    continue;
                }
                QJsonObject answer{
                    {"id", command.value("id")},
                    {"error",
                     QJsonObject{{"code", -32000}, {"message", "The test's browser refuses this command."}}}};
                if (command.contains("sessionId"))
                    answer.insert("sessionId", command.value("sessionId"));
                writeAll(ProgramMessages, QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\0');
            }
        }
    }
    // The program has gone: so does its browser, as Chromium does when its pipe closes.
    ::close(toBrowser[1]);
    int status = 0;
    ::waitpid(browser, &status, 0);
    return 0;
}
