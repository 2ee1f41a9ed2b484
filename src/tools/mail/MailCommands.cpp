/*
 * Builds the two launch commands for a new mail with a given body: xdg-email with the body after
 * --body, or xdg-open on a percent-encoded mailto address.
 */
#include "tools/mail/MailCommands.h"

#include <QUrl>

LaunchCommand ComposerCommand(const QString& body)
{
    return {QStringLiteral("xdg-email"), {QStringLiteral("--body"), body}, {}, true};
}

QString MailtoAddress(const QString& body)
{
    return QStringLiteral("mailto:?body=") + QString::fromLatin1(QUrl::toPercentEncoding(body));
}

LaunchCommand MailtoCommand(const QString& body)
{
    return {QStringLiteral("xdg-open"), {MailtoAddress(body)}, {}, true};
}
