// A run of overlapping checks over the entries of the session's file that gives every entry it
// tested a new date (dtPing, dtHttp) and saves those dates once, when the run ends or is stopped,
// each to the entry found again by its id.
#pragma once

#include "tools/OverlappedRun.h"
#include "tools/ToolEntries.h"

#include <QDateTime>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <vector>

class Session;

class EntryCheckRun : public OverlappedRun
{
    Q_OBJECT

public:
    // now empty: the clock, in the system's time zone as it was when the run started.
    EntryCheckRun(Session& session, const char* dateAttribute, std::function<QDateTime()> now, int parallel,
                  QObject* parent = nullptr);

    // Reads the entries afresh and starts; false while a run is under way. Raises StoreError when
    // the file cannot be read.
    bool Start();
    const QVector<ToolEntry>& Entries() const { return m_entries; }

signals:
    // The dates could not be saved: the file is damaged (a read-only file is told by the store).
    void SaveFailed(const QString& message);

protected:
    // A new run is about to start over Entries().
    virtual void PrepareRun() {}
    // The entry a slot's check is for.
    void SetSlotEntry(int slot, int index) { m_slotEntry[size_t(slot)] = index; }
    int SlotEntry(int slot) const { return m_slotEntry[size_t(slot)]; }
    void StampEntry(int index);
    void EndRun(bool stopped) override;

    // Lets every check go: its work still under way reports to nobody. A check is deleted once the
    // event loop comes back (it may be the one reporting now), and at the latest with this run, so
    // that no check's network thread outlives the run (at the program's end it would run on while
    // the libraries are unloaded).
    template <class Check>
    void LetGo(std::vector<std::unique_ptr<Check>>& checks)
    {
        for (std::unique_ptr<Check>& check : checks) {
            if (check) {
                check->disconnect(this);
                Check* released = check.release();
                released->setParent(this);
                released->deleteLater();
            }
        }
    }

private:
    Session& m_session;
    std::function<QDateTime()> m_now; // empty: the clock in m_zone
    QTimeZone m_zone;
    QVector<ToolEntry> m_entries;
    std::vector<int> m_slotEntry;
    EntryStamps m_stamps;
};
