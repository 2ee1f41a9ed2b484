// Registers the data file's extension with the desktop: a shared-mime-info type for the
// extension in the user's MIME database, an application launcher that opens such a file, and
// that launcher as the type's default application (xdg-mime). The commands are run with argument
// lists, never through a shell, on the user's data and configuration folders.
#pragma once

#include <QString>
#include <QStringList>

class FileTypeRegistration
{
public:
    static const QString MimeType;
    static const QString DesktopFileName;

    // dataHome and configHome stand for XDG_DATA_HOME and XDG_CONFIG_HOME; the commands are given
    // them as such.
    FileTypeRegistration(const QString& programPath, const QString& dataHome, const QString& configHome);
    // The program's own path and the user's folders (moved with the program's other folders).
    static FileTypeRegistration ForThisProgram();

    // extension such as ".qvkx". False, with *error telling which step failed, when any file could
    // not be written or any command failed.
    bool RegisterFileType(const QString& extension, QString* error) const;

    // Runs a program found on PATH with the folders in its environment; false (with *error) when it
    // does not start, fails or does not end within the time. Its standard output goes to *output.
    bool RunCommand(const QString& program, const QStringList& arguments, QString* output,
                    QString* error) const;

    QString MimePackagePath() const;
    QString DesktopFilePath() const;

private:
    QString m_program;
    QString m_dataHome;
    QString m_configHome;
};
