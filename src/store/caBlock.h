// One entry as it travels between the store and its callers, with the operation fields through
// which the caller says what the store should do with it (read, update, append, delete).
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

struct caBlock
{
    // Operation selector: non-zero reads the entry whose id is NodeIndex; 0 writes.
    quint8 Read = 0;
    bool Deleted = false;
    // On a write that is not a delete: append as a new entry with a fresh id.
    bool New = false;
    QString name;
    // Carried through the entry editor unchanged; never stored.
    QString Spare;
    QString website;
    QString websiteF;
    QString pass;
    QString folder;
    QString args;
    QString Browser;
    QString keywords;
    QString hint;
    QString Window;
    // The four notes: RTF documents as opaque bytes.
    QByteArray comment;
    QByteArray Author;
    QByteArray summary1;
    QByteArray summary2;
    int page = 0;
    // In: the id to read or delete, or the position to update. Out: the entry's position.
    int NodeIndex = 0;
    int id = 0;
    int iRating = 0;
    int iImportant = 0;
    int Count = 0;
    bool bPing = false;
    bool bBad = false;
    bool bTrack = false;
    bool bHot = false;
    bool bVHot = false;
    bool bPrivate = false;
    bool bHide = false;
    QDateTime dtCreated;
    QDateTime dtModif;
    QDateTime dtUpdat;
    QDateTime dtHttp;
    QDateTime dtLastV;
    QDateTime dtPing;
    int Reserved = 0;
    bool Specific = false;

    bool operator==(const caBlock&) const = default;
};

// The defaults of a new entry: both check flags set, all six dates today at midnight.
void InitBlock(caBlock& block, const QDate& today = QDate::currentDate());
