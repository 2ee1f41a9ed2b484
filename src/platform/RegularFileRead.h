// A file the user named, read whole only when it is a regular file, and never beyond a bound
// whatever its size says: a named pipe holds its reader up until something writes into it, a
// device such as /dev/zero never ends, and a file that grows while it is read, or whose size says
// nothing (those under /proc), holds more than its size.
#pragma once

#include <QByteArray>
#include <QString>

struct RegularFileRead
{
    enum class Outcome
    {
        Read,
        // The path names a pipe, a device, a folder or a socket.
        NotAFile,
        // The file holds more than the bound.
        TooLarge,
        // Nothing could be found at the path (nothing of that name, or no way to it); what was found
        // could not be opened (Failed), or read (Unreadable).
        Missing,
        Failed,
        Unreadable,
    };
    Outcome outcome = Outcome::Failed;
    QByteArray bytes;
    // Why nothing was read, in the user's words: what the path names instead of a file, or the
    // system's reason.
    QString why;
};

// The bytes of the file at path (a symbolic link followed to its target), at most mostBytes of them.
RegularFileRead ReadRegularFile(const QString& path, qint64 mostBytes);
