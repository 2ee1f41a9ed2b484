// A restore run on a thread of its own, so that the window stays alive while a large archive is
// unpacked: the overwrite questions are asked and the progress shown on the calling thread, whose
// event loop runs until the restore ends, and the user can cancel it between two pieces.
#pragma once

#include "tools/transfer/RestoreArchive.h"

#include <atomic>
#include <functional>

class BackgroundRestore
{
public:
    // Called on the calling thread, with the restoring thread waiting until it returns, so that
    // what the user does there (a cancel among others) counts before the next piece.
    using ShowProgress = std::function<void(qint64 written, qint64 total)>;

    // Returns once the restore has ended, with its result. When the event loop it runs is ended
    // from outside (the application quits), the restore is cancelled before its next piece: a
    // question it would still ask keeps its file, and progress it would still show is not shown.
    RestoreResult Run(const QString& archive, const QString& targetFolder, const QString& openDataFile,
                      const RestoreArchive::AskOverwrite& ask, const ShowProgress& show);
    // Any thread; stops a running restore before its next piece.
    void Cancel() { m_cancelled = true; }
    bool Running() const { return m_running; }

private:
    std::atomic<bool> m_cancelled{false};
    bool m_running = false;
};
