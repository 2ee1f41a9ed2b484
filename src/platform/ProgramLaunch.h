// Starting another program for the user, and telling in words why one could not be started.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// A program to start, with an argument list (never through a shell).
struct LaunchCommand
{
    // A name looked up on PATH, or a path (a relative one counts from the working folder).
    QString program;
    QStringList arguments;
    // Empty: this program's current folder.
    QString workingFolder;
    // A launcher of the desktop's (xdg-open, xdg-email, xdg-screensaver) hands over to another
    // program and ends, and says by its exit code whether it could: it is waited for. Any other
    // program runs on as the user's own, detached, and only whether it started is known.
    bool handsOver = false;

    bool operator==(const LaunchCommand&) const = default;
};

// Starts programs; tells for each start, once it is known, whether the program started or handed
// over, and when not, why.
class ProgramLaunch : public QObject
{
    Q_OBJECT

public:
    explicit ProgramLaunch(QObject* parent = nullptr);

    // Does not wait for a launcher: Finished follows when it has ended, or before this returns when
    // the program cannot be started or runs detached. A launcher still running when this object
    // goes runs on.
    void Start(const LaunchCommand& command);

    // One start told to done, as Finished tells it, by a launch of its own that owner keeps until
    // then and that goes after; done is not run once owner has gone.
    static void StartOnce(const LaunchCommand& command, QObject* owner,
                          std::function<void(bool started, const QString& reason)> done);

signals:
    // reason: why the program did not start or hand over, naming it ("\"xdg-open\" was not
    // found"); empty when it did.
    void Finished(bool started, const QString& reason);
};
