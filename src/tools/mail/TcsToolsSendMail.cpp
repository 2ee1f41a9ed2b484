#include "tools/mail/TcsToolsSendMail.h"

#include "toolkit/DialogService.h"
#include "toolkit/TvaButton.h"
#include "tools/ToolControls.h"

TcsToolsSendMail::TcsToolsSendMail(const QString& text, std::function<bool(const MailCommand&)> start)
    : ToolDialog(QStringLiteral("csToolsSendMail"), QStringLiteral("Send Mail"), 300, 150,
                 QStringLiteral("admin-tab")),
      m_text(text),
      m_start(start ? std::move(start) : std::function<bool(const MailCommand&)>(&StartMailCommand))
{
    btnSend = MakeButton(this, QStringLiteral("btnSend"), QStringLiteral("Send via Mail Program"),
                         QStringLiteral("Send via Mail Program"), QRect(40, 16, 220, 27));
    btnShell = MakeButton(this, QStringLiteral("btnShell"), QStringLiteral("Send via mailto: Address"),
                          QStringLiteral("Send via mailto: Address"), QRect(40, 52, 220, 27));
    AddHelpButtons(QRect(8, 112, 27, 27), QRect(40, 112, 27, 27));
    AddCloseButton(QRect(202, 112, 90, 27));
    SetHint(btnClose, QStringLiteral("Close this Dialog Box"));

    connect(btnSend, &QAbstractButton::clicked, this, &TcsToolsSendMail::btnSendClick);
    connect(btnShell, &QAbstractButton::clicked, this, &TcsToolsSendMail::btnShellClick);
}

void TcsToolsSendMail::btnSendClick()
{
    Launch(ComposerCommand(m_text));
}

void TcsToolsSendMail::btnShellClick()
{
    Launch(MailtoCommand(m_text));
}

void TcsToolsSendMail::Launch(const MailCommand& command)
{
    if (!m_start(command))
        ShowInfo(QString(), NoMailProgramText, QString());
}

void ShowSendMail(const QString& Text)
{
    TcsToolsSendMail form(Text);
    form.ShowModal();
}
