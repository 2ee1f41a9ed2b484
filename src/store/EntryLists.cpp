#include "store/EntryLists.h"

#include "platform/LargePages.h"
#include "platform/WorkInParts.h"
#include "store/DataDocument.h"
#include "store/EntryStore.h"
#include "store/Helpers.h"
#include "store/ValueConversions.h"

#include <QCollator>
#include <QSet>
#include <algorithm>
#include <string_view>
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
    return CompareIgnoringCase(a, b) < 0;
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

enum ListedField
{
    Name,
    Id,
    Hint,
    Website,
    LastVisit,
    Keywords,
    Deleted,
    ListedFieldCount
};

// The name is the word, ignoring ASCII case; the word is lower-case letters only.
bool isNamed(const char* name, const char* word)
{
    for (; *word != 0; ++name, ++word) {
        if ((*name | 0x20) != *word)
            return false;
    }
    return *name == 0;
}

// Which of the attributes the lists read the name is, or -1. Its first letter leaves one or two
// names to compare: most of an entry's attributes are none of them.
int listedField(const char* name)
{
    switch (name[0] | 0x20) {
    case 'n':
        return isNamed(name, "name") ? Name : -1;
    case 'i':
        return isNamed(name, "id") ? Id : -1;
    case 'h':
        return isNamed(name, "hint") ? Hint : -1;
    case 'w':
        return isNamed(name, "website") ? Website : -1;
    case 'k':
        return isNamed(name, "keywords") ? Keywords : -1;
    case 'd':
        if (isNamed(name, "dtlastv"))
            return LastVisit;
        return isNamed(name, "deleted") ? Deleted : -1;
    default:
        return -1;
    }
}

} // namespace

class EntryLists::SharedTexts
{
public:
    // The text of the field's value, made once for all the entries of the read that carry it.
    // Past a few thousand distinct values of a field (a last visit to the second) each is made
    // for itself.
    QString Text(ListedField field, const char* utf8)
    {
        std::unordered_map<std::string_view, QString>& texts = m_texts[field];
        const std::string_view value(utf8);
        const auto found = texts.find(value);
        if (found != texts.end())
            return found->second;
        QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
        if (texts.size() < kMost)
            texts.emplace(value, text);
        return text;
    }

private:
    static constexpr std::size_t kMost = 4096;
    // The views point into the document, which outlives the read.
    std::unordered_map<std::string_view, QString> m_texts[ListedFieldCount];
};

// What the lists keep of an entry, its attributes found in one walk over them (the first of a name
// counting): looked up one by one, each walked them all again.
EntryLists::ListEntry EntryLists::ReadEntry(pugi::xml_node link, SharedTexts& shared)
{
    const char* values[ListedFieldCount] = {};
    int found = 0;
    for (pugi::xml_attribute a = link.first_attribute(); a && found < ListedFieldCount;
         a = a.next_attribute()) {
        const int field = listedField(a.name());
        if (field >= 0 && !values[field]) {
            values[field] = a.value();
            ++found;
        }
    }
    const auto raw = [&values](ListedField field) { return values[field] ? values[field] : ""; };
    ListEntry entry;
    entry.row.name = QString::fromUtf8(raw(Name));
    entry.row.id = QString::fromUtf8(raw(Id));
    entry.row.hint = QString::fromUtf8(raw(Hint));
    entry.row.website = QString::fromUtf8(raw(Website));
    entry.row.lastVisit = shared.Text(LastVisit, raw(LastVisit));
    entry.keywords = shared.Text(Keywords, raw(Keywords));
    entry.deleted = shared.Text(Deleted, raw(Deleted));
    return entry;
}

const QString& EntryLists::UpperName(ListEntry& entry)
{
    if (!entry.upperNameMade) {
        entry.upperName = AsciiUpperCase(entry.row.name);
        entry.upperNameMade = true;
    }
    return entry.upperName;
}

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
    ++m_entriesGeneration;
}

