#include "toolkit/DialogService.h"

namespace {

DialogService* installed = nullptr;

} // namespace

DialogService& DialogService::Instance()
{
    return installed ? *installed : ProgramDialogService();
}

void DialogService::SetInstance(DialogService* service)
{
    installed = service;
}

QString MessageLine(const QString& plainText)
{
    return HtmlText(plainText);
}

bool ShowInfo(const QString& title, const QString& line1, const QString& line2)
{
    return DialogService::Instance().ShowInfo(title, line1, line2);
}

bool ShowInfoRec(const QStringList& texts)
{
    const auto slot = [&texts](int i) { return i < texts.size() ? texts.at(i) : QString(); };
    return ShowInfo(slot(0), slot(3), slot(6));
}

int AskYesNo(const QString& title, const QString& line1, const QString& line2)
{
    return DialogService::Instance().AskYesNo(title, line1, line2);
}

bool ShowNotice(const Notice& notice)
{
    return ShowInfo(notice.title, notice.line1, notice.line2);
}
