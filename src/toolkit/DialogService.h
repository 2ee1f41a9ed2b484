// Every notice and yes/no question of the program passes through one service. The program's
// service shows the message dialog; tests install one that records and answers, so no test ever
// waits on a modal window.
#pragma once

#include "store/Notice.h"

#include <QString>
#include <QStringList>

class DialogService
{
public:
    virtual ~DialogService() = default;
    // A notice; true once it was closed.
    virtual bool ShowInfo(const QString& title, const QString& line1, const QString& line2) = 0;
    // A question; 1 for Yes, 2 for everything else.
    virtual int AskYesNo(const QString& title, const QString& line1, const QString& line2) = 0;

    static DialogService& Instance();
    // Installs a service (tests); nullptr restores the program's own.
    static void SetInstance(DialogService* service);
};

// The program's own service, which shows the message dialog.
DialogService& ProgramDialogService();

// A line of plain text for the message dialog, which shows its lines as rich text: file and
// folder names and paths in it, and anything else the user named, come out as they are and never
// as markup.
QString MessageLine(const QString& plainText);

// A notice or question whose lines hold no visible text is never shown: the notice is dropped
// (false) and the question answered No (2), and the fault is written to the error output.
bool ShowInfo(const QString& title, const QString& line1, const QString& line2);
// Slots 0, 3 and 6 of the texts are the title and the two lines; the rest are not read.
bool ShowInfoRec(const QStringList& texts);
int AskYesNo(const QString& title, const QString& line1, const QString& line2);

// Shows a notice handed up by a layer without windows.
bool ShowNotice(const Notice& notice);
