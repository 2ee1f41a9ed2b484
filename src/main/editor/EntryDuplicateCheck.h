// Whether an edited entry would repeat another entry of the data file: same name, site, folder and
// log-on field list, each compared without regard to the case of the letters a to z.
#pragma once

#include <QString>
#include <functional>

class EntryStore;

// The four fields that make two entries the same link.
struct EntryIdentity
{
    QString name;
    QString website;
    QString folder;
    QString pass;

    // Field by field, so that text moving from one field into the next never makes a match.
    bool SameAs(const EntryIdentity& other) const;
};

class EntryDuplicateCheck
{
public:
    explicit EntryDuplicateCheck(EntryStore& store) : m_store(store) {}

    // Called once per stored entry while the check runs, so that a window can stay painted.
    std::function<void()> Progress;

    // True when a live entry other than the one being edited has the same four fields. A new
    // entry is the same as any live entry with those fields; an existing one (ownId) is never its
    // own duplicate. Entries marked deleted do not count. Store errors are passed on.
    bool CheckExist(const EntryIdentity& entry, bool isNew, int ownId);

private:
    EntryStore& m_store;
};
