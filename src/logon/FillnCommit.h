// Fills the loaded log-on page from an entry's field list and, when asked, sends the form.
#pragma once

#include <QString>

class FillTarget;

struct FillResult
{
    bool filled = false;
    int firstFilledForm = -1;
    bool submitted = false;
};

FillResult FillnCommit(FillTarget& page, const QString& fieldList, bool submit);
