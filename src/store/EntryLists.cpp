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

void EntryLists::ReadXMLList(bool read)
{
    m_store.FileOpen = true;
    if (read) {
        const std::shared_ptr<const DataDocument> document = m_store.File().ReadShared();
        const pugi::xml_node root = document->Root();
        m_rows.clear();
        const pugi::xml_node list = DataDocument::FindChild(root, "linkslist");
        if (list) {
            m_entryCount = 0;
            m_deletedCount = 0;
            const QString search = AsciiUpperCase(m_searchText);
            for (pugi::xml_node link = DataDocument::FirstLink(list); link;
                 link = DataDocument::NextLink(link)) {
                ++m_entryCount;
                const QString name = DataDocument::AttributeText(link, "name");
                if (!search.isEmpty() && !AsciiUpperCase(name).contains(search))
                    continue;
                if (!m_keywordFilter.isEmpty() &&
                    !hasKeyword(DataDocument::AttributeText(link, "keywords"), m_keywordFilter))
                    continue;
                const QString id = DataDocument::AttributeText(link, "id");
                if (id.isEmpty())
                    continue;
                const QString hint = DataDocument::AttributeText(link, "hint");
                m_rows.push_back({name, id,
                                  rowTooltip(name, DataDocument::AttributeText(link, "website"), hint,
                                             DataDocument::AttributeText(link, "dtLastV")),
                                  hint});
            }
        }
        m_store.ReadAdmin(root);
    } else {
        DataDocument document;
        m_store.LoadDocument(document);
        m_store.WriteAdmin(document.Root());
        m_store.SaveDocument(document);
    }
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
    target.tooltip = rowTooltip(entry.name, entry.website, entry.hint,
                                entry.dtLastV.date().toString(QStringLiteral("MM/dd/yyyy")));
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
