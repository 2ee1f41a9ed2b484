// Internet shortcut files (".url"): the address one holds, and the walk over a folder of them
// that both the Favorites import and the shortcut export make.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// The address of a shortcut file's lines: of the last line that holds "URL=", that line with
// every "URL=" removed. False when no line holds it; such a file has no address.
bool ShortcutAddress(const QStringList& lines, QString& address);

struct ShortcutFile
{
    QString path;
    QString fileName;
    QString address;
};

// A shortcut file that could not be used, and why.
struct SkippedFile
{
    QString path;
    QString reason;
};

enum class SuffixCase
{
    Exact,  // only ".url"
    AnyCase // ".url", ".URL", ".Url", ...
};

// Calls found for every shortcut file below folder that holds an address, subfolders first where
// they come in name order; files without an address, and files that cannot be read, go to
// skipped. Symbolic links are never followed, to files or to folders, so the walk stays below
// folder and ends even where links go round in a circle. A missing folder gives nothing.
void WalkShortcutFiles(const QString& folder, SuffixCase suffixCase,
                       const std::function<void(const ShortcutFile&)>& found, QVector<SkippedFile>* skipped);
