/*
 * Registers the data file type with the desktop in four steps, and the run stops at the first step
 * that fails. First a shared-mime-info package with the type and its glob is written, and
 * update-mime-database rebuilds that database. Then a launcher entry for the type is written, and
 * xdg-mime makes it the type's default. writeFile writes both files and makes each parent folder
 * first. RunCommand runs both commands with XDG_DATA_HOME and XDG_CONFIG_HOME pointed at this
 * object's folders, so the tools act on the folders the files went to.
 */
#include "tools/options/FileTypeRegistration.h"

#include "platform/AtomicFile.h"
#include "platform/SpecialFolders.h"
#include "tools/options/DesktopEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Used once for starting and again for finishing, so a command may run close to two minutes before
// it is given up.
constexpr int CommandTimeOutMs = 60000;

QByteArray mimePackageBytes(const QString& mimeType, const QString& extension)
{
    // For the extension ".qvkx" the glob is "*.qvkx". Both values are escaped because they sit
    // inside XML attribute quotes.
    const QString pattern = QLatin1Char('*') + extension;
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"%1\">\n"
                          "    <comment>Quillaby data file</comment>\n"
                          "    <glob pattern=\"%2\"/>\n"
                          "  </mime-type>\n"
                          "</mime-info>\n")
        .arg(mimeType.toHtmlEscaped(), pattern.toHtmlEscaped())
        .toUtf8();
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // The parent folder is made first, because on a fresh account mime/packages or applications
    // may not exist yet.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error =
            QStringLiteral("The folder \"%1\" could not be created.").arg(QFileInfo(path).absolutePath());
        return false;
    }
    AtomicWrite how;
    // Mode for a file that does not exist yet: readable by everyone, writable only by the owner.
    how.newFileMode = 0644;
    return ReplaceFileAtomically(path, bytes, error, how);
}

} // namespace

const QString FileTypeRegistration::MimeType = QStringLiteral("application/x-quillaby");
const QString FileTypeRegistration::DesktopFileName = QStringLiteral("quillaby.desktop");

FileTypeRegistration::FileTypeRegistration(const QString& programPath, const QString& dataHome,
                                           const QString& configHome)
    : m_program(programPath), m_dataHome(dataHome), m_configHome(configHome)
{
}

// Takes the running executable as the program, with LocalAppData as the data home and AppData as
// the configuration home.
FileTypeRegistration FileTypeRegistration::ForThisProgram()
{
    return FileTypeRegistration(QCoreApplication::applicationFilePath(),
                                SpecialFolderPath(SpecialFolder::LocalAppData),
                                SpecialFolderPath(SpecialFolder::AppData));
}

QString FileTypeRegistration::MimePackagePath() const
{
    return m_dataHome + QStringLiteral("/mime/packages/quillaby.xml");
}

QString FileTypeRegistration::DesktopFilePath() const
{
    return m_dataHome + QStringLiteral("/applications/") + DesktopFileName;
}

bool FileTypeRegistration::RunCommand(const QString& program, const QStringList& arguments, QString* output,
                                      QString* error) const
{
    // findExecutable searches PATH. A missing tool is reported by name rather than as a failed
    // start.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        *error = QStringLiteral("The program \"%1\" is not installed.").arg(program);
        return false;
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables are overridden so the command reads and writes the same folders this object
    // writes its files to, even when these differ from the session's own.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configHome);
    process.setProcessEnvironment(environment);
    process.setProgram(path);
    process.setArguments(arguments);
    process.start();
    if (!process.waitForStarted(CommandTimeOutMs) || !process.waitForFinished(CommandTimeOutMs)) {
        // Reached when the process did not start or ran past the time. It is killed and waited for
        // so it is not left running, and errorString tells which of the two happened.
        process.kill();
        process.waitForFinished();
        *error = QStringLiteral("\"%1\" did not run: %2").arg(program, process.errorString());
        return false;
    }
    // Standard output is handed back before the exit status is checked, so *output is filled even
    // when the command then counts as failed.
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    // A crash fails as well as any non-zero exit code. The command's trimmed standard error is
    // added to the message.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        *error =
            QStringLiteral("\"%1\" failed (exit code %2). %3").arg(program).arg(process.exitCode()).arg(said);
        return false;
    }
    return true;
}

bool FileTypeRegistration::RegisterFileType(const QString& extension, QString* error) const
{
    // Without these folders the paths would start at the root: an empty data home gives
    // "/mime/packages/quillaby.xml".
    if (m_dataHome.isEmpty() || m_configHome.isEmpty()) {
        *error = QStringLiteral("The user's data and configuration folders are not known.");
        return false;
    }
    if (!writeFile(MimePackagePath(), mimePackageBytes(MimeType, extension), error))
        return false;
    // Rebuilds the user's MIME database from its packages, so the type written just above is part
    // of it before the launcher names it.
    if (!RunCommand(QStringLiteral("update-mime-database"), {m_dataHome + QStringLiteral("/mime")}, nullptr,
                    error))
        return false;
    DesktopEntry::Application application;
    application.name = QStringLiteral("Quillaby");
    application.comment = QStringLiteral("Open a Quillaby data file");
    application.program = m_program;
    // %f asks the desktop to pass the opened file's path to the program as one argument.
    application.fieldCode = QStringLiteral("%f");
    application.mimeTypes = {MimeType};
    // A failure here leaves the MIME package and the rebuilt database in place, because nothing
    // written earlier is undone.
    if (!writeFile(DesktopFilePath(), DesktopEntry::ApplicationBytes(application), error))
        return false;
    // Makes quillaby.desktop the type's default in the configuration folder that RunCommand
    // exports as XDG_CONFIG_HOME.
    return RunCommand(QStringLiteral("xdg-mime"), {QStringLiteral("default"), DesktopFileName, MimeType},
                      nullptr, error);
}
