// Buffers of many megabytes (a whole data file, its document) are filled once from start to end.
// Page by page of 4 KiB, the faults that map them cost as much as the work done in them; backed by
// large pages where the system offers them, a few faults map it all.
#pragma once

#include <QByteArray>
#include <cstddef>

// Asks for large pages under the part of [data, data + size) that is not mapped yet. Only a
// request: where the system offers none, nothing changes.
void PreferLargePages(void* data, std::size_t size);

// An uninitialised array of that size, backed by large pages where the system offers them.
QByteArray LargeByteArray(qsizetype size);
