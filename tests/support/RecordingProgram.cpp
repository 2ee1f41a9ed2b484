#include "support/RecordingProgram.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace testsupport {

RecordingProgram::RecordingProgram(const QString& folder, const QString& name)
    : m_record(folder + "/" + name + ".record"), m_previousPath(qgetenv("PATH"))
{
    QDir().mkpath(folder);
    // The record is written under another name and moved into place, so that a reader never
    // sees half of it.
    QFile file(folder + "/" + name);
    const QByteArray record = QFile::encodeName(m_record);
    m_ready = file.open(QIODevice::WriteOnly) &&
              file.write("#!/bin/sh\n"
                         "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                         record + ".part'\nmv '" + record + ".part' '" + record + "'\n") > 0;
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
