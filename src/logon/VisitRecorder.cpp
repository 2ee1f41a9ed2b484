#include "logon/VisitRecorder.h"

#include "store/EntryStore.h"

bool RecordVisit(EntryStore& store, int id, bool dontTrackOption, const QDateTime& now)
{
    caBlock entry;
    entry.Read = 1;
    entry.NodeIndex = id;
    if (!store.ReadWriteXMLBlock(entry))
        return false;
    entry.Deleted = false;
    entry.dtLastV = now;
    if (!dontTrackOption && !entry.bTrack)
        ++entry.Count;
    // Written by the position the read has just found, with nothing in between. The write by
    // position keeps the entry's hint, which the record read never carries; an update through
    // ReadWriteXMLBlock would blank the list's tooltip text on every log-on.
    return store.WriteXMLData(entry.NodeIndex, entry);
}
