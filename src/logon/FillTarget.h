// What filling and sending a log-on form needs of a loaded page: its forms with their elements
// in document order, a fill of several fields in one go, and a few acts on single elements. The
// browser layer implements it for a real page; tests implement it with a page of their own.
#pragma once

#include "platform/browser/BrowserTypes.h"

#include <QList>
#include <QString>
#include <optional>

struct PageElement
{
    int handle = -1;    // the page's own reference to the element
    int formIndex = -1; // the form it belongs to; -1 outside every form
    QString tagName;
    QString type;
    QString name;
    QString id; // a field list names a field without a name by its id
    QString value;
    QString src; // image inputs
    int tabIndex = 0;
    bool disabled = false;
    QString caption; // buttons: the text they show
};

struct PageForm
{
    int index = -1;
    // The form's controls as its elements collection lists them (image inputs left out).
    QList<PageElement> elements;
    // Every input of the form, image inputs included.
    QList<PageElement> inputs;
    // The elements inside the form that the page made into buttons (role=button).
    QList<PageElement> roleButtons;
    // "get", "post" or "dialog"; empty when not known.
    QString method;
    // The controls that belong to no form; nothing submits them but a button of the page.
    bool formless = false;
};

// One step of filling: a value put into a field as typing would (a check box is ticked after it),
// or a check box cleared.
struct FieldFill
{
    using Kind = BrowserFieldFill::Kind;
    PageElement element;
    Kind kind = Kind::Value;
    QString value;
    // A stored password: no request may carry it in its address once it is in the page.
    bool secret = false;
};

// A form sent as a submission would send it; the submitter, when given, adds its name and value.
struct FormSubmission
{
    int formIndex = -1;
    std::optional<PageElement> submitter;
};

// For each step whether it took, and whether the form went.
using FillOutcome = BrowserFillOutcome;

class FillTarget
{
public:
    virtual ~FillTarget() = default;
    virtual QList<PageForm> Forms() = 0;
    // The steps in order, in one go; a step that fails is skipped, never fatal. When a submission
    // is given it follows at once, as SubmitForm would make it, but only when every value took
    // (a cleared check box does not count). The watched elements' disabled state is read again
    // after the values went in and the page's handlers ran (a page that enables its button once
    // it sees values).
    virtual FillOutcome Fill(const QList<FieldFill>& steps, const FormSubmission* submission,
                             const QList<PageElement>& watched = {}) = 0;
    virtual bool Click(const PageElement& element) = 0;
    // Sends the form as a submission would: its submit handlers run; the submitter, when given,
    // adds its name and value.
    virtual bool SubmitForm(int formIndex, const PageElement* submitter) = 0;
    // Waits until the page has loaded, at most timeoutMs.
    virtual void WaitForPage(int timeoutMs) = 0;
};
