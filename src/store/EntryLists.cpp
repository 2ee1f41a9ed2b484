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

void EntryLists::FollowDocument(const std::shared_ptr<const DataDocument>& document)
{
    const quint64 version = m_store.File().Version();
    if (document.get() == m_entriesDocument && version == m_entriesVersion)
        return;
    m_entriesDocument = document.get();
    m_entriesVersion = version;
    m_entries.clear();
    m_ascending.clear();
    m_descending.clear();
    const pugi::xml_node list = DataDocument::FindChild(document->Root(), "linkslist");
    m_entriesHaveList = static_cast<bool>(list);
    for (pugi::xml_node link = DataDocument::FirstLink(list); link; link = DataDocument::NextLink(link)) {
        ListEntry entry;
        entry.row.name = DataDocument::AttributeText(link, "name");
        entry.row.id = DataDocument::AttributeText(link, "id");
        entry.row.hint = DataDocument::AttributeText(link, "hint");
        entry.row.website = DataDocument::AttributeText(link, "website");
        entry.row.lastVisit = DataDocument::AttributeText(link, "dtLastV");
        entry.upperName = AsciiUpperCase(entry.row.name);
        entry.keywords = DataDocument::AttributeText(link, "keywords");
        m_entries.push_back(std::move(entry));
    }
}

const QVector<int>& EntryLists::SortedEntries(bool ascending)
{
    QVector<int>& order = ascending ? m_ascending : m_descending;
    if (order.isEmpty() && !m_entries.isEmpty()) {
        for (int i = 0; i < m_entries.size(); ++i) {
            if (!m_entries.at(i).row.id.isEmpty())
                order.push_back(i);
        }
        // Stable, as the sort of the shown rows is: a filtered run of this order is exactly the
        // filtered rows sorted.
        std::stable_sort(order.begin(), order.end(), [this, ascending](int a, int b) {
            const QString& first = m_entries.at(a).row.name;
            const QString& second = m_entries.at(b).row.name;
            return ascending ? caseInsensitiveLess(first, second) : caseInsensitiveLess(second, first);
        });
    }
    return order;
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
