// Desktop entry files (freedesktop ".desktop"): the launcher files of the desktop folder, the
// autostart folders and the application menu.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace DesktopEntry {

// One argument of an Exec line: between double quotes, with '"', '`', '$' and '\' escaped by a
// backslash, and '%' doubled, so that the desktop reads it back as this one argument.
QString ExecArgument(const QString& argument);
// The arguments as an Exec value; fieldCode ("%f", or empty for none) is appended as it is.
QString ExecLine(const QStringList& arguments, const QString& fieldCode = QString());
// A string value with the escapes of the file format (backslash, line breaks, tab).
QString EscapeValue(const QString& value);

struct Application
{
    QString name;
    QString comment;
    QString program;
    // "%f" to be handed a file; empty otherwise.
    QString fieldCode;
    // The MIME types the program opens, without the final ";".
    QStringList mimeTypes;
};

// The file's bytes (UTF-8) for an application launcher.
QByteArray ApplicationBytes(const Application& application);

} // namespace DesktopEntry
