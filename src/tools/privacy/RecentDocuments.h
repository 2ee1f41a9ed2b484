// The desktop's list of recently used documents: the file "recently-used.xbel" that desktop
// programs keep in the user's data folder, read and emptied.
#pragma once

#include <QString>
#include <QStringList>

// recentFolder + "/recently-used.xbel".
QString RecentDocumentsFile(const QString& recentFolder);

// The documents of the list in its order: local files as paths, other addresses as written. A
// missing or unreadable file gives none.
QStringList ReadRecentDocuments(const QString& path);

// Empties the list: the file is replaced atomically by a list without documents. A missing file
// is left missing. False, with *error, when it could not be written.
bool ClearRecentDocuments(const QString& path, QString* error = nullptr);
