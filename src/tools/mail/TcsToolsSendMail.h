// The "Send Mail" dialog: starts a new mail message whose body is the given text, either in the
// desktop's mail composer or through a "mailto:" address; the dialog stays open.
#pragma once

#include "tools/ToolDialog.h"
#include "tools/mail/MailLaunch.h"

#include <functional>

class TcsToolsSendMail : public ToolDialog
{
    Q_OBJECT

public:
    // start empty: the commands are started detached (StartMailCommand).
    explicit TcsToolsSendMail(const QString& text, std::function<bool(const MailCommand&)> start = {});

    const QString& Text() const { return m_text; }

    TvaButton* btnSend = nullptr;
    TvaButton* btnShell = nullptr;

public slots:
    void btnSendClick();
    void btnShellClick();

private:
    void Launch(const MailCommand& command);

    QString m_text;
    std::function<bool(const MailCommand&)> m_start;
};

// Shows the dialog modally with the text as the message body and frees it.
void ShowSendMail(const QString& Text);
