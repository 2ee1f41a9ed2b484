/*
 * Builds the text of a desktop entry file for one application. ExecArgument quotes a single
 * argument for the Exec key, and ExecLine joins quoted arguments with an optional unquoted field
 * code. EscapeValue escapes any value for the file, and ApplicationBytes puts the keys together
 * and returns them as UTF-8.
 */
#include "tools/options/DesktopEntry.h"

namespace DesktopEntry {

// Wraps the argument in double quotes, puts a backslash before each double quote, backquote,
// dollar sign or backslash, and doubles each percent sign. Example: a$b% becomes "a\$b%%".
QString ExecArgument(const QString& argument)
{
    QString quoted;
    quoted.reserve(argument.size() + 2);
    quoted += QLatin1Char('"');
    for (QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

QString ExecLine(const QStringList& arguments, const QString& fieldCode)
{
    QStringList parts;
    for (const QString& argument : arguments)
        parts.append(ExecArgument(argument));
    // The field code is added last and unquoted, so it stays a code rather than literal text.
    if (!fieldCode.isEmpty())
        parts.append(fieldCode);
    return parts.join(QLatin1Char(' '));
}

QString EscapeValue(const QString& value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            escaped += QLatin1String("\\\\");
            break;
        case '\n':
            escaped += QLatin1String("\\n");
            break;
        case '\r':
            escaped += QLatin1String("\\r");
            break;
        case '\t':
            escaped += QLatin1String("\\t");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QByteArray ApplicationBytes(const Application& application)
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.4\n");
    text += QStringLiteral("Name=%1\n").arg(EscapeValue(application.name));
    if (!application.comment.isEmpty())
        text += QStringLiteral("Comment=%1\n").arg(EscapeValue(application.comment));
    // The Exec value is escaped twice: quoting in ExecLine, then EscapeValue doubling every
    // backslash. Example: a$b becomes "a\$b", which is written as "a\\$b".
    text +=
        QStringLiteral("Exec=%1\n").arg(EscapeValue(ExecLine({application.program}, application.fieldCode)));
    text += QStringLiteral("Terminal=false\n");
    if (!application.mimeTypes.isEmpty())
        text += QStringLiteral("MimeType=%1;\n").arg(application.mimeTypes.join(QLatin1Char(';')));
    return text.toUtf8();
}

} // namespace DesktopEntry
