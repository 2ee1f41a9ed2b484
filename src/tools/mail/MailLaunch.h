// Starts a new mail message whose body is a given text, in the desktop's mail program: through its
// composer (xdg-email) or through a "mailto:" address (xdg-open). Both programs are started with an
// argument list, never through a shell, and the body is percent-encoded in the address.
#pragma once

#include <QObject>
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

// Starts a mail command and tells, once the command has ended, whether it handed the message over.
// Both launchers end as soon as they have handed over, and say by their exit code when no mail
// program was there to take it; the mail program they start runs on without them.
class MailLaunch : public QObject
{
    Q_OBJECT

public:
    explicit MailLaunch(QObject* parent = nullptr);

    // Does not wait for the command: Finished follows when it has ended, or before this returns
    // when it cannot be started.
    void Start(const MailCommand& command);

signals:
    // handedOver is false when the command could not be started, failed or crashed.
    void Finished(bool handedOver);
};

// The notice when no mail program could be started.
inline const QString NoMailProgramText =
    QStringLiteral("No mail program could be started. ") + QLatin1Char('\r') +
    QStringLiteral("(Please install one, and the xdg-utils package that starts it, or choose your desktop's "
                   "default mail program.)");
