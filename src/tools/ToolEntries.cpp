/*
 * Gives the tools their access to the session's entries. ReadToolEntries copies each entry's
 * fields out of the store, and DeleteToolEntry deletes by id and reloads the session's lists.
 * TellStoreError turns a StoreError into a message, and EntryStamps collects dates between Begin
 * and Save.
 */
#include "tools/ToolEntries.h"

#include "app/Session.h"
#include "store/StoreError.h"
#include "toolkit/DialogService.h"

QVector<ToolEntry> ReadToolEntries(Session& session)
{
    EntryStore& store = session.Store();
    const KeptDocument kept(store);
    const int count = store.ReadXMLCount();
    QVector<ToolEntry> entries;
    entries.reserve(count);
    // One block is reused for every read; its fields are copied into each ToolEntry.
    caBlock block;
    for (int i = 0; i < count; ++i) {
        store.ReadXMLData(i, block, true);
        entries.push_back({block.id, block.name, block.website, block.pass, block.folder, block.Deleted});
    }
    return entries;
}

bool DeleteToolEntry(Session& session, int id)
{
    if (!session.DeleteEntry(id))
        return false;
    session.LoadLists();
    return true;
}

bool TellStoreError(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const StoreError& error) {
        ShowInfo(QString(), error.message(), QString());
        return false;
    }
}

EntryStamps::EntryStamps(Session& session, const char* attribute) : m_session(session), m_attribute(attribute)
{
}

void EntryStamps::Begin()
{
    m_file = m_session.DataFile();
    m_dates.clear();
}

void EntryStamps::Stamp(int id, const QDateTime& when)
{
    m_dates.push_back({id, when});
}

bool EntryStamps::Save()
{
    const QVector<EntryDate> dates = std::exchange(m_dates, {});
    if (m_session.DataFile() != m_file)
        return false;
    return m_session.WriteEntryDates(m_attribute, dates);
}
