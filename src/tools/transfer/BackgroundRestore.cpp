#include "tools/transfer/BackgroundRestore.h"

#include <QEventLoop>
#include <QObject>
#include <thread>

RestoreResult BackgroundRestore::Run(const QString& archive, const QString& targetFolder,
                                     const QString& openDataFile, const RestoreArchive::AskOverwrite& ask,
                                     const ShowProgress& show)
{
    m_cancelled = false;
    m_running = true;
    // Calls from the restoring thread are run here, in the calling thread, through this object.
    QObject here;
    QEventLoop loop;
    RestoreResult result;
    const RestoreArchive::AskOverwrite askHere = [&](const QString& path, bool isOpenDataFile) {
        OverwriteAnswer answer = OverwriteAnswer::No;
        if (ask)
            QMetaObject::invokeMethod(
                &here, [&] { answer = ask(path, isOpenDataFile); }, Qt::BlockingQueuedConnection);
        return answer;
    };
    const RestoreArchive::Progress progressHere = [&](qint64 written, qint64 total) {
        if (show)
            QMetaObject::invokeMethod(
                &here, [&] { show(written, total); }, Qt::BlockingQueuedConnection);
        return !m_cancelled;
    };
    std::thread worker([&] {
        result = RestoreArchive::Restore(archive, targetFolder, openDataFile, askHere, progressHere);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    m_running = false;
    return result;
}
