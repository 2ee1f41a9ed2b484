// A run of checks over a list of items whose checks overlap: at most a given number are under way
// at once, the next one starts as soon as one ends, and Stop ends the run at once. Everything is
// reported on the thread of the run, between events, so a window stays responsive throughout.
#pragma once

#include <QObject>
#include <QVector>

class OverlappedRun : public QObject
{
    Q_OBJECT

public:
    // parallel: how many checks may be under way at once (at least 1).
    explicit OverlappedRun(int parallel, QObject* parent = nullptr);

    bool Running() const { return m_running; }
    int Parallel() const { return m_parallel; }
    // Items ended so far (checked or passed over) and items in the run.
    int Done() const { return m_done; }
    int Count() const { return m_count; }
    // Ends the run now: the checks under way are cancelled and their outcomes dropped.
    void Stop();

signals:
    void Progressed(int done, int count);
    // After the last item, or after Stop; stopped tells which.
    void Finished(bool stopped);

protected:
    // Starts a run over count items; false, and nothing started, while a run is under way. A run
    // of no items ends at once (Finished follows before this returns).
    bool StartItems(int count);
    // Starts the check of the item on the slot (0 .. parallel - 1); false when the item needs no
    // check and is done at once.
    virtual bool StartItem(int slot, int index) = 0;
    // Cancels every check still under way, so that none reports an outcome any more.
    virtual void CancelChecks() = 0;
    // The run has ended, by its last item or by Stop; called before Finished.
    virtual void EndRun(bool stopped) = 0;
    // The check on the slot has ended; its outcome was taken.
    void ItemDone(int slot);

private:
    void StartMore();
    void Finish(bool stopped);

    int m_parallel;
    bool m_running = false;
    int m_count = 0;
    int m_next = 0;
    int m_done = 0;
    QVector<int> m_freeSlots;
};