void EntryLists::ReadEntries(const DataDocument& document)
{
    m_entries.clear();
    m_ascending = {false, true, {}};
    m_descending = {false, false, {}};
    const pugi::xml_node list = DataDocument::FindChild(document.Root(), "linkslist");
    m_entriesHaveList = static_cast<bool>(list);
    std::vector<pugi::xml_node> links;
    for (pugi::xml_node link = DataDocument::FirstLink(list); link; link = DataDocument::NextLink(link))
        links.push_back(link);
    // Made in place, in one array that is never moved.
    const auto count = static_cast<qsizetype>(links.size());
    m_entries.reserve(count);
    PreferLargePages(m_entries.data(), links.size() * sizeof(ListEntry));
    m_entries.resize(count);
    // The entries do not depend on one another: a collection of many is read in parts, each on a
    // thread of its own, the texts a part shares made once in it. Each part sorts its entries for
    // the list's direction too; the sorted parts are merged into the order of the list.
    constexpr std::size_t kLeastPerPart = 2048;
    constexpr std::size_t kMostParts = 4;
    const std::size_t parts = PartsWorthRunning(links.size(), kLeastPerPart, kMostParts);
    ListEntry* const entries = m_entries.data();
    const bool ascending = m_entriesAscending;
    std::vector<std::vector<int>> partOrders(parts);
    const auto readPart = [&links, entries, ascending, &partOrders, parts](std::size_t part) {
        const std::size_t from = links.size() * part / parts;
        const std::size_t to = links.size() * (part + 1) / parts;
        SharedTexts shared;
        std::vector<int>& order = partOrders[part];
        for (std::size_t i = from; i < to; ++i) {
            entries[i] = ReadEntry(links[i], shared);
            if (!entries[i].row.id.isEmpty())
                order.push_back(static_cast<int>(i));
        }
        std::stable_sort(order.begin(), order.end(), [entries, ascending](int a, int b) {
            return NameBefore(entries[a], entries[b], ascending);
        });
    };
    RunInParts(parts, readPart);
    Order& order = ascending ? m_ascending : m_descending;
    order.built = true;
    for (const std::vector<int>& partOrder : partOrders) {
        const qsizetype sorted = order.positions.size();
        order.positions.append(QList<int>(partOrder.cbegin(), partOrder.cend()));
        // Ties keep the entries' order: those of an earlier part come first.
        std::inplace_merge(
            order.positions.begin(), order.positions.begin() + sorted, order.positions.end(),
            [entries, ascending](int a, int b) { return NameBefore(entries[a], entries[b], ascending); });
    }
}

bool EntryLists::NameBefore(const ListEntry& a, const ListEntry& b, bool ascending)
{
    return ascending ? caseInsensitiveLess(a.row.name, b.row.name)
                     : caseInsensitiveLess(b.row.name, a.row.name);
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
    SharedTexts shared;
    int position = 0;
    for (pugi::xml_node link = DataDocument::FirstLink(list); link;
         link = DataDocument::NextLink(link), ++position) {
        if (position >= m_entries.size())
            return false;
        if (!stale.at(position))
            continue;
        m_entries[position] = ReadEntry(link, shared);
        JoinOrders(position);
    }
    return position == m_entries.size();
}

bool EntryLists::Before(const Order& order, int a, int b) const
{
    const int byName = CompareIgnoringCase(m_entries.at(a).row.name, m_entries.at(b).row.name);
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
            return NameBefore(m_entries.at(a), m_entries.at(b), ascending);
        });
    }
    return order.positions;
}

EntryLists::Made EntryLists::RowsFrom() const
{
    Made from;
    from.valid = true;
    from.entries = m_entriesGeneration;
    from.search = m_searchText;
    from.keyword = m_keywordFilter;
    from.ascending = m_entriesAscending;
    return from;
}

EntryLists::Made EntryLists::KeywordsFrom() const
{
    Made from;
    from.valid = true;
    from.entries = m_entriesGeneration;
    from.ascending = m_keywordsAscending;
    from.showDeleted = m_showDeleted;
    return from;
}

