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

MailLaunch::MailLaunch(QObject* parent) : QObject(parent) {}

void MailLaunch::Start(const MailCommand& command)
{
    // Not a child of this object: a QProcess ends its program when it is destroyed, and a dialog
    // closed at once must not take the launcher, or a mail program that some launchers wait for,
    // down with it. The process frees itself once it has ended.
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    connect(process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        emit Finished(status == QProcess::NormalExit && exitCode == 0);
    });
    // A program that never ran sends no finished; the other errors are followed by it.
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit Finished(false);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start(command.program, command.arguments);
}
