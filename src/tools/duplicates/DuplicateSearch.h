// The duplicates tool's search without a window: entries that share their web address, log-on
// field list and folder with another entry.
#pragma once

#include "tools/ToolEntries.h"

#include <QString>
#include <QVector>

// The key two duplicates share: the address, the field list and the folder, each after its length,
// so that no two entries whose parts differ can have one key, whatever characters the parts hold.
QString DuplicateKey(const ToolEntry& entry);

// The entries to list, in file order: every entry whose key, letter case taken into account, is
// that of at least two entries not flagged deleted. A deleted entry is listed with them when its
// key is theirs. An entry is thus never listed without the entries it duplicates.
QVector<ToolEntry> FindDuplicates(const QVector<ToolEntry>& entries);
