// The restore of data files from a zip archive: every regular member whose name ends in ".qvkx"
// (in any letter case, as file masks match on the system that wrote the archives) is extracted
// into the target folder, each replacing an existing file atomically and only when the user
// agrees; restores running at once, in this instance or others, each write a copy of their own. An archive
// that would unpack to far more than data files take up, or that holds more members than any backup does, is
// refused before anything is written.
#pragma once

#include <QString>
#include <QVector>
#include <functional>

enum class OverwriteAnswer
{
    Yes,
    No,
    NoToAll,
    YesToAll
};

enum class MemberOutcome
{
    Restored,
    // The file existed and the user kept it.
    Kept,
    // The member was not extracted: an absolute path, "..", a link or no regular file.
    Refused
};

struct MemberReport
{
    QString member;
    MemberOutcome outcome = MemberOutcome::Refused;
    // Where it was (or would have been) extracted.
    QString path;
    QString reason;
};

struct RestoreResult
{
    // False when the archive could not be read, holds no data file, or a file could not be
    // written; message says which.
    bool succeeded = false;
    QVector<MemberReport> members;
    // The data file that is open was replaced: the caller must open it again.
    bool openDataFileReplaced = false;
    // Stopped by the caller; what was restored before stays.
    bool cancelled = false;
    // Why it failed; when it succeeded, which members were refused and why, or empty when none
    // was.
    QString message;
};

class RestoreArchive
{
public:
    // Asked for every data file that already exists in the target folder: its path, and whether
    // it is the data file that is open: the name the window reads it by, or that of a link on the
    // way from there to the file, which a restore replaces itself. The open data file is asked
    // about even after "yes to all"; "no to all" keeps it as every other file.
    using AskOverwrite = std::function<OverwriteAnswer(const QString& path, bool isOpenDataFile)>;

    // Called on the restoring thread after every piece written: the bytes written so far and the
    // bytes the archive declares for its data files. Returning false cancels the restore before
    // the next piece; the file being written is then left as it was.
    using Progress = std::function<bool(qint64 written, qint64 total)>;

    // An archive holding more members than this is refused: a backup holds one, and walking a
    // huge directory only keeps the user waiting.
    static constexpr qint64 MaxMembers = 5000;
    // The most the data files of an archive may unpack to: this many times the archive's size,
    // but never less than the floor (small, very regular files pack tightly) nor more than the
    // cap (no data file comes near it).
    static constexpr qint64 MaxPackingRatio = 200;
    static constexpr qint64 UnpackedFloor = qint64(16) << 20;
    static constexpr qint64 UnpackedCap = qint64(4) << 30;

    static bool IsDataFileName(const QString& member);

    static RestoreResult Restore(const QString& archive, const QString& targetFolder,
                                 const QString& openDataFile, const AskOverwrite& ask,
                                 const Progress& progress = {});
};
