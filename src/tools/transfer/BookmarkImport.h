// The import of bookmark rows into the data file: which rows are already entries, the marks the
// user sets, the entry written per chosen row, and the message that ends the import.
#pragma once

#include "tools/transfer/BookmarkReader.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>

class EntryStore;
struct caBlock;

enum class ImportSource
{
    Firefox,
    IE,
    Opera,
    Safari
};

struct ImportResult
{
    // False when nothing could be saved because the data file is read-only.
    bool saved = true;
    int count = 0;
    QString message;
};

class BookmarkImport
{
public:
    // The web address of every entry of the data file, letter case folded, for the EXIST test.
    static QSet<QString> ExistingAddresses(EntryStore& store);
    // Rows whose web address is, ignoring letter case, already an entry's become "EXIST".
    static void MarkExisting(QVector<ImportRow>& rows, const QSet<QString>& existing);

    // A click on a row's status: "IMPORT" becomes empty, anything else "IMPORT"; rows without a
    // name stay as they are.
    static void ToggleRow(QVector<ImportRow>& rows, int row);
    static void SelectAll(QVector<ImportRow>& rows);
    static void DeselectAll(QVector<ImportRow>& rows);
    static void InvertSelection(QVector<ImportRow>& rows);

    // The entry written for one row.
    static caBlock EntryOfRow(const ImportRow& row, ImportSource source, const QDateTime& now);

    // Writes every row marked "IMPORT" as a new entry, all in one save, then empties those rows'
    // marks ("EXIST" stays). Raises StoreError when the data file cannot be read or written; the
    // rows then keep their marks and nothing is saved.
    static ImportResult Import(
        EntryStore& store, QVector<ImportRow>& rows, ImportSource source,
        const std::function<QDateTime()>& now = [] { return QDateTime::currentDateTime(); });
};
