/*
 * Hands a fixed pool of slot numbers to item checks. StartMore gives free slots to the next items,
 * and ItemDone returns a slot and starts more. The run ends through Finish once all items are
 * done, or through Stop.
 */
#include "tools/OverlappedRun.h"

#include <algorithm>

OverlappedRun::OverlappedRun(int parallel, QObject* parent)
    : QObject(parent), m_parallel(std::max(parallel, 1))
{
}

bool OverlappedRun::StartItems(int count)
{
    if (m_running)
        return false;
    m_running = true;
    m_count = count;
    m_next = 0;
    m_done = 0;
    m_freeSlots.clear();
    // Pushed in reverse so that takeLast gives slot 0 first: parallel 3 yields [2, 1, 0].
    for (int slot = m_parallel - 1; slot >= 0; --slot)
        m_freeSlots.push_back(slot);
    emit Progressed(0, m_count);
    StartMore();
    return true;
}

void OverlappedRun::StartMore()
{
    while (m_running && m_next < m_count && !m_freeSlots.isEmpty()) {
        const int slot = m_freeSlots.takeLast();
        const int index = m_next++;
        if (!StartItem(slot, index)) {
            m_freeSlots.push_back(slot);
            ++m_done;
            emit Progressed(m_done, m_count);
        }
    }
    if (m_running && m_done == m_count)
        Finish(false);
}

void OverlappedRun::ItemDone(int slot)
{
    // Outcomes that arrive after Stop or after the last item are ignored.
    if (!m_running)
        return;
    m_freeSlots.push_back(slot);
    ++m_done;
    emit Progressed(m_done, m_count);
    StartMore();
}

void OverlappedRun::Stop()
{
    if (!m_running)
        return;
    CancelChecks();
    Finish(true);
}

void OverlappedRun::Finish(bool stopped)
{
    m_running = false;
    EndRun(stopped);
    emit Finished(stopped);
}
