/*
 * A small dialog whose two buttons start a new mail with the dialog's text as body: one through
 * the composer command, one through a mailto address. Both go through one ProgramLaunch owned by
 * the dialog. The result arrives later through its Finished signal; a failure shows the
 * no-mail-program notice, and the dialog stays open either way.
 */
#include "tools/mail/TcsToolsSendMail.h"

#include "toolkit/DialogService.h"
#include "toolkit/TvaButton.h"
#include "tools/ToolControls.h"

TcsToolsSendMail::TcsToolsSendMail(const QString& text)
    : ToolDialog(QStringLiteral("csToolsSendMail"), QStringLiteral("Send Mail"), 300, 150,
                 QStringLiteral("admin-tab")),
      m_text(text), m_launch(new ProgramLaunch(this))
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
    // Connected once here, so the result of every start, from either button, goes to
    // LaunchFinished.
    connect(m_launch, &ProgramLaunch::Finished, this, &TcsToolsSendMail::LaunchFinished);
}

void TcsToolsSendMail::btnSendClick()
{
    m_launch->Start(ComposerCommand(m_text));
}

void TcsToolsSendMail::btnShellClick()
{
    m_launch->Start(MailtoCommand(m_text));
}

void TcsToolsSendMail::LaunchFinished(bool handedOver)
{
    // A successful hand-over shows nothing.
    if (!handedOver)
        ShowInfo(QString(), NoMailProgramText, QString());
}

void ShowSendMail(const QString& Text)
{
    TcsToolsSendMail form(Text);
    form.ShowModal();
}