void EntryLists::ReadXMLList(bool read)
{
    m_store.FileOpen = true;
    if (read) {
        const std::shared_ptr<const DataDocument> document = m_store.File().ReadShared();
        FollowDocument(document);
        // The window reads the lists each time it shows: rows made from the same entries under the
        // same filters are the ones it has.
        const Made from = RowsFrom();
        if (m_rowsMade != from) {
            m_rowsMade = {};
            QVector<EntryRow> rows;
            if (m_entriesHaveList) {
                const QString search = AsciiUpperCase(m_searchText);
                const QVector<int>& order = SortedEntries(m_entriesAscending);
                if (search.isEmpty() && m_keywordFilter.isEmpty()) {
                    rows.reserve(order.size());
                    PreferLargePages(rows.data(), static_cast<std::size_t>(order.size()) * sizeof(EntryRow));
                }
                for (const int i : order) {
                    ListEntry& entry = m_entries[i];
                    if (!search.isEmpty() && !UpperName(entry).contains(search))
                        continue;
                    if (!m_keywordFilter.isEmpty() && !hasKeyword(entry.keywords, m_keywordFilter))
                        continue;
                    rows.push_back(entry.row);
                }
            }
            m_rows = std::move(rows);
            m_rowsMade = from;
        }
        if (m_entriesHaveList) {
            m_entryCount = static_cast<int>(m_entries.size());
            m_deletedCount = 0;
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
    if (read)
        FollowDocument(m_store.File().ReadShared());
    MakeKeywordRows(read);
}

void EntryLists::ReadKeywordsOfLastRead()
{
    m_store.FileOpen = true;
    MakeKeywordRows(true);
}

void EntryLists::MakeKeywordRows(bool read)
{
    if (read && m_keywordsMade == KeywordsFrom())
        return;
    m_keywordsMade = {};
    m_keywordRows = {AllSites()};
    // A collection of many entries carries a few keyword texts many times over, and its entries
    // share each text's data: each distinct text is split once, and each distinct keyword trimmed,
    // folded and sorted once.
    std::vector<const QString*> texts;
    if (read) {
        std::unordered_set<const QChar*> seenTexts;
        std::unordered_map<const QChar*, bool> deletedFlags;
        for (const ListEntry& entry : std::as_const(m_entries)) {
            auto flag = deletedFlags.find(entry.deleted.constData());
            if (flag == deletedFlags.end())
                flag = deletedFlags.emplace(entry.deleted.constData(), TextToFlag(entry.deleted)).first;
            if ((m_showDeleted || !flag->second) && seenTexts.insert(entry.keywords.constData()).second)
                texts.push_back(&entry.keywords);
        }
    }
    // The pieces between commas, each text once, in the order they first occur.
    std::vector<QStringView> pieces;
    QSet<QStringView> seenPieces;
    for (const QString* text : texts) {
        for (const QStringView piece : QStringView(*text).split(QLatin1Char(','))) {
            if (!seenPieces.contains(piece)) {
                seenPieces.insert(piece);
                pieces.push_back(piece);
            }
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
    for (const QStringView piece : pieces) {
        QString keyword = TrimBlanksAndControls(piece.toString());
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
    if (read)
        m_keywordsMade = KeywordsFrom();
}

void EntryLists::SetRowHint(int row, const QString& hint)
{
    if (row >= 0 && row < m_rows.size()) {
        m_rowsMade = {};
        m_rows[row].hint = hint;
    }
}

void EntryLists::UpdateRow(int row, const caBlock& entry)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rowsMade = {};
    EntryRow& target = m_rows[row];
    target.name = entry.name;
    target.id = QString::number(entry.id);
    SetRowHint(row, entry.hint);
    target.website = entry.website;
    target.lastVisit = entry.dtLastV.date().toString(QStringLiteral("MM/dd/yyyy"));
}

void EntryLists::SortRows()
{
    m_rowsMade = {};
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
