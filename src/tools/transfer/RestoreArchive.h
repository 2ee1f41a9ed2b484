// The restore of data files from a zip archive: every regular member whose name ends in ".qvkx"
// (in any letter case, as file masks match on the system that wrote the archives) is extracted
// into the target folder, each replacing an existing file atomically and only when the user
// agrees.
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
    QString message;
};

class RestoreArchive
{
public:
    // Asked for every data file that already exists in the target folder: its path, and whether
    // it is the data file that is open. The open data file is asked about even after "yes to
    // all"; "no to all" keeps it as every other file.
    using AskOverwrite = std::function<OverwriteAnswer(const QString& path, bool isOpenDataFile)>;

    static bool IsDataFileName(const QString& member);

    static RestoreResult Restore(const QString& archive, const QString& targetFolder,
                                 const QString& openDataFile, const AskOverwrite& ask);
};
