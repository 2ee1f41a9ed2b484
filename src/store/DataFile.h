// Reading and writing the data file: a 33-byte header line, then the document enciphered with
// the cipher library (Rijndael in cmCFSx under the key phrase). Nothing is cached: every store
// operation loads the whole file and, when it changed something, writes it whole.
#pragma once

#include "store/DataDocument.h"

#include <QByteArray>
#include <QString>
#include <memory>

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
        m_keyPhrase = phrase;
        m_snapshot = {};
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
    bool IsReadOnly() const;

    // The complete file image of a document, and the document of a file image.
    QByteArray EncipherImage(const QByteArray& plainDocument) const;
    QByteArray DecipherImage(const QByteArray& fileImage) const;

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
        std::shared_ptr<const DataDocument> document;
    };

    void ReportReadOnly(bool readOnly);
    void RemoveStaleTemporary() const;
    // Raises StoreError when the key phrase cannot be used.
    void CheckKeyPhrase() const;
    // Fills the document from the bytes of the file; marks the file damaged where they cannot
    // be read.
    void LoadImage(QByteArray& image, DataDocument& document);

    Snapshot m_snapshot;

    DataFileStatus* m_status;
    QString m_path;
    QString m_keyPhrase;
    bool m_damaged = false;
};
