// The rows of the entry list and the keyword list, their captions and counts, built from the
// data file. The grids that show them belong to the main window.
#pragma once

#include "store/caBlock.h"

#include <QString>
#include <QVector>

class EntryStore;

struct EntryRow
{
    QString name;    // the visible column
    QString id;      // the hidden id column the commands read
    QString tooltip; // the hidden tooltip column
    QString hint;    // every cell's hint: the plain text of the entry's comments
};

class EntryLists
{
public:
    static const QString& AllSites();

    explicit EntryLists(EntryStore& store);

    // Filters and sort directions, set by the window.
    QString SearchText;
    QString KeywordFilter;
    bool ShowDeleted = false;
    bool EntriesAscending = true;
    bool KeywordsAscending = true;

    // Counts for the properties dialog.
    int EntryCount = 0;
    int DeletedCount = 0;
    int KeywordCount = 0;

    // Read: refills the entry rows and reads the admin block. Not read: writes the admin block
    // and saves the file. Both redo the filter caption and the sort.
    void ReadXMLList(bool read);
    void ReadXMLKeywords(bool read);
    // Sets and returns the entry list's header caption.
    QString ShowFilterCaption(const QString& keyword, int count);
    void SetRowHint(int row, const QString& hint);
    // An edited entry's row, refreshed in place: name, id, hint and the summary with the
    // last-visit day.
    void UpdateRow(int row, const caBlock& entry);

    // Sorts the entry rows by name in the direction EntriesAscending says.
    void SortRows();

    const QVector<EntryRow>& Rows() const { return m_rows; }
    const QStringList& KeywordRows() const { return m_keywordRows; }
    const QString& FilterCaption() const { return m_filterCaption; }
    const QString& KeywordsCaption() const { return m_keywordsCaption; }
    // The lock button's hint, which the keyword routine resets.
    const QString& LockHint() const { return m_lockHint; }

private:
    void SortKeywordRows();

    EntryStore& m_store;
    QVector<EntryRow> m_rows;
    QStringList m_keywordRows;
    QString m_filterCaption;
    QString m_keywordsCaption;
    QString m_lockHint;
};
