#include "tools/mail/MailLaunch.h"

#include <QProcess>
#include <QUrl>

MailCommand ComposerCommand(const QString& body)
{
    return {QStringLiteral("xdg-email"), {QStringLiteral("--body"), body}};
}

QString MailtoAddress(const QString& body)
{
    return QStringLiteral("mailto:?body=") + QString::fromLatin1(QUrl::toPercentEncoding(body));
}

MailCommand MailtoCommand(const QString& body)
{
    return {QStringLiteral("xdg-open"), {MailtoAddress(body)}};
}

bool StartMailCommand(const MailCommand& command)
{
    return QProcess::startDetached(command.program, command.arguments);
}
