// A program on PATH that records how it was started: its working folder on the first line, then
// each argument on a line of its own. For tests of everything that starts other programs, also of
// how they take a program that fails (its exit code) or that is still running (it records only
// once a file it waits for is there).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace testsupport {

class RecordingProgram
{
public:
    struct Behaviour
    {
        // A negative one is the signal that the program kills itself with instead.
        int exitCode = 0;
        // When set, the program waits for this file before it records and ends.
        QString goAhead;
    };

    // Writes the program into folder (made when missing) and puts the folder first on PATH for
    // the life of the object.
    RecordingProgram(const QString& folder, const QString& name, const Behaviour& behaviour);
    RecordingProgram(const QString& folder, const QString& name) : RecordingProgram(folder, name, Behaviour{})
    {
    }
    ~RecordingProgram();
    RecordingProgram(const RecordingProgram&) = delete;
    RecordingProgram& operator=(const RecordingProgram&) = delete;

    bool Ready() const { return m_ready; }
    // The record of the next start, which is then consumed; nothing when the program did not run
    // within the time.
    std::optional<QStringList> WaitForRecord(int ms = 10000);

private:
    QString m_record;
    QByteArray m_previousPath;
    bool m_ready = false;
};

} // namespace testsupport
