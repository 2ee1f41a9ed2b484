// The rows of the entry list and the keyword list and their counts, built from the data file.
// The grids that show them, and their captions, belong to the windows.
#pragma once

#include "store/EntryStore.h"
#include "store/caBlock.h"

#include <QString>
#include <QVector>
#include <memory>

class DataDocument;

struct EntryRow
{
    QString name; // the visible column
    QString id;   // the hidden id column the commands read
    QString hint; // every cell's hint: the plain text of the entry's comments
    QString website;
    QString lastVisit;

    // The hidden tooltip column, built when it is shown rather than for every row of every search.
    QString Tooltip() const;
};
Q_DECLARE_TYPEINFO(EntryRow, Q_RELOCATABLE_TYPE);

class EntryLists
{
public:
    static const QString& AllSites();

    explicit EntryLists(EntryStore& store);

    // Filters and sort directions, kept for the next read.
    const QString& SearchText() const { return m_searchText; }
    void SetSearchText(const QString& text) { m_searchText = text; }
    const QString& KeywordFilter() const { return m_keywordFilter; }
    void SetKeywordFilter(const QString& keyword) { m_keywordFilter = keyword; }
    bool ShowDeleted() const { return m_showDeleted; }
    void SetShowDeleted(bool show) { m_showDeleted = show; }
    bool EntriesAscending() const { return m_entriesAscending; }
    void SetEntriesAscending(bool ascending) { m_entriesAscending = ascending; }
    bool KeywordsAscending() const { return m_keywordsAscending; }
    void SetKeywordsAscending(bool ascending) { m_keywordsAscending = ascending; }

    // Counts for the properties dialog.
    int EntryCount() const { return m_entryCount; }
    int DeletedCount() const { return m_deletedCount; }
    int KeywordCount() const { return m_keywordCount; }

    // Read: refills the entry rows and reads the admin block. Not read: writes the admin block
    // and saves the file. Both redo the sort.
    void ReadXMLList(bool read);
    void ReadXMLKeywords(bool read);
    // The keyword rows of the entries the last read found, without looking at the file again: the
    // keyword list that goes with the rows just read.
    void ReadKeywordsOfLastRead();
    void SetRowHint(int row, const QString& hint);
    // An edited entry's row, refreshed in place: name, id, hint and the summary with the
    // last-visit day.
    void UpdateRow(int row, const caBlock& entry);

    // Sorts the entry rows by name in the direction EntriesAscending says.
    void SortRows();

    const QVector<EntryRow>& Rows() const { return m_rows; }
    const QStringList& KeywordRows() const { return m_keywordRows; }

private:
    // Every entry of one version of the file as a row, with what the filters and the keyword list
    // look at; kept while the file's version stays, so that a key of the search box only filters.
    struct ListEntry
    {
        EntryRow row;
        // Shared by the entries that carry the same text: a collection has few distinct ones.
        QString keywords;
        QString deleted; // the flag's text, read only by the keyword list
        // Made by the first search that needs it.
        QString upperName;
        bool upperNameMade = false;
    };
    // The texts of one read that many entries carry, made once.
    class SharedTexts;
    // The positions of the entries with an id, in the order of their names, ties by position.
    struct Order
    {
        bool built = false;
        bool ascending = true;
        QVector<int> positions;
    };
    // The entries of the document, kept while its version stays; the store's own changes since
    // the version they were read from are followed entry by entry, anything else reads them anew.
    void FollowDocument(const std::shared_ptr<const DataDocument>& document);
    void ReadEntries(const DataDocument& document);
    static ListEntry ReadEntry(pugi::xml_node link, SharedTexts& shared);
    const QString& UpperName(ListEntry& entry);
    // False when the changes do not fit the entries kept: they are to be read anew.
    bool FollowChanges(const DataDocument& document, const QVector<EntryChange>& changes);
    // Takes the entry out of the orders, or puts it in, by its name and position.
    void LeaveOrders(int position);
    void JoinOrders(int position);
    bool Before(const Order& order, int a, int b) const;
    // By name in the direction, ignoring case.
    static bool NameBefore(const ListEntry& a, const ListEntry& b, bool ascending);
    // The order of the entries with an id for the direction, sorted once per direction and version.
    const QVector<int>& SortedEntries(bool ascending);
    void SortKeywordRows();
    void MakeKeywordRows(bool read);

    // What the rows or the keyword rows were last made from: while it stays, they stay.
    struct Made
    {
        bool valid = false;
        quint64 entries = 0;
        QString search;
        QString keyword;
        bool ascending = true;
        bool showDeleted = false;
        bool operator==(const Made&) const = default;
    };
    Made RowsFrom() const;
    Made KeywordsFrom() const;

    EntryStore& m_store;
    const DataDocument* m_entriesDocument = nullptr;
    quint64 m_entriesVersion = 0;
    // Moves on whenever the entries change.
    quint64 m_entriesGeneration = 0;
    QVector<ListEntry> m_entries;
    bool m_entriesHaveList = false;
    Order m_ascending{false, true, {}};
    Order m_descending{false, false, {}};

    QVector<EntryRow> m_rows;
    Made m_rowsMade;
    QStringList m_keywordRows;
    Made m_keywordsMade;
    QString m_searchText;
    QString m_keywordFilter;
    bool m_showDeleted = false;
    bool m_entriesAscending = true;
    bool m_keywordsAscending = true;
    int m_entryCount = 0;
    int m_deletedCount = 0;
    int m_keywordCount = 0;
};
