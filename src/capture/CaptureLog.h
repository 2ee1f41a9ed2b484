// The capture engine's log: entries filtered by type, written as time-stamped lines to a file or
// handed to a callback.
#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <mutex>

namespace LogEntryType {
constexpr quint8 Detail = 0;
constexpr quint8 Success = 1;
constexpr quint8 Warning = 2;
constexpr quint8 Error = 3;
} // namespace LogEntryType

struct TLogEntryInfo
{
    quint8 EntryType = LogEntryType::Detail;
    QString Text;
};

class TLog
{
public:
    using Callback = std::function<void(std::unique_ptr<TLogEntryInfo>)>;
    using Clock = std::function<QDateTime()>;

    explicit TLog(bool writeToFile);
    TLog(const TLog&) = delete;
    TLog& operator=(const TLog&) = delete;

    // Never throws; entries that cannot be written are dropped.
    void WriteEntry(quint8 entryType, const QString& text);

    // The program's own path with ".log" in place of its extension.
    QString DefaultFileName() const { return m_defaultFileName; }
    void SetDefaultFileName(const QString& path) { m_defaultFileName = path; }
    QString LogFileName() const;
    void SetLogFileName(const QString& path);
    // 0 drops warnings and errors, 1 drops successes, anything else drops nothing.
    quint8 LogFileOption() const { return m_logFileOption; }
    void SetLogFileOption(quint8 option) { m_logFileOption = option; }
    void SetCallback(Callback callback) { m_callback = std::move(callback); }
    // The local time that stamps file lines; the system clock unless set.
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // "yyyy-MM-dd hh:mm:ss.zzz - text"
    static QString FormatLine(const QDateTime& time, const QString& text);

private:
    void writeLine(const QString& text);

    QString m_defaultFileName;
    const bool m_writeToFile;
    Callback m_callback;
    mutable std::mutex m_lock;
    QString m_logFileName;
    quint8 m_logFileOption = 2;
    Clock m_clock;
};
