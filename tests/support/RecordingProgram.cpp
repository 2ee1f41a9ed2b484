#include "support/RecordingProgram.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace testsupport {

namespace {

// A path in single quotes for the shell script.
QByteArray quoted(const QString& path)
{
    return "'" + QFile::encodeName(path).replace("'", "'\\''") + "'";
}

} // namespace

RecordingProgram::RecordingProgram(const QString& folder, const QString& name, const Behaviour& behaviour)
    : m_record(folder + "/" + name + ".record"), m_previousPath(qgetenv("PATH"))
{
    QDir().mkpath(folder);
    // The record is written under another name and moved into place, so that a reader never
    // sees half of it.
    QFile file(folder + "/" + name);
    const QByteArray record = quoted(m_record);
    const QByteArray part = quoted(m_record + ".part");
    // The script names the programs it runs by their paths: a test may give the program a PATH that
    // holds nothing but the programs it records.
    QByteArray script = "#!/bin/sh\n";
    if (!behaviour.goAhead.isEmpty())
        script += "while [ ! -e " + quoted(behaviour.goAhead) + " ]; do /bin/sleep 0.05; done\n";
    script += "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > " + part + "\n/bin/mv " + part +
              " " + record + "\n";
    if (behaviour.exitCode < 0)
        script += "kill -" + QByteArray::number(-behaviour.exitCode) + " $$\n";
    else
        script += "exit " + QByteArray::number(behaviour.exitCode) + "\n";
    m_ready = file.open(QIODevice::WriteOnly) && file.write(script) > 0;
    file.close();
    m_ready = m_ready && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(folder) + ':' + m_previousPath);
}

RecordingProgram::~RecordingProgram()
{
    qputenv("PATH", m_previousPath);
}

std::optional<QStringList> RecordingProgram::WaitForRecord(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!QFile::exists(m_record) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile file(m_record);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split('\n', Qt::SkipEmptyParts);
    file.remove();
    return lines;
}

} // namespace testsupport
