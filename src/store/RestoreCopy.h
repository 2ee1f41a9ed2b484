// The copy a restore writes a data file into beside its place before it renames the copy there.
// Several restores may write the same file at once (two instances on one home, or on two machines
// that share it), and any instance may open the file meanwhile: each copy has a name of its own
// and is locked for as long as it is written, so that what a killed restore left is told from a
// copy still being written, and a restore renames only the copy it wrote.
#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

class RestoreCopy
{
public:
    // Makes a new, empty copy for the data file of the name fileName in the folder (a
    // descriptor, which must outlive the copy), readable by the owner only and locked until it is
    // put in place or dropped.
    // Valid() tells whether that came about, Error() why not.
    RestoreCopy(int folder, const QString& fileName);
    RestoreCopy(const RestoreCopy&) = delete;
    RestoreCopy& operator=(const RestoreCopy&) = delete;
    // A copy not put in place is removed, unless its name no longer leads to it.
    ~RestoreCopy();

    bool Valid() const { return m_fd >= 0; }
    const QString& Error() const { return m_error; }
    // Open for writing the copy.
    int Descriptor() const { return m_fd; }
    const QString& Name() const { return m_name; }

    // Renames the copy over the data file, once its name still leads to the file written here
    // and that file holds exactly the bytes expected; false with the reason otherwise. A link at
    // the data file's name is replaced itself, never the file it leads to.
    bool PutInPlace(qint64 expectedSize, QString* reason);

    // A copy's name for the data file of the name fileName: the whole name, a part of 16 hex
    // digits of its own, and ".quillaby-restore". A long name is cut before the endings so that
    // the whole stays within what a folder allows.
    static QString NameFor(const QString& fileName, quint64 own);
    // Whether name is one a restore of the data file fileName writes under: one NameFor makes,
    // or the single name earlier versions of the program used, the whole name followed by
    // ".quillaby-restore".
    static bool IsCopyOf(const QString& fileName, const QString& name);
    // Removes beside the data file of the name fileName in the folder (a descriptor) what a
    // killed restore left: every copy of it that no running restore holds and that is
    // recognisably such a leftover (DataFile::ClearLeftover). Anything else is left as it is.
    static void ClearLeftovers(int folder, const QString& fileName);

private:
    // The copy's name still leads to the file open here.
    bool StillHere() const;

    int m_folder;
    QString m_fileName;
    int m_fd = -1;
    QString m_name;
    QByteArray m_nativeName;
    QString m_error;
    bool m_placed = false;
};
