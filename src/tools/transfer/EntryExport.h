// The export of the data file's entries: a comma-separated file, a text file of the same lines,
// and Internet shortcut files (".url") into a folder.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class EntryStore;
struct caBlock;

inline const QString kExportMark = QStringLiteral("EXPORT");

enum class ExportFormat
{
    Csv,
    Text
};

enum class WriteOutcome
{
    Written,
    // The file exists and the caller did not allow replacing it: ask the user, then write again.
    Exists,
    Failed
};

struct WriteResult
{
    WriteOutcome outcome = WriteOutcome::Failed;
    QString message;
};

// One row of the shortcut grid.
struct ExportRow
{
    QString name;
    QString status;
    QString website;

    bool operator==(const ExportRow&) const = default;
};

struct ShortcutExportResult
{
    int written = 0;
    // The row that could not be written, or -1 when all were.
    int failedRow = -1;
    QString message;
};

class EntryExport
{
public:
    // A field as it stands, or between double quotes (with its quotes doubled) when it holds a
    // comma, a double quote or a line break, so that it stays one field.
    static QString CsvField(const QString& value);
    // The 23 fields of an entry, joined by ",".
    static QString CsvLine(const caBlock& entry);
    // The whole file: a line per entry that is not private, each ended by CR LF (the text form
    // puts two CR before it), in the locale's encoding. Raises StoreError when the data file
    // cannot be read.
    static QByteArray ExportBytes(EntryStore& store, ExportFormat format);

    // Writes the bytes to path, atomically and readable by the user alone (the lines hold the
    // log-on fields). An existing file is replaced only when replaceExisting is set.
    static WriteResult WriteExportFile(const QString& path, const QByteArray& bytes, bool replaceExisting);

    // Adds to shortcutURLs the address of every shortcut file below folder (".url" in any case).
    static void PrepareURL(const QString& folder, QStringList& shortcutURLs);
    // The entries that are neither deleted nor already the address of a shortcut (exact case).
    static QVector<ExportRow> PrepareGrid(EntryStore& store, const QStringList& shortcutURLs);

    static void ToggleRow(QVector<ExportRow>& rows, int row);
    static void SelectAll(QVector<ExportRow>& rows);
    static void DeselectAll(QVector<ExportRow>& rows);
    static void InvertSelection(QVector<ExportRow>& rows);

    // A name that is one file name of its own: no "/" or "\", no control characters, no leading
    // dots, never empty, and short enough (in bytes) for the file system with ".url" after it.
    static QString SafeFileName(const QString& name);
    static QByteArray ShortcutBytes(const QString& website);
    // Writes a shortcut file into folder for every row marked "EXPORT", replacing a shortcut of
    // the same name. Stops at the first row that cannot be written (its mark and the later ones
    // stay); when all were written, every mark is emptied. A missing folder is made when it is
    // ownFolder, the program's own default; any other missing folder is reported as such and
    // nothing is written.
    static ShortcutExportResult ExportShortcuts(const QString& folder, QVector<ExportRow>& rows,
                                                const QString& ownFolder = QString());
};
