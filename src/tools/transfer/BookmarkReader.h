// The readers of the four bookmark sources: a Netscape bookmark file (the export format of
// Firefox, Chrome, Edge and Safari), a Safari export read without folders, an Opera hotlist and
// a Favorites folder of Internet shortcut files. Each gives the rows of the import grid.
#pragma once

#include "tools/transfer/BookmarkText.h"
#include "tools/transfer/ShortcutFiles.h"

#include <QString>
#include <QVector>

// The status texts of an import row.
inline const QString kImportMark = QStringLiteral("IMPORT");
inline const QString kExistMark = QStringLiteral("EXIST");

struct ImportRow
{
    QString name;
    QString status;
    QString website;
    // The bookmark folder; read from Netscape bookmark files only.
    QString folder;

    bool operator==(const ImportRow&) const = default;
};

struct BookmarkRead
{
    TextFileStatus status = TextFileStatus::NotFound;
    // Why nothing was read, or that the file holds no bookmarks; empty otherwise.
    QString message;
    QVector<ImportRow> rows;
    // The number of lines of the file (not of bookmarks).
    int lineCount = 0;
    // The numbers (from 1) of lines that hold a link that could not be read; they are left out.
    QVector<int> skippedLines;
    // Favorites only: the shortcut files left out, with the reason.
    QVector<SkippedFile> skippedFiles;
};

// The name of a bookmark that has none, as a browser shows it: its address's host and path
// ("www.example.org/news", the host alone where the path is only "/"), or the address itself
// where it has no host.
QString NameOfAddress(const QString& address);

class BookmarkReader
{
public:
    // A Netscape bookmark file: one row per link, with the name of the last folder heading above
    // it. Links to "place:" queries (the browser's smart folders) are left out. A link without a
    // name, here and in the other formats, is named by its address.
    static BookmarkRead ReadFirefoxFile(const QString& path);
    // A Safari export: the same links, without folders and without the "place:" rule.
    static BookmarkRead ReadSafariFile(const QString& path);
    // An Opera hotlist: one row per line that holds "URL=", named by the last "NAME=" line.
    static BookmarkRead ReadOperaFile(const QString& path);
    // Every shortcut file ending exactly in ".url" below folder, its rows named by the file name.
    static BookmarkRead LoadDataToGrid(const QString& folder);

    // The rows of already loaded lines, for each format.
    static void ParseNetscapeLines(const QStringList& lines, bool withFolders, BookmarkRead& read);
    static void ParseOperaLines(const QStringList& lines, BookmarkRead& read);
};
