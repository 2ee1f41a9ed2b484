// Fills the loaded log-on page from an entry's field list and, when asked, sends the form.
//
// A form is sent only when a stored value went into it, and only that form: a site must never
// receive a log-on attempt the entry did not make. A form holding a filled password that would
// go out by GET (a script form without method, whose log-in button is an ordinary button) is
// never submitted by us: its log-in button is clicked, as the user would, or it is left filled.
#pragma once

#include <QString>
#include <QStringList>

class FillTarget;

struct FillResult
{
    // Why a form was not sent although sending was asked for.
    enum class Unsent
    {
        No,
        NothingFilled, // no field of the page holds a stored value
        NoLogonButton, // the filled form has no control to send it, and a plain submission would
                       // put the password into the address
    };

    bool filled = false;
    int firstFilledForm = -1;
    bool submitted = false;
    // A password field received a stored value.
    bool passwordFilled = false;
    // The names (or ids) of the items that went into the page.
    QStringList filledNames;
    Unsent unsent = Unsent::No;
    // Nothing went into the page: the browser window could not be made to refuse the addresses
    // that would carry a stored password.
    bool unguarded = false;
};

FillResult FillnCommit(FillTarget& page, const QString& fieldList, bool submit);
