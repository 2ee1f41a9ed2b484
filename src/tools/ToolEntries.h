// What the checking tools read of the open file's entries, how they delete one, and the dates they
// stamp: all through the session, entries addressed by their ids, so that a tool never writes an
// entry from a copy it read earlier.
#pragma once

#include "store/EntryStore.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

class Session;

struct ToolEntry
{
    int id = 0;
    QString name;
    QString website;
    QString pass;
    QString folder;
    bool deleted = false;
};

// Every entry of the session's file, in file order, read in one pass.
QVector<ToolEntry> ReadToolEntries(Session& session);

// Deletes the entry with the id and has the session read its lists anew, so that the main window
// shows the entry gone. False when the file is read-only.
bool DeleteToolEntry(Session& session, int id);

// Runs work on the store; should the store fail (a damaged file), tells the user why. False then.
bool TellStoreError(const std::function<void()>& work);

// The dates a check gives to the entries it tested, kept until the run saves them all at once.
class EntryStamps
{
public:
    // attribute: the date the check sets ("dtPing", "dtHttp").
    EntryStamps(Session& session, const char* attribute);

    // The dates kept from now on are for the entries of the file the session has open now.
    void Begin();
    void Stamp(int id, const QDateTime& when);
    int Count() const { return int(m_dates.size()); }
    // Writes the kept dates to their entries, found again by id, in one save, and forgets them.
    // False when the file is read-only, or when the session has left the file since Begin: the
    // ids are another file's there, and nothing is written (the dates are forgotten too: the run
    // is over).
    bool Save();

private:
    Session& m_session;
    const char* m_attribute;
    QString m_file;
    QVector<EntryDate> m_dates;
};
