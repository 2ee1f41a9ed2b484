// The entry store: reads, appends, updates and deletes entries in the data file, and keeps a
// snapshot of the file for tools that read many entries. Operations work on the document the data
// file keeps while the file on disk is unchanged; every change is saved whole, at once.
#pragma once

#include "store/DataDocument.h"
#include "store/DataFile.h"
#include "store/ValueConversions.h"
#include "store/caBlock.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QVector>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

// A date for the entry with this id.
struct EntryDate
{
    int id = 0;
    QDateTime date;
};

// What one change the store saved did to the entries of the list, by their positions: enough for
// something built from every entry to follow the change instead of being built anew.
struct EntryChange
{
    enum Kind
    {
        Unchanged, // only the admin block or the id counter
        Appended,  // `count` new entries from `position` on, at the end of the list
        Updated,   // the entry at `position` was rewritten
        Removed,   // the entry at `position` is gone; those after it moved up one place
        Dated,     // one date attribute of any number of entries
    };
    Kind kind = Unchanged;
    int position = 0;
    int count = 0;
    QByteArray attribute;
};

class EntryStore
{
public:
    // The status hears of the read-only state of the file.
    explicit EntryStore(DataFileStatus* status = nullptr);
    ~EntryStore();

    // The data file every operation loads and saves.
    QString DataFile() const { return m_file.Path(); }
    void SetDataFile(const QString& path) { m_file.SetPath(path); }
    void SetKeyPhrase(const QString& phrase) { m_file.SetKeyPhrase(phrase); }
    // Today's date, for dates that are missing or unreadable; tests fix it.
    void SetToday(std::function<QDate()> today) { m_today = std::move(today); }

    bool FileOpen = false;
    QString MasterPassword;
    QString AdminM2;
    QString AdminM3;
    QString AdminM4;

    // Reads (Read != 0, by id), deletes (Deleted, by id), appends (New) or updates (by position).
    // Returns false when a read finds no entry with that id (the record is left as it was), or
    // when a write could not save because the file is read-only (an append then hands out no id).
    // Raises StoreError when the file is damaged, a position holds no entry, or a value does not
    // convert; nothing is saved then.
    bool ReadWriteXMLBlock(caBlock& block);
    // Appends every record as a new entry with a fresh id, in one load and one save, and fills in
    // each record's id and position. Returns false when the file is read-only (nothing is saved
    // and the records are left as they were); raises StoreError as ReadWriteXMLBlock does.
    bool AppendXMLBlocks(QVector<caBlock>& blocks);
    // Rewrites the entry at the position from the record; false when the file is read-only.
    bool WriteXMLData(int index, caBlock block);
    // Sets one date attribute (such as "dtPing") of every entry found by its id, in one load and
    // one save; nothing else of an entry changes, and an id no longer in the file is passed over.
    // False when the file is read-only; raises StoreError as ReadWriteXMLBlock does.
    bool WriteXMLDates(const char* attribute, const QVector<EntryDate>& dates);

    // Keeps the file's current document for a run of reads, so that a loop over every entry
    // deciphers and parses the file at most once.
    void OpenXMLData();
    // Fills the record from the entry at the position of the kept document; false when there is
    // no kept document or no entry list. Reading the positions in order walks the entries once.
    bool ReadXMLData(int index, caBlock& block, bool useKept = true);
    void CloseXMLData();
    bool HasKeptDocument() const { return m_kept != nullptr; }

    // The number of entries: of the kept document while one is kept, else of the file.
    int ReadXMLCount();
    // True when some entry has exactly these four fields.
    bool CheckExist(const QString& name, const QString& website, const QString& pass, const QString& folder);
    // Reads the admin block into the master password and the three admin values.
    void ReadXMLAdmin();
    // Whether the file can be read as a data file under the store's key phrase; the store stays
    // on its own file. A missing file counts as readable (it reads as an empty collection).
    bool CanRead(const QString& path) const;

    // Writes the collection to the new path and from then on works on it. Raises StoreError when
    // the current file could not be read or the new one cannot be written; the store then stays
    // on the current file.
    void SaveAs(const QString& path);

    // For the list routines: load the file into a document, and save one.
    void LoadDocument(DataDocument& document);
    bool SaveDocument(const DataDocument& document);
    void ReadAdmin(pugi::xml_node root);
    void WriteAdmin(pugi::xml_node root) const;
    QDate Today() const { return m_today(); }
    ::DataFile& File() { return m_file; }

    // The changes this store saved that lead from the file's document at version `from` to the
    // one at version `to` (DataFile::Version), in the order they were made; none when some step
    // between was not one of the store's recent changes (another program's write, a change given
    // up, a read of the file anew).
    std::optional<QVector<EntryChange>> ChangesBetween(quint64 from, quint64 to) const;

private:
    // Saves the change and notes what it did, when the versions it leads between are known.
    bool SaveChange(const std::shared_ptr<DataDocument>& document, EntryChange change);

    // Dates without a readable value become the reader's today, in its zone when that is valid.
    void FillBlock(pugi::xml_node link, caBlock& block, DateTextReader& dates) const;

    DataFileStatus* m_status;
    ::DataFile m_file;
    std::shared_ptr<const DataDocument> m_kept;
    // The entry ReadXMLData found last in the kept document, from which the next position is
    // one step away.
    int m_keptIndex = -1;
    pugi::xml_node m_keptLink;
    // Under the day and the system's time zone when the document was kept: a run of reads
    // converts its dates without asking the system per date, and the next run asks again.
    std::optional<DateTextReader> m_keptDates;
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
    struct SavedChange
    {
        quint64 before = 0;
        quint64 after = 0;
        EntryChange change;
    };
    std::deque<SavedChange> m_changes;
};

// Keeps the store's document for the life of the object, however the reading ends.
class KeptDocument
{
public:
    explicit KeptDocument(EntryStore& store) : m_store(store) { m_store.OpenXMLData(); }
    ~KeptDocument() { m_store.CloseXMLData(); }
    KeptDocument(const KeptDocument&) = delete;
    KeptDocument& operator=(const KeptDocument&) = delete;

private:
    EntryStore& m_store;
};
