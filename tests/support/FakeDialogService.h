// Records every notice and question, and answers questions from a script.
#pragma once

#include "toolkit/DialogService.h"

#include <QList>
#include <QStringList>

namespace testsupport {

class FakeDialogService : public DialogService
{
public:
    struct Message
    {
        bool question;
        QString title;
        QString line1;
        QString line2;
    };

    FakeDialogService() { DialogService::SetInstance(this); }
    ~FakeDialogService() override { DialogService::SetInstance(nullptr); }

    bool ShowInfo(const QString& title, const QString& line1, const QString& line2) override
    {
        messages.push_back({false, title, line1, line2});
        return true;
    }
    int AskYesNo(const QString& title, const QString& line1, const QString& line2) override
    {
        messages.push_back({true, title, line1, line2});
        return answers.isEmpty() ? 2 : answers.takeFirst();
    }

    QList<Message> messages;
    // Answers for the next questions (1 Yes, 2 No); No when none is left.
    QList<int> answers;
};

} // namespace testsupport
