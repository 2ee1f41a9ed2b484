#include "logon/FillnCommit.h"

#include "logon/FillTarget.h"
#include "logon/LogonFieldList.h"
#include "store/Helpers.h"

#include <algorithm>
#include <optional>

namespace {

constexpr int kPageWaitMs = 30000;

// The value of the last item with the name; empty when there is none.
QString lookUp(const QString& name, const LogonFieldList& list)
{
    return list.Value(name).value_or(QString());
}

bool takesPart(const PageElement& element)
{
    const QString tag = AsciiUpperCase(element.tagName);
    const QString type = AsciiUpperCase(element.type);
    return tag == QLatin1String("INPUT") || type == QLatin1String("TEXT") ||
           type == QLatin1String("PASSWORD") || type == QLatin1String("RADIO") ||
           type == QLatin1String("CHECKBOX");
}

bool isSubmitControl(const PageElement& element)
{
    const QString tag = AsciiUpperCase(element.tagName);
    return AsciiUpperCase(element.type) == QLatin1String("SUBMIT") &&
           (tag == QLatin1String("INPUT") || tag == QLatin1String("BUTTON"));
}

bool isImageInput(const PageElement& element)
{
    return AsciiUpperCase(element.type) == QLatin1String("IMAGE") &&
           AsciiUpperCase(element.tagName) == QLatin1String("INPUT");
}

// The stored value for the element: by its name, else by its id, as the user's list names it.
std::optional<LogonField> storedValue(const PageElement& element, const LogonFieldList& list)
{
    for (const QString& key : {element.name, element.id}) {
        if (key.isEmpty())
            continue;
        if (const std::optional<QString> value = list.Value(key))
            return LogonField{key, *value};
    }
    return std::nullopt;
}

bool isButton(const PageElement& element)
{
    const QString tag = AsciiUpperCase(element.tagName);
    const QString type = AsciiUpperCase(element.type);
    return (tag == QLatin1String("BUTTON") && type != QLatin1String("RESET")) ||
           (tag == QLatin1String("INPUT") && type == QLatin1String("BUTTON"));
}

QString buttonCaption(const PageElement& element)
{
    return element.caption.isEmpty() ? element.value : element.caption;
}

// The button a user presses to log on with a form that has no submit control: the one whose
// caption is the stored one, else the form's only enabled button; none when that is unclear.
std::optional<PageElement> logonButton(const PageForm& form, const LogonFieldList& list)
{
    QList<PageElement> candidates;
    for (const PageElement& element : form.elements) {
        if (isButton(element) && !element.disabled)
            candidates << element;
    }
    for (const PageElement& element : form.roleButtons) {
        if (!element.disabled)
            candidates << element;
    }
    const QString key = list.Value(LogonFieldList::SubmitName).value_or(QString());
    if (!key.isEmpty()) {
        for (const PageElement& candidate : candidates) {
            if (AsciiUpperCase(buttonCaption(candidate).trimmed()) == AsciiUpperCase(key.trimmed()))
                return candidate;
        }
    }
    if (candidates.size() == 1)
        return candidates.first();
    return std::nullopt;
}

// A plain submission of the form would carry its fields in the address, or there is no form to
// submit: only a button of the page can send it.
bool sendsInAddress(const PageForm& form)
{
    return form.formless || (!form.method.isEmpty() && AsciiUpperCase(form.method) != QLatin1String("POST"));
}

// What a fill of the page does: the steps, and how the form is then sent.
struct FillPlan
{
    FillResult result;
    QList<FieldFill> steps;
    // Sent by the form's own submission; one by a chosen control first waits for the page, as a
    // press of that control would.
    std::optional<FormSubmission> submission;
    // Pressed when there is no submission or it did not go; the page is waited for first.
    std::optional<PageElement> press;
};

// How the filled form goes: by the chosen control, by the form's own submission, or by a press
// of its button; or not at all.
void planSending(FillPlan& plan, const QList<PageForm>& forms, const LogonFieldList& list,
                 const std::optional<PageElement>& chosen, const QList<int>& formsWithPassword)
{
    FillResult& result = plan.result;
    // Nothing of the entry is on the page: the site gets no attempt at all.
    const auto sent = std::find_if(forms.begin(), forms.end(), [&](const PageForm& form) {
        return form.index == result.firstFilledForm;
    });
    if (!result.filled || sent == forms.end()) {
        result.unsent = FillResult::Unsent::NothingFilled;
        return;
    }
    const bool passwordInAddress = formsWithPassword.contains(sent->index) && sendsInAddress(*sent);

    // Sent once, the way a user would send it: by the chosen control, or as the filled form's own
    // submission, so that the page's submit handlers run.
    if (chosen) {
        // A click runs the page's own handlers; a submission we make could fall back to a plain one.
        if (!passwordInAddress)
            plan.submission = FormSubmission{chosen->formIndex, chosen};
        plan.press = chosen;
        return;
    }
    const bool hasSubmitControl =
        std::any_of(sent->elements.begin(), sent->elements.end(), isSubmitControl) ||
        std::any_of(sent->inputs.begin(), sent->inputs.end(), isImageInput);
    if (!hasSubmitControl && sendsInAddress(*sent)) {
        // A form of a page that sends by script: its own button does what the page expects.
        if (const std::optional<PageElement> button = logonButton(*sent, list)) {
            plan.press = button;
            return;
        }
    }
    if (passwordInAddress) {
        // The user's own press of its first control; the page's handlers decide how it goes.
        for (const PageElement& element : sent->elements + sent->inputs) {
            if ((isSubmitControl(element) || isImageInput(element)) && !element.disabled) {
                plan.press = element;
                return;
            }
        }
        result.unsent = FillResult::Unsent::NoLogonButton;
        return;
    }
    plan.submission = FormSubmission{sent->index, std::nullopt};
    // The form would not go: its first submit input, once.
    for (const PageElement& input : sent->inputs) {
        if (AsciiUpperCase(input.type) == QLatin1String("SUBMIT")) {
            plan.press = input;
            break;
        }
    }
}

// Decided on the forms as read, taking the values that did not go in (by step) as not filled.
FillPlan planFill(const QList<PageForm>& forms, const LogonFieldList& list, bool submit,
                  const QList<bool>& taken)
{
    FillPlan plan;
    FillResult& result = plan.result;
    std::optional<PageElement> chosen;
    QList<int> formsWithPassword;
    for (const PageForm& form : forms) {
        bool formHasMatch = false;
        for (const PageElement& element : form.elements) {
            if (takesPart(element)) {
                const std::optional<LogonField> stored = storedValue(element, list);
                const bool checkBox = element.type == QLatin1String("checkbox");
                if (stored && stored->value.isEmpty() && checkBox) {
                    // The user left it unticked when the log-on was captured.
                    plan.steps << FieldFill{element, FieldFill::Kind::Untick, QString()};
                } else if (stored && !stored->value.isEmpty()) {
                    const qsizetype step = plan.steps.size();
                    plan.steps << FieldFill{element,
                                            checkBox ? FieldFill::Kind::ValueAndTick : FieldFill::Kind::Value,
                                            stored->value};
                    if (step >= taken.size() || taken[step]) {
                        result.filledNames << stored->name;
                        if (AsciiUpperCase(element.type) == QLatin1String("PASSWORD")) {
                            result.passwordFilled = true;
                            formsWithPassword << form.index;
                        }
                        if (!result.filled) {
                            result.filled = true;
                            result.firstFilledForm = form.index;
                        }
                    }
                }
            }
            if (submit && isSubmitControl(element) && result.filled && form.index == result.firstFilledForm) {
                QString key = lookUp(LogonFieldList::SubmitName, list);
                if (key.isEmpty())
                    key = element.value;
                if (AsciiUpperCase(key) == AsciiUpperCase(element.value)) {
                    if (!chosen)
                        chosen = element;
                    formHasMatch = true;
                }
            }
        }
        if (!submit || formHasMatch || form.index != result.firstFilledForm)
            continue;
        for (const PageElement& input : form.inputs) {
            if (!isImageInput(input) || !result.filled || chosen)
                continue;
            QString key = lookUp(LogonFieldList::SubmitName, list);
            if (key.isEmpty())
                key = input.src;
            if (AsciiUpperCase(key) != AsciiUpperCase(input.src))
                continue;
            const QString stored = lookUp(LogonFieldList::ImageTabIndexName, list);
            if (stored.isEmpty() || AsciiUpperCase(QString::number(input.tabIndex)) == AsciiUpperCase(stored))
                chosen = input;
        }
    }
    if (submit)
        planSending(plan, forms, list, chosen, formsWithPassword);
    return plan;
}

bool everyValueTook(const QList<FieldFill>& steps, const QList<bool>& taken)
{
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (steps[i].kind != FieldFill::Kind::Untick && (i >= taken.size() || !taken[i]))
            return false;
    }
    return true;
}

} // namespace

