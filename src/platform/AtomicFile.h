// Replacing a file's whole content so that at every moment the file holds either all of its old
// bytes or all of its new ones: the new bytes go to a temporary file beside the file, every write
// and the flush to the disk are checked, and only then is the temporary file renamed over it.
// A symbolic link is followed to the file it names, which is replaced in its own folder; the link
// stays a link.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <sys/types.h>

// How a replacement is written.
struct AtomicWrite
{
    // Where the new bytes are written before they replace the file. Empty: a name of its own,
    // made fresh beside the file. A file already at a given name is removed first (a link there is
    // removed, never followed).
    QString temporaryPath;
    // The permissions of a file that does not exist yet; the process's umask applies.
    mode_t newFileMode = 0666;
    // An existing file keeps its permissions; false gives it newFileMode exactly.
    bool keepExistingMode = true;
    // Writes to the temporary file: ::write, unless a test puts a failing one in its place.
    std::function<ssize_t(int fd, const void* data, size_t size)> write;
    // Shown the temporary file (open for reading, its `size` bytes written and flushed) just
    // before it replaces the file: what was written can be looked at there without keeping it.
    std::function<void(int fd, off_t size)> written;
    // The replaced file's space is given back to the file system on a thread of the pool, after
    // the replacement has returned: freeing the blocks of a large file takes milliseconds.
    bool releaseReplacedAside = false;
};

// The path and, when it is a symbolic link, the path each link leads to in turn, up to one that is
// no link (which need not exist). Empty when the links go round in a circle or too deep.
QStringList LinkChain(const QString& path);

// The file a save to path replaces: a symbolic link is followed, link by link, to the file it
// names (which need not exist yet); any other path is returned as it is. Empty when the links go
// round in a circle or too deep.
QString ResolveSaveTarget(const QString& path);

// Replaces the content of the file at path (or of the file its link names) with bytes. False when
// any step failed: the file is then left as it was, no temporary file is left behind, and *error
// (when given) tells what went wrong.
bool ReplaceFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                           const AtomicWrite& how = {});

// Takes the next piece of a file's new content; false once a write has failed.
using PieceSink = std::function<bool(const char* data, std::size_t size)>;
// The same with the content handed over piece by piece while it is being made, so that making it
// and writing it overlap: fill passes every piece, in order, to the sink it is given (from one
// thread at a time, and only until it returns). It returns false when it could not make the
// content, or when the sink refused a piece; the file is then left as it was. *error tells of a
// failed write, and only in general words of a content that fill could not make: the caller knows
// why.
bool ReplaceFileAtomicallyInPieces(const QString& path,
                                   const std::function<bool(const PieceSink& write)>& fill, QString* error,
                                   const AtomicWrite& how = {});

// What became of a file written only where none is, unless replacing was allowed.
enum class FileWriteOutcome
{
    Written,
    // A file is there and replacing it was not allowed: ask the user, then write again.
    Exists,
    Failed
};

// Writes bytes to path as ReplaceFileAtomically does, unless a file is already there and
// replaceExisting is not set. *error tells why a write failed.
FileWriteOutcome WriteFileAsked(const QString& path, const QByteArray& bytes, bool replaceExisting,
                                QString* error, const AtomicWrite& how = {});
// Writes bytes to a new file at path as ReplaceFileAtomically writes them, and puts it there only
// where no file (nor a link) is: a file that is there, or that appears while the bytes are written,
// is left as it is and gives Exists. Nothing is left behind by a write that failed.
FileWriteOutcome CreateFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                                      const AtomicWrite& how = {});
// The question for the user when a file is there.
QString ReplaceFileQuestion(const QString& path);

// Replaces the file at target with a copy of source in the same way.
bool CopyFileAtomically(const QString& source, const QString& target, QString* error,
                        const AtomicWrite& how = {});
