#include "main/FileNewRules.h"

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "toolkit/DialogService.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

const QString RecentCreateSection = QStringLiteral("FileNew");
const QString RecentOpenSection = QStringLiteral("FileOpen");

namespace {

constexpr int MinimumPasswordLength = 4;
constexpr int MaximumPasswordLength = 16;

FileNewVerdict refused(const QString& notice, FileNewFocus focus)
{
    FileNewVerdict verdict;
    verdict.notice = notice;
    verdict.focus = focus;
    return verdict;
}

FileNewVerdict accepted(int mode, const QString& fileName, const QString& notice = QString())
{
    FileNewVerdict verdict;
    verdict.accepted = true;
    verdict.mode = mode;
    verdict.fileName = fileName;
    verdict.notice = notice;
    return verdict;
}

} // namespace

QString CheckNewPassword(const QString& pass, const QString& repeat)
{
    if (pass.size() < MinimumPasswordLength)
        return QStringLiteral("Password needs to be 4 characters minimum.");
    if (pass.size() > MaximumPasswordLength)
        return QStringLiteral("Password needs to be 16 characters maximum.");
    if (pass != repeat)
        return QStringLiteral("Both Passwords don't match. Please reenter your password");
    return QString();
}

QString FolderPart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

FileNewVerdict CheckCreatePage(const QString& dbPath, const QString& pass, const QString& repeat)
{
    // The checks look at the trimmed text, so the trimmed text is also what is handed on: here a
    // leading or trailing blank would silently name another file than the one that was checked.
    const QString path = dbPath.trimmed();
    if (path.isEmpty())
        return refused(QStringLiteral("Please enter Filename"), FileNewFocus::DbPath);
    const QString folder = FolderPart(path);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return refused(QStringLiteral("Please enter valid Directory Name"), FileNewFocus::DbPath);

    // Creating would write a new, nearly empty data file over the existing one and re-key it with
    // the password typed here, losing its entries. The existing file is opened instead, so that its
    // own master password is asked; the passwords typed here do not matter for it and are not
    // checked.
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isDir()) {
        return accepted(
            fnmOpen, path,
            QStringLiteral("The file \"") + HtmlText(path) +
                QStringLiteral("\" already exists. It is not replaced: it will be opened instead, "
                               "and its own password will be asked."));
    }

    const QString passwordNotice = CheckNewPassword(pass, repeat);
    if (!passwordNotice.isEmpty())
        return refused(passwordNotice, FileNewFocus::NewPassword);
    return accepted(fnmCreate, path);
}

FileNewVerdict CheckOpenPage(bool openSelected, const QString& openPath)
{
    if (!openSelected)
        return accepted(fnmDemo, QString());
    // Handed on trimmed for the same reason as on the create page.
    const QString path = openPath.trimmed();
    if (path.isEmpty())
        return refused(QStringLiteral("Please enter Filename"), FileNewFocus::OpenPath);
    return accepted(fnmOpen, path);
}

QString CopyDataFileTemplate(const QString& templatePath, const QString& target)
{
    if (!QFileInfo::exists(templatePath))
        return QStringLiteral("The database template does not exist, so no data file can be created.");
    // The old file stays whole until the complete copy takes its place. The copy is for its owner
    // alone and never read-only, whatever the template's or the old file's permissions were.
    AtomicWrite how;
    how.newFileMode = S_IRUSR | S_IWUSR;
    how.keepExistingMode = false;
    if (!CopyFileAtomically(templatePath, target, nullptr, how))
        return QStringLiteral("File Setup Issue: The directory or file ") + HtmlText(target) +
               QStringLiteral(" is read only or you do not have rights to access this directory.");
    return QString();
}

QStringList ReadRecentFiles(const QString& iniPath, const QString& section)
{
    const IniFile ini(iniPath);
    QStringList files;
    for (const QString& key : ini.ReadSection(section)) {
        const QString value = ini.ReadString(section, key, QString());
        if (!value.isEmpty())
            files.append(value);
    }
    return files;
}

bool WriteRecentFiles(const QString& iniPath, const QString& section, const QStringList& items)
{
    IniFile ini(iniPath);
    bool written = true;
    const qsizetype count = qMin<qsizetype>(items.size(), RecentFilesKept);
    for (qsizetype i = 0; i < count; ++i)
        written = ini.WriteString(section, QString::number(i), items.at(i)) && written;
    return written;
}
