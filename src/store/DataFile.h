// Reading and writing the data file: a 33-byte header line, then the document enciphered with
// the cipher library (Rijndael in cmCFSx under the key phrase). The document read last is kept
// while the file on disk is unchanged, so that reads and changes work on it without deciphering
// and parsing the file again; a change is still written whole.
#pragma once

#include "store/DataDocument.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

// What the file routines tell the window: the text of the status bar's read-only panel.
class DataFileStatus
{
public:
    virtual ~DataFileStatus() = default;
    virtual void SetReadOnlyPanel(const QString& text) = 0;
};

class DataFile
{
public:
    static const QByteArray& Header();
    static constexpr int kHeaderLength = 33;

    explicit DataFile(DataFileStatus* status = nullptr);
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
    ~DataFile();

    const QString& Path() const { return m_path; }
    // A new path also removes the temporary file that a killed save left beside that file.
    void SetPath(const QString& path);
    // Why the phrase cannot encipher a data file, in a few words ("is longer than 32 characters");
    // empty when it can.
    static QString KeyPhraseProblem(const QString& phrase);
    // The phrase the document is enciphered under (one byte per character). A phrase with a
    // problem makes every read and write raise StoreError.
    const QString& KeyPhrase() const { return m_keyPhrase; }
    void SetKeyPhrase(const QString& phrase)
    {
        JoinSave();
        m_keyPhrase = phrase;
        ForgetKept();
    }

    // Loads the file into the document. A missing or empty file gives the bare document. A file
    // that exists but cannot be read as a data file also gives the bare document, and marks the
    // file damaged so that no write replaces it. A plain (unenciphered) document that is not XML
    // raises StoreError.
    void Read(DataDocument& document);

    // The document for reading only. While the file on disk is unchanged (same size, change
    // times, inode and a hash of samples of its bytes) the document read last time is handed out
    // again, so that the list can be refilled on every key of the search box without deciphering
    // and parsing the file anew.
    std::shared_ptr<const DataDocument> ReadShared();
    // Moves on whenever the document ReadShared hands out may differ from the one before: a new
    // read, a saved change, a change given up. What is built from a document is good for as long
    // as the version stays.
    quint64 Version() const { return m_version; }

    // The document to change: the kept one while the file on disk is unchanged, else the file
    // read anew. A kept document that someone still holds from ReadShared is copied first, so
    // that what was handed out for reading never changes under its holder. Save the change with
    // SaveChange; until then, or when that fails, the kept document is let go.
    std::shared_ptr<DataDocument> ReadForChange();
    // The versions a saved change leads from and to: the document ReadForChange handed out was
    // the one of `before`, and with the change it is the one of `after`. Unknown when the document
    // did not come from ReadForChange.
    struct ChangeVersions
    {
        bool known = false;
        quint64 before = 0;
        quint64 after = 0;
    };
    // Write, and on success keeps the document as the file's. On failure (false or StoreError)
    // nothing is kept, so that no read sees a change the file does not hold. The document is
    // serialised, enciphered and written on a thread of its own while the save waiter waits; any
    // other call of this file meanwhile first waits for the save to end. On success the versions
    // tell what followed what, even when another change was saved while this one waited.
    bool SaveChange(const std::shared_ptr<DataDocument>& document, ChangeVersions* versions = nullptr);
    // How SaveChange waits for its thread: given a test of whether the save has ended, returns
    // once it has. Without one the caller's thread blocks; a caller that must keep its event
    // loop running sets one for the time of its save.
    using SaveWaiter = std::function<void(const std::function<bool()>& saved)>;
    void SetSaveWaiter(SaveWaiter waiter) { m_saveWaiter = std::move(waiter); }
    // Lets the kept document go; the next read reads the file.
    void ForgetKept();

    // Replaces the file with the document, atomically through the ".qvkz" temporary file beside it
    // (beside the file a link names, when the path is a link; the link stays).
    // Returns false when the file is read-only (nothing is saved). Raises StoreError when the
    // file is damaged or any step of the write fails; the old file is then left as it was.
    bool Write(const DataDocument& document);

