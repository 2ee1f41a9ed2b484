#include "store/EntryLists.h"

#include "store/DataDocument.h"
#include "store/EntryStore.h"
#include "store/Helpers.h"
#include "store/ValueConversions.h"

#include <QCollator>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

// What the list keeps of an entry, its attributes found in one walk over them (names ignoring
// ASCII case, the first of a name counting): looked up one by one, each walked them all again.
void readEntry(pugi::xml_node link, EntryRow& row, QString& keywords)
{
    enum Field
    {
        Name,
        Id,
        Hint,
        Website,
        LastVisit,
        Keywords,
        FieldCount
    };
    static constexpr const char* kNames[FieldCount] = {"name",    "id",      "hint",
                                                       "website", "dtLastV", "keywords"};
    const char* values[FieldCount] = {};
    int found = 0;
    for (pugi::xml_attribute a = link.first_attribute(); a && found < FieldCount; a = a.next_attribute()) {
        for (int field = 0; field < FieldCount; ++field) {
            if (!values[field] && strcasecmp(a.name(), kNames[field]) == 0) {
                values[field] = a.value();
                ++found;
                break;
            }
        }
    }
    const auto text = [&values](Field field) {
        return QString::fromUtf8(values[field] ? values[field] : "");
    };
    row.name = text(Name);
    row.id = text(Id);
    row.hint = text(Hint);
    row.website = text(Website);
    row.lastVisit = text(LastVisit);
    keywords = text(Keywords);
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
        readEntry(link, entry.row, entry.keywords);
        entry.upperName = AsciiUpperCase(entry.row.name);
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
        readEntry(link, entry.row, entry.keywords);
        entry.upperName = AsciiUpperCase(entry.row.name);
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

namespace {

// The raw values of the two attributes the keyword list reads, found in one walk over the link's
// attributes (names ignoring ASCII case, the first of a name counting).
struct KeywordFields
{
    std::string_view keywords;
    std::string_view deleted;
};

KeywordFields keywordFields(pugi::xml_node link)
{
    KeywordFields fields;
    bool keywordsFound = false;
    bool deletedFound = false;
    for (pugi::xml_attribute a = link.first_attribute(); a && !(keywordsFound && deletedFound);
         a = a.next_attribute()) {
        if (!keywordsFound && strcasecmp(a.name(), "keywords") == 0) {
            fields.keywords = a.value();
            keywordsFound = true;
        } else if (!deletedFound && strcasecmp(a.name(), "Deleted") == 0) {
            fields.deleted = a.value();
            deletedFound = true;
        }
    }
    return fields;
}

// The pieces between commas, each text once, in the order they first occur.
class DistinctPieces
{
public:
    void Add(std::string_view list)
    {
        for (;;) {
            const std::size_t comma = list.find(',');
            const std::string_view piece = list.substr(0, comma);
            if (m_seen.insert(piece).second)
                m_pieces.push_back(piece);
            if (comma == std::string_view::npos)
                return;
            list.remove_prefix(comma + 1);
        }
    }
    const std::vector<std::string_view>& Pieces() const { return m_pieces; }

private:
    std::unordered_set<std::string_view> m_seen;
    std::vector<std::string_view> m_pieces;
};

} // namespace

void EntryLists::ReadXMLKeywords(bool read)
{
    m_store.FileOpen = true;
    m_keywordRows = {AllSites()};
    // A collection of many entries carries a few keywords many times over: each distinct text is
    // trimmed, folded and sorted once. The views point into the document, held until the end.
    std::shared_ptr<const DataDocument> document;
    DistinctPieces pieces;
    if (read) {
        document = m_store.File().ReadShared();
        std::unordered_map<std::string_view, bool> deletedFlags;
        const pugi::xml_node list = DataDocument::FindChild(document->Root(), "linkslist");
        for (pugi::xml_node link = DataDocument::FirstLink(list); link; link = DataDocument::NextLink(link)) {
            const KeywordFields fields = keywordFields(link);
            auto flag = deletedFlags.find(fields.deleted);
            if (flag == deletedFlags.end()) {
                const bool deleted = TextToFlag(
                    QString::fromUtf8(fields.deleted.data(), static_cast<qsizetype>(fields.deleted.size())));
                flag = deletedFlags.emplace(fields.deleted, deleted).first;
            }
            if (m_showDeleted || !flag->second)
                pieces.Add(fields.keywords);
        }
    }
    m_keywordCount = 0;
    struct Keyword
    {
        QString text;
        QString folded;
    };
    std::vector<Keyword> keywords;
    QSet<QString> seen{AllSites()};
    for (const std::string_view piece : pieces.Pieces()) {
        QString keyword =
            TrimBlanksAndControls(QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size())));
        if (keyword.isEmpty() || seen.contains(keyword))
            continue;
        seen.insert(keyword);
        QString folded = keyword.toCaseFolded();
        keywords.push_back({std::move(keyword), std::move(folded)});
    }
    // The order SortKeywords gives the texts decides between keywords that differ in case only;
    // the case-insensitive sort of the rows below keeps it.
    QCollator collator;
    std::stable_sort(keywords.begin(), keywords.end(), [&collator](const Keyword& a, const Keyword& b) {
        return collator.compare(a.folded, b.folded) < 0;
    });
    for (Keyword& keyword : keywords)
        m_keywordRows.push_back(std::move(keyword.text));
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
