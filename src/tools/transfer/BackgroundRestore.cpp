#include "tools/transfer/BackgroundRestore.h"

#include <QEventLoop>
#include <QObject>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Runs what the restoring thread asks of the calling thread there, while the restoring thread
// waits for it. Once the calling thread takes no more calls (its loop has ended), a call waiting
// or still to come is not run, and its caller is told so at once instead of waiting for ever.
class CallingThread : public QObject
{
public:
    // Any thread but the calling one; false when the call was not run.
    bool Run(const std::function<void()>& call)
    {
        std::unique_lock lock(m_mutex);
        if (m_closed)
            return false;
        const auto done = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            this,
            [this, call, done] {
                if (Closed())
                    return;
                call();
                {
                    const std::lock_guard lock(m_mutex);
                    *done = true;
                }
                m_answered.notify_all();
            },
            Qt::QueuedConnection);
        m_answered.wait(lock, [&] { return *done || m_closed; });
        return *done;
    }

    // The calling thread, outside any call.
    void Close()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_answered.notify_all();
    }

private:
    bool Closed()
    {
        const std::lock_guard lock(m_mutex);
        return m_closed;
    }

    std::mutex m_mutex;
    std::condition_variable m_answered;
    bool m_closed = false;
};

} // namespace

RestoreResult BackgroundRestore::Run(const QString& archive, const QString& targetFolder,
                                     const QString& openDataFile, const RestoreArchive::AskOverwrite& ask,
                                     const ShowProgress& show)
{
    m_cancelled = false;
    m_running = true;
    CallingThread here;
    QEventLoop loop;
    RestoreResult result;
    // A question nobody answered keeps the file.
    const RestoreArchive::AskOverwrite askHere = [&](const QString& path, bool isOpenDataFile) {
        OverwriteAnswer answer = OverwriteAnswer::No;
        if (ask && !here.Run([&] { answer = ask(path, isOpenDataFile); }))
            return OverwriteAnswer::No;
        return answer;
    };
    // Progress nobody was shown stops the restore.
    const RestoreArchive::Progress progressHere = [&](qint64 written, qint64 total) {
        if (show && !here.Run([&] { show(written, total); }))
            return false;
        return !m_cancelled;
    };
    std::thread worker([&] {
        result = RestoreArchive::Restore(archive, targetFolder, openDataFile, askHere, progressHere);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The loop also ends when the application quits: the restoring thread may then be waiting for
    // an answer that no loop will give. It is cancelled, and every call it waits for or makes is
    // refused, before it is waited for.
    m_cancelled = true;
    here.Close();
    worker.join();
    m_running = false;
    return result;
}
