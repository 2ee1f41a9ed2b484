// Starts a new mail message whose body is a given text, in the desktop's mail program: through its
// composer (xdg-email) or through a "mailto:" address (xdg-open). Both programs are started with an
// argument list, never through a shell, and the body is percent-encoded in the address.
#pragma once

#include <QString>
#include <QStringList>

struct MailCommand
{
    QString program;
    QStringList arguments;
};

// The composer with the text as the message body.
MailCommand ComposerCommand(const QString& body);
// "mailto:?body=" and the text, percent-encoded so that "&", "#", "?" and line breaks stay in it.
QString MailtoAddress(const QString& body);
MailCommand MailtoCommand(const QString& body);

// Starts the command detached from this program; false when it could not be started.
bool StartMailCommand(const MailCommand& command);

// The notice when no mail program could be started.
inline const QString NoMailProgramText =
    QStringLiteral("No mail program could be started. ") + QLatin1Char('\r') +
    QStringLiteral("(Please install one, and the xdg-utils package that starts it, or choose your desktop's "
                   "default mail program.)");
