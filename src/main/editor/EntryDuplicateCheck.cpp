/*
 * Scans the stored records of the data file for one whose four identity fields equal those of the
 * edited entry.
 */
#include "main/editor/EntryDuplicateCheck.h"

#include "store/EntryStore.h"
#include "store/Helpers.h"

bool EntryIdentity::SameAs(const EntryIdentity& other) const
{
    return AsciiUpperCase(name) == AsciiUpperCase(other.name) &&
           AsciiUpperCase(website) == AsciiUpperCase(other.website) &&
           AsciiUpperCase(folder) == AsciiUpperCase(other.folder) &&
           AsciiUpperCase(pass) == AsciiUpperCase(other.pass);
}

bool EntryDuplicateCheck::CheckExist(const EntryIdentity& entry, bool isNew, int ownId)
{
    const KeptDocument kept(m_store);
    const int count = m_store.ReadXMLCount();
    for (int i = 0; i < count; ++i) {
        if (Progress)
            Progress();
        caBlock stored;
        // A failed read ends the scan, and the entry then counts as no duplicate.
        if (!m_store.ReadXMLData(i, stored, true))
            break;
        // Skipping by id only for existing entries lets a new entry match any live record.
        if (stored.Deleted || (!isNew && stored.id == ownId))
            continue;
        if (entry.SameAs({stored.name, stored.website, stored.folder, stored.pass}))
            return true;
    }
    return false;
}
