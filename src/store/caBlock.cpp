/*
 * Resets an entry's flags, counters and six dates to those of a new entry. Its texts, notes, id,
 * NodeIndex, Read, New, bVHot, bPrivate and bHide keep their values.
 */
#include "store/caBlock.h"

void InitBlock(caBlock& block, const QDate& today)
{
    block.Deleted = false;
    block.bHot = false;
    block.bTrack = false;
    block.Specific = false;
    block.bPing = true;
    block.bBad = true;
    const QDateTime midnight = today.startOfDay();
    block.dtCreated = block.dtModif = block.dtUpdat = block.dtHttp = block.dtLastV = block.dtPing = midnight;
    block.page = 0;
    block.iRating = 0;
    block.iImportant = 0;
    block.Count = 0;
    block.Reserved = 0;
}