    // Whether a write may go ahead: raises StoreError when the file is damaged, and gives false
    // (showing "ReadOnly") when the file is read-only.
    bool PrepareWrite();

    // The last read found a file that exists but could not be read.
    bool IsDamaged() const { return m_damaged; }
    // The temporary file's path: the data file's extension replaced by ".qvkz".
    QString TemporaryPath() const;
    // Removes what a killed write of this program left at name in the folder (a descriptor),
    // where it is recognisably such a leftover: a regular file of this user's with no other name,
    // holding the start of a data file or nothing yet, that no running restore holds locked. True
    // when nothing is at the name any more; false, leaving it as it is, when something else is
    // there (a folder, a link, a file of other content or another owner's, a restore's copy being
    // written). Never waits for the lock.
    static bool ClearLeftover(int folder, const QByteArray& name);
    bool IsReadOnly() const;

    // The complete file image of a document, and the document of a file image.
    QByteArray EncipherImage(const QByteArray& plainDocument) const;
    QByteArray DecipherImage(const QByteArray& fileImage) const;

    // The bytes of the open file from its start to its end, also when it grew or shrank while it
    // was read. They hold the collection (in the clear once deciphered): no array that held any of
    // them is given back to the heap unwiped, whatever ends the read.
    static QByteArray ReadWhole(QFile& file);

private:
    struct Snapshot
    {
        QString path;
        qint64 size = -1;
        qint64 modifiedNs = -1;
        qint64 changedNs = -1;
        quint64 inode = 0;
        quint64 hash = 0;
        bool damaged = false;
        std::shared_ptr<DataDocument> document;
    };

    void ReportReadOnly(bool readOnly);
    void RemoveStaleTemporary() const;
    // Raises StoreError when the key phrase cannot be used.
    void CheckKeyPhrase() const;
    // Fills the document from the bytes of the file; marks the file damaged where they cannot
    // be read.
    void LoadImage(QByteArray& image, DataDocument& document);
    // The kept document when the file on disk is still the one it was read from, else the file
    // read anew and kept.
    std::shared_ptr<DataDocument> KeptOrRead();
    struct SaveOutcome
    {
        bool written = false;
        QString error;
        quint64 hash = 0;    // of the written image's samples
        quint64 version = 0; // of the kept document, once it was written
    };
    // What a save needs to know, taken on the file's thread for a save that runs on its own.
    struct SaveTarget
    {
        QString path;
        QString phrase;
        QString temporaryPath;
    };
    SaveTarget Target() const;
    // Serialises, enciphers and writes the document from the calling thread; the cipher and the
    // file take each piece of the text on a thread of their own while the next is serialised.
    static SaveOutcome WriteDocument(const DataDocument& document, const SaveTarget& target);
    // False when nothing may be saved (read-only, no path); raises StoreError as PrepareWrite
    // does and when the key phrase cannot be used.
    bool ReadyToSave();
    // Waits for a save on its thread to end and keeps its document when it was written; the
    // outcome goes to the SaveChange that started it, whichever call ends it.
    void JoinSave();
    SaveOutcome CompleteSave();
    // Enciphers or deciphers the bytes from `from` to the end, where they lie.
    using InPlaceCoder = void (*)(std::uint8_t* data, std::size_t size, std::string keyPhrase);
    static void CodeInPlace(QByteArray& bytes, qsizetype from, const QString& phrase, InPlaceCoder coder);

    Snapshot m_snapshot;
    quint64 m_version = 0;
    // The save running on its thread, the document it writes, and where its outcome goes for the
    // SaveChange that started it.
    std::future<SaveOutcome> m_saving;
    std::shared_ptr<DataDocument> m_savingDocument;
    std::shared_ptr<std::optional<SaveOutcome>> m_savingOutcome;
    // The document ReadForChange handed out last, and the version it was read as.
    std::weak_ptr<DataDocument> m_changing;
    quint64 m_changingVersion = 0;
    SaveWaiter m_saveWaiter;

    DataFileStatus* m_status;
    QString m_path;
    QString m_keyPhrase;
    bool m_damaged = false;
};
