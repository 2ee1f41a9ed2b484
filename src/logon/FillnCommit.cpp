#include "logon/FillnCommit.h"

#include "logon/FillTarget.h"
#include "logon/LogonFieldList.h"
#include "store/Helpers.h"

#include <QSet>
#include <algorithm>
#include <optional>
#include <tuple>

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

// The stored passwords: the values going into password fields, and the item a capture writes
// last, which repeats the password field it saw (a text box the page turns into a password box
// on focus, or shows as text, is still its password).
QStringList storedPasswords(const QList<PageForm>& forms, const LogonFieldList& list)
{
    QStringList passwords;
    const QList<LogonField>& fields = list.Fields();
    if (fields.size() > 1) {
        const LogonField& last = fields.last();
        const bool repeated = std::any_of(fields.begin(), fields.end() - 1,
                                          [&](const LogonField& field) { return field == last; });
        if (repeated && !last.name.isEmpty() && !last.value.isEmpty() &&
            last.name != LogonFieldList::SubmitName && last.name != LogonFieldList::ImageTabIndexName)
            passwords << last.value;
    }
    for (const PageForm& form : forms) {
        for (const PageElement& element : form.elements) {
            if (AsciiUpperCase(element.type) != QLatin1String("PASSWORD") || !takesPart(element))
                continue;
            const std::optional<LogonField> stored = storedValue(element, list);
            if (stored && !stored->value.isEmpty() && !passwords.contains(stored->value))
                passwords << stored->value;
        }
    }
    return passwords;
}

// How well a form matches the entry. The log-on form holds the field the stored password goes
// into; a sign-up form beside it asks for the password twice; a newsletter box takes only the
// e-mail address.
struct FormMatch
{
    int index = -1;
    bool password = false; // a stored password goes into it
    int passwordFields = 0;
    int filled = 0;

    auto rank() const { return std::make_tuple(password, passwordFields < 2, passwordFields == 1, filled); }
};

FormMatch matchForm(const PageForm& form, const LogonFieldList& list, const QStringList& passwords,
                    const QSet<int>& gone)
{
    FormMatch match;
    match.index = form.index;
    for (const PageElement& element : form.elements) {
        if (!takesPart(element))
            continue;
        const std::optional<LogonField> stored = storedValue(element, list);
        const bool filled = stored && !stored->value.isEmpty() && !gone.contains(element.handle);
        const bool secret = filled && passwords.contains(stored->value);
        if (AsciiUpperCase(element.type) == QLatin1String("PASSWORD") || secret)
            ++match.passwordFields;
        if (filled && element.type != QLatin1String("checkbox"))
            ++match.filled;
        match.password = match.password || secret;
    }
    return match;
}

// The form the entry's values go into: the best match, the first in the page among equals; -1
// when no field of the page has a stored value.
int chooseForm(const QList<PageForm>& forms, const LogonFieldList& list, const QStringList& passwords,
               const QSet<int>& gone)
{
    std::optional<FormMatch> best;
    for (const PageForm& form : forms) {
        const FormMatch match = matchForm(form, list, passwords, gone);
        if (match.filled > 0 && (!best || match.rank() > best->rank()))
            best = match;
    }
    return best ? best->index : -1;
}

