#include "store/EntryLists.h"

#include "store/DataDocument.h"
#include "store/EntryStore.h"
#include "store/Helpers.h"
#include "store/ValueConversions.h"

#include <algorithm>

namespace {

bool hasKeyword(const QString& keywords, const QString& wanted)
{
    const QString target = AsciiUpperCase(wanted);
    for (const QString& piece : keywords.split(QLatin1Char(','))) {
        if (AsciiUpperCase(TrimBlanksAndControls(piece)) == target)
            return true;
    }
    return false;
}

// The hidden tooltip column of a row.
QString rowTooltip(const QString& name, const QString& website, const QString& hint, const QString& lastVisit)
{
    const QChar cr(0x0D);
    return QStringLiteral("Name: ") + name + cr + QStringLiteral("URL: ") + website + cr +
           QStringLiteral("Comment: ") + hint + cr + QStringLiteral("LastVisit:") + lastVisit;
}

bool caseInsensitiveLess(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

} // namespace

const QString& EntryLists::AllSites()
{
    static const QString text = QStringLiteral("All Sites");
    return text;
}

EntryLists::EntryLists(EntryStore& store) : m_store(store) {}

QString EntryRow::Tooltip() const
{
    return rowTooltip(name, website, hint, lastVisit);
}

namespace {

EntryRow rowOf(pugi::xml_node link)
{
    EntryRow row;
    row.name = DataDocument::AttributeText(link, "name");
    row.id = DataDocument::AttributeText(link, "id");
    row.hint = DataDocument::AttributeText(link, "hint");
    row.website = DataDocument::AttributeText(link, "website");
    row.lastVisit = DataDocument::AttributeText(link, "dtLastV");
    return row;
}

} // namespace

void EntryLists::FollowDocument(const std::shared_ptr<const DataDocument>& document)
{
    const quint64 version = m_store.File().Version();
    if (document.get() == m_entriesDocument && version == m_entriesVersion)
        return;
    const bool followed = [&] {
        if (!m_entriesDocument)
            return false;
        const std::optional<QVector<EntryChange>> changes = m_store.ChangesBetween(m_entriesVersion, version);
        return changes && FollowChanges(*document, *changes);
    }();
    if (!followed)
        ReadEntries(*document);
    m_entriesDocument = document.get();
    m_entriesVersion = version;
}

void EntryLists::ReadEntries(const DataDocument& document)
{
    m_entries.clear();
    m_ascending = {false, true, {}};
    m_descending = {false, false, {}};
    const pugi::xml_node list = DataDocument::FindChild(document.Root(), "linkslist");
    m_entriesHaveList = static_cast<bool>(list);
    for (pugi::xml_node link = DataDocument::FirstLink(list); link; link = DataDocument::NextLink(link)) {
        ListEntry entry;
        entry.row = rowOf(link);
        entry.upperName = AsciiUpperCase(entry.row.name);
        entry.keywords = DataDocument::AttributeText(link, "keywords");
        m_entries.push_back(std::move(entry));
    }
}

bool EntryLists::FollowChanges(const DataDocument& document, const QVector<EntryChange>& changes)
{
    // The entries a change rewrote or added are read once all changes are in place, from the
    // document as it is now: a position of an earlier change may have moved since.
    QVector<bool> stale(m_entries.size(), false);
    for (const EntryChange& change : changes) {
        switch (change.kind) {
        case EntryChange::Unchanged:
            break;
        case EntryChange::Appended:
            if (change.position != m_entries.size() || change.count < 0)
                return false;
            m_entries.resize(m_entries.size() + change.count);
            stale.resize(m_entries.size(), true);
            break;
        case EntryChange::Updated:
            if (change.position < 0 || change.position >= m_entries.size())
                return false;
            if (!stale.at(change.position))
                LeaveOrders(change.position);
            stale[change.position] = true;
            break;
        case EntryChange::Removed: {
            const int removed = change.position;
            if (removed < 0 || removed >= m_entries.size())
                return false;
            if (!stale.at(removed))
                LeaveOrders(removed);
            m_entries.remove(removed);
            stale.remove(removed);
            for (Order* order : {&m_ascending, &m_descending}) {
                for (int& position : order->positions) {
                    if (position > removed)
                        --position;
                }
            }
            break;
        }
        case EntryChange::Dated:
            // The rows show the day of the last visit; other dates are not listed.
            if (qstricmp(change.attribute.constData(), "dtLastV") == 0)
                return false;
            break;
        }
    }
    const pugi::xml_node list = DataDocument::FindChild(document.Root(), "linkslist");
    m_entriesHaveList = static_cast<bool>(list);
    int position = 0;
    for (pugi::xml_node link = DataDocument::FirstLink(list); link;
         link = DataDocument::NextLink(link), ++position) {
        if (position >= m_entries.size())
            return false;
        if (!stale.at(position))
            continue;
        ListEntry& entry = m_entries[position];
        entry.row = rowOf(link);
        entry.upperName = AsciiUpperCase(entry.row.name);
        entry.keywords = DataDocument::AttributeText(link, "keywords");
        JoinOrders(position);
    }
    return position == m_entries.size();
}

bool EntryLists::Before(const Order& order, int a, int b) const
{
    const int byName =
        QString::compare(m_entries.at(a).row.name, m_entries.at(b).row.name, Qt::CaseInsensitive);
    if (byName != 0)
        return order.ascending ? byName < 0 : byName > 0;
    return a < b;
}

void EntryLists::LeaveOrders(int position)
{
    for (Order* order : {&m_ascending, &m_descending}) {
        if (!order->built || m_entries.at(position).row.id.isEmpty())
            continue;
        const auto found = std::lower_bound(order->positions.begin(), order->positions.end(), position,
                                            [this, order](int a, int b) { return Before(*order, a, b); });
        if (found != order->positions.end() && *found == position)
            order->positions.erase(found);
    }
}

void EntryLists::JoinOrders(int position)
{
    for (Order* order : {&m_ascending, &m_descending}) {
        if (!order->built || m_entries.at(position).row.id.isEmpty())
            continue;
        const auto place = std::lower_bound(order->positions.begin(), order->positions.end(), position,
                                            [this, order](int a, int b) { return Before(*order, a, b); });
        order->positions.insert(place, position);
    }
}

const QVector<int>& EntryLists::SortedEntries(bool ascending)
{
    Order& order = ascending ? m_ascending : m_descending;
    if (!order.built) {
        order.built = true;
        order.positions.clear();
        for (int i = 0; i < m_entries.size(); ++i) {
            if (!m_entries.at(i).row.id.isEmpty())
                order.positions.push_back(i);
        }
        // Stable, as the sort of the shown rows is: a filtered run of this order is exactly the
        // filtered rows sorted. Ties keep the entries' order, so that a position can be found
        // again by its name and itself.
        std::stable_sort(order.positions.begin(), order.positions.end(), [this, ascending](int a, int b) {
            const QString& first = m_entries.at(a).row.name;
            const QString& second = m_entries.at(b).row.name;
            return ascending ? caseInsensitiveLess(first, second) : caseInsensitiveLess(second, first);
        });
    }
    return order.positions;
}

void EntryLists::ReadXMLList(bool read)
{
    m_store.FileOpen = true;
    if (read) {
        const std::shared_ptr<const DataDocument> document = m_store.File().ReadShared();
        FollowDocument(document);
        m_rows.clear();
        if (m_entriesHaveList) {
            m_entryCount = static_cast<int>(m_entries.size());
            m_deletedCount = 0;
            const QString search = AsciiUpperCase(m_searchText);
            for (const int i : SortedEntries(m_entriesAscending)) {
                const ListEntry& entry = m_entries.at(i);
                if (!search.isEmpty() && !entry.upperName.contains(search))
                    continue;
                if (!m_keywordFilter.isEmpty() && !hasKeyword(entry.keywords, m_keywordFilter))
                    continue;
                m_rows.push_back(entry.row);
            }
        }
        m_store.ReadAdmin(document->Root());
        return;
    }
    const std::shared_ptr<DataDocument> document = m_store.File().ReadForChange();
    m_store.WriteAdmin(document->Root());
    m_store.File().SaveChange(document);
    SortRows();
}

void EntryLists::ReadXMLKeywords(bool read)
{
    m_store.FileOpen = true;
    m_keywordRows = {AllSites()};
    QString all;
    if (read) {
        const std::shared_ptr<const DataDocument> document = m_store.File().ReadShared();
        const pugi::xml_node list = DataDocument::FindChild(document->Root(), "linkslist");
        for (pugi::xml_node link = DataDocument::FirstLink(list); link; link = DataDocument::NextLink(link)) {
            const bool deleted = TextToFlag(DataDocument::AttributeText(link, "Deleted"));
            if (m_showDeleted || !deleted)
                all += QLatin1Char(',') + DataDocument::AttributeText(link, "keywords");
        }
    }
    m_keywordCount = 0;
    SortKeywords(all);
    for (const QString& piece : all.split(QLatin1Char(','))) {
        const QString keyword = TrimBlanksAndControls(piece);
        if (!keyword.isEmpty() && !m_keywordRows.contains(keyword))
            m_keywordRows.push_back(keyword);
    }
    SortKeywordRows();
    m_keywordCount = static_cast<int>(m_keywordRows.size()) - 1;
}

void EntryLists::SetRowHint(int row, const QString& hint)
{
    if (row >= 0 && row < m_rows.size())
        m_rows[row].hint = hint;
}

void EntryLists::UpdateRow(int row, const caBlock& entry)
{
    if (row < 0 || row >= m_rows.size())
        return;
    EntryRow& target = m_rows[row];
    target.name = entry.name;
    target.id = QString::number(entry.id);
    SetRowHint(row, entry.hint);
    target.website = entry.website;
    target.lastVisit = entry.dtLastV.date().toString(QStringLiteral("MM/dd/yyyy"));
}

void EntryLists::SortRows()
{
    std::stable_sort(m_rows.begin(), m_rows.end(), [this](const EntryRow& a, const EntryRow& b) {
        return m_entriesAscending ? caseInsensitiveLess(a.name, b.name) : caseInsensitiveLess(b.name, a.name);
    });
}

void EntryLists::SortKeywordRows()
{
    std::stable_sort(m_keywordRows.begin(), m_keywordRows.end(), [this](const QString& a, const QString& b) {
        return m_keywordsAscending ? caseInsensitiveLess(a, b) : caseInsensitiveLess(b, a);
    });
}
