// The plain values that the browser layer hands to its callers.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// An open browser window (a page target).
struct BrowserWindowInfo
{
    QString id;
    QString url;
    QString title;
    QString openerId; // the window whose page opened this one; empty when none did
};

// The document's state as a browser reports it to automation, with the same numbers.
enum class BrowserReadyState
{
    Uninitialized = 0,
    Loading = 1,
    Loaded = 2,
    Interactive = 3,
    Complete = 4
};

enum class NavigationOutcome
{
    Loaded,   // the navigation's own document has fired its load event
    TimedOut, // still loading when the time ran out; the browser goes on loading
    Failed    // refused, invalid or a network error (the window may show the browser's error page)
};

// A form control as the page shows it.
struct BrowserElement
{
    QString tag; // upper case: "INPUT", "BUTTON", "SELECT", ...
    QString name;
    QString id;
    QString type; // lower case, as the browser gives it: "text", "password", "image", "submit", ...
    QString value;
    bool checked = false;
    bool disabled = false; // disabled, or marked aria-disabled
    QString role;          // the role attribute, e.g. "button"
    int tabIndex = 0;
    QString src;        // image inputs: the image's address, resolved against the page
    QString caption;    // buttons: their text; input buttons: their value
    int formIndex = -1; // the form it belongs to; -1 outside any form
    QString handle;     // the page's reference to the element; valid until the document changes
};

struct BrowserForm
{
    int index = 0;
    QString name;
    QString id;
    QString action; // resolved against the page
    QString method; // lower case: "get", "post" or "dialog"
    QString handle;
    // In document order: the form's elements plus its image inputs, which the form's own
    // elements collection leaves out.
    QList<BrowserElement> elements;
    // Elements inside the form that the page made into buttons (role=button) without being
    // form controls; pages that send by script often log on with one of them.
    QList<BrowserElement> buttons;
};

struct PageFields
{
    QList<BrowserForm> forms;
    QList<BrowserElement> outsideForms; // controls that belong to no form, in document order
    // The character sets the page writes addresses in, as the browser names them: its documents'
    // own and those its forms name for their submissions.
    QStringList characterSets;
};

// One step of filling a form: a value put in as typing would (a check box ticked after it), or a
// check box cleared.
struct BrowserFieldFill
{
    enum class Kind
    {
        Value,
        ValueAndTick,
        Untick
    };
    BrowserElement element;
    Kind kind = Kind::Value;
    QString value;
    // A stored password: it goes in only while the window refuses addresses that carry it.
    bool secret = false;
};

struct BrowserFillOutcome
{
    QList<bool> taken; // for each step, whether it took
    bool submitted = false;
    // For each watched element, whether it was disabled once the values had gone in; true for one
    // that has left the page.
    QList<bool> disabledAfter;
    // Nothing went in: the window could not be made to refuse the addresses that would carry a
    // stored password.
    bool unguarded = false;
};

// A document request held before it goes out, until the caller lets it go or cancels it.
struct BrowserNavigationRequest
{
    QString id;
    QString url;
    QString method;      // "GET", "POST", ...
    QByteArray postData; // the body as sent; empty for a request without one
    bool mainFrame = true;
    // Sent by the page's script (fetch or XMLHttpRequest) rather than a document request.
    bool script = false;
    // The browser follows a redirect that the answer to an earlier request gave.
    bool redirect = false;
};

// What a request that a log-on's guard dropped was: the log-on form's own sending (the form was not
// sent), a redirect the site answered a request that went with, or any other request of the page.
enum class RefusedRequest
{
    LogonForm,
    Redirect,
    PageRequest
};

// What a log-on's guard needs to know of the page before the first secret goes in.
struct AddressGuardScope
{
    // The character sets the page writes addresses in (PageFields::characterSets).
    QStringList characterSets;
    // The page's own addresses: its address and its forms' actions. What they hold is no secret
    // leaving.
    QStringList pageAddresses;
    // The action of the form the secret goes into; empty for fields outside any form.
    QString formAction;
};

Q_DECLARE_METATYPE(BrowserWindowInfo)
Q_DECLARE_METATYPE(RefusedRequest)
Q_DECLARE_METATYPE(BrowserNavigationRequest)