// Decided on the forms as read, leaving out the fields known to be gone from the page (by handle).
FillPlan planFill(const QList<PageForm>& forms, const LogonFieldList& list, bool submit,
                  const QSet<int>& gone)
{
    FillPlan plan;
    FillResult& result = plan.result;
    std::optional<PageElement> chosen;
    QList<int> formsWithPassword;
    const QStringList passwords = storedPasswords(forms, list);
    const int chosenForm = chooseForm(forms, list, passwords, gone);
    for (const PageForm& form : forms) {
        if (form.index != chosenForm)
            continue;
        bool formHasMatch = false;
        for (const PageElement& element : form.elements) {
            if (takesPart(element) && !gone.contains(element.handle)) {
                const std::optional<LogonField> stored = storedValue(element, list);
                const bool checkBox = element.type == QLatin1String("checkbox");
                if (stored && stored->value.isEmpty() && checkBox) {
                    // The user left it unticked when the log-on was captured.
                    plan.steps << FieldFill{element, FieldFill::Kind::Untick, QString()};
                } else if (stored && !stored->value.isEmpty()) {
                    const bool secret = AsciiUpperCase(element.type) == QLatin1String("PASSWORD") ||
                                        passwords.contains(stored->value);
                    plan.steps << FieldFill{element,
                                            checkBox ? FieldFill::Kind::ValueAndTick : FieldFill::Kind::Value,
                                            stored->value, secret};
                    result.filledNames << stored->name;
                    if (secret) {
                        result.passwordFilled = true;
                        formsWithPassword << form.index;
                    }
                    if (!result.filled) {
                        result.filled = true;
                        result.firstFilledForm = form.index;
                    }
                }
            }
            if (submit && isSubmitControl(element) && result.filled) {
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
        if (!submit || formHasMatch)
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

// The buttons of the form that the page may enable only once it sees the values.
QList<PageElement> buttonsOf(const QList<PageForm>& forms, int formIndex)
{
    QList<PageElement> buttons;
    for (const PageForm& form : forms) {
        if (form.index != formIndex)
            continue;
        for (const PageElement& element : form.elements) {
            if (isButton(element) || isSubmitControl(element))
                buttons << element;
        }
        buttons << form.roleButtons;
    }
    return buttons;
}

void takeDisabledStates(QList<PageForm>& forms, const QList<PageElement>& watched,
                        const QList<bool>& disabled)
{
    for (qsizetype i = 0; i < watched.size() && i < disabled.size(); ++i) {
        for (PageForm& form : forms) {
            for (QList<PageElement>* group : {&form.elements, &form.inputs, &form.roleButtons}) {
                for (PageElement& element : *group) {
                    if (element.handle == watched[i].handle)
                        element.disabled = disabled[i];
                }
            }
        }
    }
}

} // namespace

FillResult FillnCommit(FillTarget& page, const QString& fieldList, bool submit)
{
    // Read once: every control of the page looks its name up in it.
    const LogonFieldList list = LogonFieldList::Parse(fieldList);
    QList<PageForm> forms = page.Forms();
    // Planned as if every value goes in, as it does unless the page changes under us: the fill
    // and the submission then go to the page in one go.
    QSet<int> gone;
    FillPlan plan = planFill(forms, list, submit, gone);
    QList<PageElement> watched;
    const auto fill = [&] {
        if (plan.submission && plan.submission->submitter)
            page.WaitForPage(kPageWaitMs);
        watched = submit ? buttonsOf(forms, plan.result.firstFilledForm) : QList<PageElement>();
        return page.Fill(plan.steps, plan.submission ? &*plan.submission : nullptr, watched);
    };
    // Nothing is filled, pressed or sent when the window cannot keep the password out of addresses.
    const auto unguarded = [] {
        FillResult result;
        result.unguarded = true;
        return result;
    };
    FillOutcome outcome = fill();
    if (outcome.unguarded)
        return unguarded();
    bool submitted = outcome.submitted;
    // What is filled and how it goes follows from the page as the values left it: the values that
    // went in, and the buttons the page enabled on seeing them. Each round leaves out a field that
    // has gone, so there are no more rounds than forms.
    for (qsizetype round = 0; round < forms.size() && !submitted; ++round) {
        const bool took = everyValueTook(plan.steps, outcome.taken);
        // A submission that did not go although every value took falls back to the press planned.
        if ((took && plan.submission) || (took && !submit))
            break;
        for (qsizetype i = 0; i < plan.steps.size(); ++i) {
            if (plan.steps[i].kind != FieldFill::Kind::Untick &&
                (i >= outcome.taken.size() || !outcome.taken[i]))
                gone.insert(plan.steps[i].element.handle);
        }
        takeDisabledStates(forms, watched, outcome.disabledAfter);
        const int filledForm = plan.result.firstFilledForm;
        plan = planFill(forms, list, submit, gone);
        if (!plan.result.filled)
            break;
        if (plan.result.firstFilledForm == filledForm) {
            if (plan.submission) {
                if (plan.submission->submitter)
                    page.WaitForPage(kPageWaitMs);
                submitted =
                    page.SubmitForm(plan.submission->formIndex,
                                    plan.submission->submitter ? &*plan.submission->submitter : nullptr);
            }
            break;
        }
        // Another form matches now: its values have not gone in yet.
        outcome = fill();
        if (outcome.unguarded)
            return unguarded();
        submitted = outcome.submitted;
    }
    if (!submitted && plan.press) {
        page.WaitForPage(kPageWaitMs);
        submitted = page.Click(*plan.press);
    }
    FillResult result = plan.result;
    result.submitted = submitted;
    return result;
}
