#include "toolkit/DialogService.h"

#include <QRegularExpression>
#include <QtGlobal>

namespace {

DialogService* installed = nullptr;

// A line whose markup holds no visible text.
bool blank(const QString& line)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString text = line;
    text.remove(tags);
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    return text.trimmed().isEmpty();
}

// A message without text is a fault of the program that raised it: a box that says nothing
// helps nobody, and a text made up here could tell the user something untrue. Failures carry
// their own text where they are raised; this one goes to the program's error output instead.
bool saysNothing(const QString& title, const QString& line1, const QString& line2)
{
    if (!blank(line1) || !blank(line2))
        return false;
    qWarning("Quillaby: a message without text (title \"%s\") was not shown.", qUtf8Printable(title));
    return true;
}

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
    if (saysNothing(title, line1, line2))
        return false;
    return DialogService::Instance().ShowInfo(title, line1, line2);
}

bool ShowInfoRec(const QStringList& texts)
{
    const auto slot = [&texts](int i) { return i < texts.size() ? texts.at(i) : QString(); };
    return ShowInfo(slot(0), slot(3), slot(6));
}

int AskYesNo(const QString& title, const QString& line1, const QString& line2)
{
    // A question nobody could read is answered No: nothing is done that the user did not agree to.
    if (saysNothing(title, line1, line2))
        return 2;
    return DialogService::Instance().AskYesNo(title, line1, line2);
}

bool ShowNotice(const Notice& notice)
{
    return ShowInfo(notice.title, notice.line1, notice.line2);
}
