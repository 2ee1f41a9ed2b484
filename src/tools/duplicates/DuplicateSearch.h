// The duplicates tool's search without a window: entries that share their web address, log-on
// field list and folder with another entry.
#pragma once

#include "tools/ToolEntries.h"

#include <QString>
#include <QVector>

// The key two duplicates share: the address, the field list and the folder, joined as they are.
QString DuplicateKey(const ToolEntry& entry);

// The entries to list, in file order. Pass 1 files the key of every entry not flagged deleted,
// as a first key when no first key equals it ignoring case, else as a repeat. Pass 2 lists every
// entry (deleted ones too) whose key equals a repeat exactly, so that of two keys differing only
// in case only the later one is listed.
QVector<ToolEntry> FindDuplicates(const QVector<ToolEntry>& entries);
