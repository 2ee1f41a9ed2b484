// The commands that start a new mail message whose body is a given text, in the desktop's mail
// program: through its composer (xdg-email) or through a "mailto:" address (xdg-open). Both are
// launchers that hand the message over and end, and say by their exit code when no mail program
// was there to take it; the body is percent-encoded in the address.
#pragma once

#include "platform/ProgramLaunch.h"

#include <QString>

// The composer with the text as the message body.
LaunchCommand ComposerCommand(const QString& body);
// "mailto:?body=" and the text, percent-encoded so that "&", "#", "?" and line breaks stay in it.
QString MailtoAddress(const QString& body);
LaunchCommand MailtoCommand(const QString& body);

// The notice when no mail program could be started.
inline const QString NoMailProgramText =
    QStringLiteral("No mail program could be started. ") + QLatin1Char('\r') +
    QStringLiteral("(Please install one, and the xdg-utils package that starts it, or choose your desktop's "
                   "default mail program.)");
