#include "logon/ShellLaunch.h"

#include "platform/SpecialFolders.h"
#include "store/Helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString PathSeparators = QStringLiteral("/\\:");

// The text up to and including its last path separator; empty when it has none.
QString upToLastSeparator(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (PathSeparators.contains(path.at(i)))
            return path.left(i + 1);
    }
    return {};
}

QString fileNameOf(const QString& path)
{
    return path.mid(upToLastSeparator(path).size());
}

bool isSystemFileManager(const QString& website)
{
    return fileNameOf(website).toUpper() == QLatin1String("EXPLORER.EXE");
}

// The file as a path: relative paths count from the working folder, or from this program's
// current folder when there is none.
QString absolutePath(const QString& file, const QString& workingFolder)
{
    const QDir base(workingFolder.isEmpty() ? QDir::currentPath() : workingFolder);
    return QDir::cleanPath(base.absoluteFilePath(file));
}

// The program to start for the file, or empty when the file is no program. A bare name is looked
// up on PATH, as a shell would; anything with a folder in it is taken as a path.
QString programFor(const QString& file, const QString& workingFolder)
{
    if (!file.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(file);
    const QFileInfo info(absolutePath(file, workingFolder));
    return info.isFile() && info.isExecutable() ? info.filePath() : QString();
}

// What the desktop should open for a file that is no program: an existing document or folder,
// or an address with a scheme of its own ("mailto:..."). A drive letter is no scheme.
QUrl desktopUrlFor(const QString& file, const QString& workingFolder)
{
    const QFileInfo info(absolutePath(file, workingFolder));
    if (info.exists())
        return QUrl::fromLocalFile(info.filePath());
    const QUrl url(file, QUrl::StrictMode);
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    return {};
}

} // namespace

void StartThroughDesktop(const ShellRequest& request, const ShellFailure& failed)
{
    // request.show is not applied: see ShowState.
    // Kept by the application, so that the outcome is told whoever asked for the start.
    ProgramLaunch::StartOnce(LaunchCommandFor(request), QCoreApplication::instance(),
                             [failed](bool started, const QString& reason) {
                                 if (!started && failed)
                                     failed(reason);
                             });
}

LaunchCommand LaunchCommandFor(const ShellRequest& request)
{
    if (!request.file.trimmed().isEmpty() && programFor(request.file, request.workingFolder).isEmpty()) {
        const QUrl url = desktopUrlFor(request.file, request.workingFolder);
        if (url.isValid())
            return {QStringLiteral("xdg-open"),
                    {url.isLocalFile() ? url.toLocalFile() : url.toString()},
                    request.workingFolder,
                    true};
    }
    return {request.file, request.arguments, request.workingFolder, false};
}

ShowState ShowStateOf(const QString& window)
{
    if (window == QLatin1String("MINIMIZED"))
        return ShowState::Minimized;
    if (window == QLatin1String("MAXIMIZED"))
        return ShowState::Maximized;
    return ShowState::Normal;
}

QString EntryExploreFolder(const QString& folder, const QString& website)
{
    return upToLastSeparator(folder.trimmed().isEmpty() ? website : folder);
}

QString ExpandHomeFolder(const QString& path)
{
    if (path == QLatin1String("~"))
        return SpecialFolderPath(SpecialFolder::Home);
    if (!path.startsWith(QLatin1String("~/")))
        return path;
    const QString home = SpecialFolderPath(SpecialFolder::Home);
    return home.isEmpty() ? path : home + path.mid(1);
}

QString EntryFolder(const caBlock& entry)
{
    if (entry.folder.trimmed().isEmpty() && IsURL(entry.website))
        return GetMyDocumentsPath();
    return ExpandHomeFolder(EntryExploreFolder(entry.folder, entry.website));
}

QStringList ExplorerArguments(const QString& explorerParams, const QString& folder)
{
    QStringList arguments = QProcess::splitCommand(explorerParams);
    for (QString& argument : arguments)
        argument.replace(QLatin1String("%1"), folder);
    return arguments;
}

ShellRequest ShellLaunch::RequestFor(const caBlock& entry, const MainSettings& settings)
{
    ShellRequest request;
    request.file = ExpandHomeFolder(entry.website);
    request.arguments = QProcess::splitCommand(entry.args);
    request.show = ShowStateOf(entry.Window);
    if (isSystemFileManager(entry.website)) {
        request.file = ExpandHomeFolder(entry.folder);
        request.workingFolder = request.file;
    }
    if (settings.UseExternalExplorer) {
        request.file = settings.ExplorerExe;
        if (entry.args.trimmed().isEmpty())
            request.arguments = ExplorerArguments(settings.ExplorerParams, EntryFolder(entry));
    }
    return request;
}

void ShellLaunch::OpenEntry(const caBlock& entry, const MainSettings& settings,
                            const ShellFailure& failed) const
{
    m_start(RequestFor(entry, settings), failed);
}