FillResult FillnCommit(FillTarget& page, const QString& fieldList, bool submit)
{
    // Read once: every control of the page looks its name up in it.
    const LogonFieldList list = LogonFieldList::Parse(fieldList);
    const QList<PageForm> forms = page.Forms();
    // Planned as if every value goes in, as it does unless the page changes under us: the fill
    // and the submission then go to the page in one go.
    FillPlan plan = planFill(forms, list, submit, {});
    if (plan.submission && plan.submission->submitter)
        page.WaitForPage(kPageWaitMs);
    const FillOutcome outcome = page.Fill(plan.steps, plan.submission ? &*plan.submission : nullptr);
    bool submitted = outcome.submitted;
    if (!everyValueTook(plan.steps, outcome.taken)) {
        // The page sent nothing: what is sent, and how, follows from the values that went in.
        plan = planFill(forms, list, submit, outcome.taken);
        submitted = false;
        if (plan.submission) {
            if (plan.submission->submitter)
                page.WaitForPage(kPageWaitMs);
            submitted = page.SubmitForm(plan.submission->formIndex,
                                        plan.submission->submitter ? &*plan.submission->submitter : nullptr);
        }
    }
    if (!submitted && plan.press) {
        page.WaitForPage(kPageWaitMs);
        submitted = page.Click(*plan.press);
    }
    FillResult result = plan.result;
    result.submitted = submitted;
    return result;
}
