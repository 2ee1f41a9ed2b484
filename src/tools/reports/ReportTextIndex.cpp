/*
 * Flattens a prepared report into a list of text spots and searches it. The constructor walks
 * pages, bands and cells in order, Find gives the positions of matching spots, and ReportSearch
 * keeps those positions with a cursor that Step moves round them.
 */
#include "tools/reports/ReportTextIndex.h"

#include <algorithm>

ReportTextIndex::ReportTextIndex(const PreparedReport& report)
{
    for (int page = 0; page < report.pages.size(); ++page) {
        for (const PreparedBand& band : report.pages[page].bands) {
            for (const PreparedCell& cell : band.cells) {
                // Empty cells are left out, so they are never hits.
                if (cell.text.isEmpty())
                    continue;
                // A cell's rectangle is relative to its band; shifting it by the band's top makes
                // it relative to the printable area.
                m_spots.append({page, cell.rect.translated(0, band.top), cell.text});
            }
        }
    }
}

QVector<int> ReportTextIndex::Find(const QString& text, Qt::CaseSensitivity sensitivity) const
{
    QVector<int> hits;
    if (text.isEmpty())
        return hits;
    for (int i = 0; i < m_spots.size(); ++i) {
        if (m_spots[i].text.contains(text, sensitivity))
            hits.append(i);
    }
    return hits;
}

void ReportSearch::Start(const ReportTextIndex& index, const QString& text, Qt::CaseSensitivity sensitivity,
                         int fromPage)
{
    m_hits = index.Find(text, sensitivity);
    // The hits are in page order, so this finds the first hit on fromPage or after it. When there
    // is none, the result equals the hits' count.
    const auto first = std::find_if(m_hits.cbegin(), m_hits.cend(),
                                    [&](int hit) { return index.Spots()[hit].page >= fromPage; });
    m_firstFrom = first - m_hits.cbegin();
    m_current = -1;
    m_started = true;
}

void ReportSearch::Clear()
{
    m_hits.clear();
    m_firstFrom = 0;
    m_current = -1;
    m_started = false;
}

std::optional<int> ReportSearch::Step(bool forward)
{
    if (m_hits.isEmpty())
        return std::nullopt;
    const qsizetype count = m_hits.size();
    if (m_current < 0)
        m_current = forward ? m_firstFrom % count : (m_firstFrom + count - 1) % count;
    else
        m_current = (m_current + (forward ? 1 : count - 1)) % count;
    return m_hits[m_current];
}
