// What the two log-on captures (the "Add using Browser" wizard and the entry editor's "Get Password
// Again") share: the rules that turn a page's forms into a log-on field list, the password field
// they watch for, and the page as the log-on's navigation sends it.
//
// The browser cannot be asked about the page while it holds a navigation, so a capture works from
// the page as the last command state change showed it (SeenPage), with the values the navigation
// carries put in place of the ones seen: the user may have typed on since.
#pragma once

#include "logon/LogonFieldList.h"
#include "platform/browser/BrowserTypes.h"

class BrowserPage;

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The form's elements collection: its controls without the image inputs, which a page's
// elements collection leaves out (BrowserForm lists them as well).
QList<BrowserElement> FormElements(const BrowserForm& form);

bool IsImageInput(const BrowserElement& element);
// A control whose value the user types (not a choice, a button or a file).
bool IsTypedInput(const BrowserElement& element);
// What a field list names a control by: its name, or its id when it has no name.
QString FieldKey(const BrowserElement& element);
// An INPUT element of type SUBMIT (button elements are not meant).
bool IsSubmitInput(const BrowserElement& element);
// What a submit item names a submit control by: its value, or for a button without a value
// attribute its caption. The capture writes it and the log-on's filler compares with it.
QString SubmitValue(const BrowserElement& element);

// The page's forms, then the controls outside every form as one more group (index after the
// last form, no handle): pages that send by script often have no form at all.
QList<BrowserForm> FormsAndFormless(const PageFields& fields);

// The fields of every form (and of the controls outside them) that a capture keeps, in order: inputs and text
// and radio controls with a name (or id) and a value (radio buttons whether chosen or not), check boxes as
// the user left them (unticked ones with an empty value), hidden inputs never.
struct CapturedForms
{
    LogonFieldList fields;
    // The last form holding a password input (the index after the last form: the controls
    // outside every form); -1 when none does.
    int passwordForm = -1;
    // Whether any capturable control was met, even one without a name or value.
    bool anyCapturable = false;
};
CapturedForms CaptureFormFields(const PageFields& fields);

// The name/value pairs a navigation sends: the query of its address, then its body (form-encoded,
// multipart, plain-text encoding, or a script's JSON object, each value named by its key), decoded as UTF-8
// or, where that does not fit, as the Western code page of older pages.
QList<LogonField> SubmittedFields(const QString& url, const QByteArray& postData);
// The value sent for the field of that name (the last one sent); nothing for an empty name or a
// field not sent.
std::optional<QString> SentValue(const QList<LogonField>& sent, const QString& name);

// The watched page as its last command state change and title change showed it.
class SeenPage
{
public:
    void Clear();
    // A command state change of the watched window: reads the page and keeps it, with its
    // password field (the last password control of the forms that hold at least two elements)
    // into passwordName and passwordValue, which are left as they are when it has none.
    // Nothing while a navigation is being handled, also when one begins while the page is read.
    void Refresh(BrowserPage* window, const bool& inBeforeNavigate, QString& passwordName,
                 QString& passwordValue);
    void SetTitle(const QString& title) { m_title = title; }
    QString Title() const { return m_title; }

    // The page as the navigation to url sends it: the typed controls of the sent form (the forms
    // sent to that address, or every form when none is) take the values sent, in order per name.
    // Nothing when the page was never seen.
    std::optional<PageFields> AsSent(const QString& url, const QList<LogonField>& sent) const;

private:
    std::optional<PageFields> m_fields;
    QString m_title;
};
