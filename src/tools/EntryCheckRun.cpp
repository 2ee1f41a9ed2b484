#include "tools/EntryCheckRun.h"

#include "store/StoreError.h"

EntryCheckRun::EntryCheckRun(Session& session, const char* dateAttribute, std::function<QDateTime()> now,
                             int parallel, QObject* parent)
    : OverlappedRun(parallel, parent), m_session(session), m_now(std::move(now)),
      m_stamps(session, dateAttribute)
{
}

bool EntryCheckRun::Start()
{
    if (Running())
        return false;
    m_entries = ReadToolEntries(m_session);
    m_stamps.Begin();
    m_slotEntry.assign(size_t(Parallel()), -1);
    // The local time read through a zone kept for the run: the system's local time would look at
    // the zone's file again for every entry stamped.
    if (!m_now)
        m_zone = QTimeZone::systemTimeZone();
    PrepareRun();
    return StartItems(int(m_entries.size()));
}

void EntryCheckRun::StampEntry(int index)
{
    QDateTime now;
    if (m_now)
        now = m_now();
    else if (m_zone.isValid())
        now = QDateTime::currentDateTimeUtc().toTimeZone(m_zone);
    else
        now = QDateTime::currentDateTime();
    m_stamps.Stamp(m_entries.at(index).id, now);
}

void EntryCheckRun::EndRun(bool)
{
    try {
        m_stamps.Save();
    } catch (const StoreError& error) {
        emit SaveFailed(error.message());
    }
}
