#include "tools/EntryCheckRun.h"

#include "store/StoreError.h"

EntryCheckRun::EntryCheckRun(Session& session, const char* dateAttribute, std::function<QDateTime()> now,
                             int parallel, QObject* parent)
    : OverlappedRun(parallel, parent), m_session(session),
      m_now(now ? std::move(now) : std::function<QDateTime()>(&QDateTime::currentDateTime)),
      m_stamps(session, dateAttribute)
{
}

bool EntryCheckRun::Start()
{
    if (Running())
        return false;
    m_entries = ReadToolEntries(m_session);
    m_slotEntry.assign(size_t(Parallel()), -1);
    PrepareRun();
    return StartItems(int(m_entries.size()));
}

void EntryCheckRun::StampEntry(int index)
{
    m_stamps.Stamp(m_entries.at(index).id, m_now());
}

void EntryCheckRun::EndRun(bool)
{
    try {
        m_stamps.Save();
    } catch (const StoreError& error) {
        emit SaveFailed(error.message());
    }
}
