#include "capture/CaptureLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString programLogName()
{
    const QString program =
        QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (program.isEmpty())
        return QStringLiteral("quillaby.log");
    const QFileInfo info(program);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".log"));
}

} // namespace

TLog::TLog(bool writeToFile) : m_defaultFileName(programLogName()), m_writeToFile(writeToFile) {}

QString TLog::LogFileName() const
{
    std::lock_guard guard(m_lock);
    return m_logFileName;
}

void TLog::SetLogFileName(const QString& path)
{
    std::lock_guard guard(m_lock);
    m_logFileName = path;
}

QString TLog::FormatLine(const QDateTime& time, const QString& text)
{
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + QStringLiteral(" - ") + text;
}

void TLog::WriteEntry(quint8 entryType, const QString& text)
{
    try {
        if (m_logFileOption == 0 && (entryType == LogEntryType::Warning || entryType == LogEntryType::Error))
            return;
        if (m_logFileOption == 1 && entryType == LogEntryType::Success)
            return;
        if (m_writeToFile || (entryType != LogEntryType::Detail && !LogFileName().isEmpty())) {
            writeLine(text);
        } else if (m_callback) {
            auto entry = std::make_unique<TLogEntryInfo>();
            entry->EntryType = entryType;
            entry->Text = text;
            m_callback(std::move(entry));
        }
    } catch (...) {
        // A log that fails must not end the capture it reports on.
    }
}

void TLog::writeLine(const QString& text)
{
    std::lock_guard guard(m_lock);
    const QString path = m_logFileName.isEmpty() ? m_defaultFileName : m_logFileName;
    const QFileInfo info(path);
    if (!info.dir().exists())
        QDir().mkdir(info.absolutePath());
    QFile file(path);
    // Unbuffered, so that a failed write shows at once and what went in of it can be taken back.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    const qint64 before = file.size();
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    const QByteArray line = (FormatLine(now, text) + QStringLiteral("\r\n")).toLocal8Bit();
    // A line that did not go in whole leaves nothing of itself for the next one to run on from.
    if (file.write(line) != line.size())
        file.resize(before);
}
