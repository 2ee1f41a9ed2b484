// Recording a visit in the entry that was logged on to.
#pragma once

#include <QDateTime>

class EntryStore;

// Sets the entry's last visit to now and, unless the option "Do not track the number of visits"
// (dontTrackOption) or the entry's own "Do Not Track" is set, counts the visit. A log-on can
// last a minute and the list can change meanwhile, so the entry is found again by its id at the
// moment of writing, and only the two visit fields change: what the user edited in the meantime
// stays, the list's tooltip text (hint) included. Returns false when no entry has the id any
// more (nothing is written) or when the file is read-only. Raises StoreError as the store does.
bool RecordVisit(EntryStore& store, int id, bool dontTrackOption, const QDateTime& now);
