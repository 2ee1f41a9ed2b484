// The "Send Mail" dialog: starts a new mail message whose body is the given text, either in the
// desktop's mail composer or through a "mailto:" address; the dialog stays open.
#pragma once

#include "tools/ToolDialog.h"
#include "tools/mail/MailCommands.h"

class TcsToolsSendMail : public ToolDialog
{
    Q_OBJECT

public:
    explicit TcsToolsSendMail(const QString& text);

    const QString& Text() const { return m_text; }
    // Tells when a started command has ended; the notice of a failure is shown by then.
    const ProgramLaunch& Launcher() const { return *m_launch; }

    TvaButton* btnSend = nullptr;
    TvaButton* btnShell = nullptr;

public slots:
    void btnSendClick();
    void btnShellClick();

private:
    void LaunchFinished(bool handedOver);

    QString m_text;
    ProgramLaunch* m_launch = nullptr;
};

// Shows the dialog modally with the text as the message body and frees it.
void ShowSendMail(const QString& Text);
