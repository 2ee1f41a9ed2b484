/*
 * Adapts one browser page to the form-filling interface. Refresh reads the page's fields once and
 * copies each control into m_elements. It hands out PageElement views whose handle is that
 * control's index, grouped into one PageForm per page form plus a group for controls outside any
 * form. Element and Form map handles and form indexes back to the stored browser data, which Fill,
 * Click and SubmitForm pass on to the page. Forget drops the cache, so the next Refresh reads
 * again, and WaitForFields calls it after each wait; handles taken before that belong to the
 * earlier read.
 */
#include "logon/BrowserFillTarget.h"

#include "logon/PageCapture.h"
#include "platform/browser/BrowserPage.h"

PageElement BrowserFillTarget::Add(const BrowserElement& element)
{
    PageElement page;
    // Handles count up from 0 in the order Refresh adds controls, each form's buttons before its
    // other elements, so the first form's first button gets 0.
    page.handle = static_cast<int>(m_elements.size());
    page.formIndex = element.formIndex;
    page.tagName = element.tag;
    page.type = element.type;
    page.name = element.name;
    page.id = element.id;
    page.disabled = element.disabled;
    page.caption = element.caption;
    // Compared with the submit item that the capture wrote for the control.
    page.value = SubmitValue(element);
    page.src = element.src;
    page.tabIndex = element.tabIndex;
    m_elements.push_back(element);
    return page;
}

void BrowserFillTarget::Refresh()
{
    if (m_read)
        return;
    // Set before reading, so a failed read is not retried: the forms stay empty until Forget.
    m_read = true;
    const std::optional<PageFields> fields = m_page.ReadFields();
    if (!fields)
        return;
    m_fields = *fields;
    for (const BrowserForm& form : m_fields.forms) {
        PageForm pageForm;
        pageForm.index = form.index;
        pageForm.method = form.method;
        for (const BrowserElement& button : form.buttons)
            pageForm.roleButtons << Add(button);
        for (const BrowserElement& element : form.elements) {
            const PageElement added = Add(element);
            // Controls for which IsImageInput holds stay out of elements, but still join inputs
            // when their tag is INPUT; buttons go only to roleButtons.
            if (!IsImageInput(element))
                pageForm.elements << added;
            if (element.tag == QLatin1String("INPUT"))
                pageForm.inputs << added;
        }
        m_forms << pageForm;
    }
    // Pages that send by script often keep their fields in no form at all: those controls make
    // one group of their own, which can only be sent by its button.
    PageForm formless;
    // The group's index is the count of page forms, e.g. 3 on a page with three forms, and each of
    // its controls is relabelled with it.
    formless.index = int(m_fields.forms.size());
    formless.formless = true;
    for (const BrowserElement& element : m_fields.outsideForms) {
        PageElement added = Add(element);
        added.formIndex = formless.index;
        if (!IsImageInput(element))
            formless.elements << added;
        if (element.tag == QLatin1String("INPUT"))
            formless.inputs << added;
    }
    // The group is listed only when it holds at least one control.
    if (!formless.elements.isEmpty() || !formless.inputs.isEmpty())
        m_forms << formless;
}

void BrowserFillTarget::Forget()
{
    m_read = false;
    m_fields = {};
    m_elements.clear();
    m_forms.clear();
}

bool BrowserFillTarget::WaitForFields(const QStringList& names, int timeoutMs)
{
    if (names.isEmpty())
        return true;
    Refresh();
    // Names already present in the cached read return at once, without waiting on the page.
    if (BrowserPage::ShowsNamedField(m_fields, names))
        return true;
    const bool appeared = m_page.WaitForFields(names, timeoutMs);
    // The page has changed since the fields were read.
    Forget();
    return appeared;
}

QList<PageForm> BrowserFillTarget::Forms()
{
    Refresh();
    return m_forms;
}

const BrowserElement* BrowserFillTarget::Element(const PageElement& element) const
{
    // A handle outside the stored controls gives nullptr, which Fill, Click and SubmitForm treat
    // as no control.
    return element.handle >= 0 && element.handle < m_elements.size() ? &m_elements[element.handle] : nullptr;
}

// The formless group has no form of the page: nothing submits it.
const BrowserForm* BrowserFillTarget::Form(int formIndex) const
{
    for (const BrowserForm& form : m_fields.forms) {
        if (form.index == formIndex)
            return &form;
    }
    return nullptr;
}

FillOutcome BrowserFillTarget::Fill(const QList<FieldFill>& steps, const FormSubmission* submission,
                                    const QList<PageElement>& watched)
{
    QList<BrowserFieldFill> browserSteps;
    for (const FieldFill& step : steps) {
        BrowserFieldFill browserStep;
        // A step whose handle is unknown keeps a default element. Secret covers explicit secrets
        // and every password field, but never an Untick step.
        if (const BrowserElement* e = Element(step.element)) {
            browserStep.element = *e;
            browserStep.secret =
                step.kind != FieldFill::Kind::Untick && (step.secret || e->type == QLatin1String("password"));
        }
        browserStep.kind = step.kind;
        browserStep.value = step.value;
        browserSteps << browserStep;
    }
    m_filled.clear();
    // Before any value is in the page, whose scripts may send it at once; without the guard no
    // value goes in at all. What the page's own addresses held before is no secret leaving.
    AddressGuardScope scope;
    scope.characterSets = m_fields.characterSets;
    scope.pageAddresses << m_page.Location();
    for (const BrowserForm& form : m_fields.forms)
        scope.pageAddresses << form.action;
    for (const BrowserFieldFill& step : browserSteps) {
        const BrowserForm* stepForm = Form(step.element.formIndex);
        scope.formAction = stepForm ? stepForm->action : QString();
        // If the page will not guard any one secret value, nothing is filled: every step is
        // reported as not taken, every watched control as disabled, and unguarded is set.
        if (step.secret && !m_page.RefuseAddressesCarrying(step.value, scope)) {
            FillOutcome unguarded;
            unguarded.taken = QList<bool>(steps.size(), false);
            unguarded.disabledAfter = QList<bool>(watched.size(), true);
            unguarded.unguarded = true;
            return unguarded;
        }
    }
    const BrowserForm* form = submission ? Form(submission->formIndex) : nullptr;
    const BrowserElement* submitter =
        submission && submission->submitter ? Element(*submission->submitter) : nullptr;
    QList<BrowserElement> browserWatched;
    for (const PageElement& element : watched) {
        const BrowserElement* e = Element(element);
        // Unknown watched controls are passed as empty elements, so the list stays aligned by
        // position with watched.
        browserWatched << (e ? *e : BrowserElement());
    }
    const FillOutcome outcome = m_page.FillFields(browserSteps, form, submitter, browserWatched);
    // m_filled is rebuilt on each call from the steps the page reports as taken, leaving out
    // unticks; bounding by both sizes guards against a shorter taken list.
    for (qsizetype i = 0; i < browserSteps.size() && i < outcome.taken.size(); ++i) {
        if (outcome.taken[i] && browserSteps[i].kind != FieldFill::Kind::Untick)
            m_filled << browserSteps[i].element;
    }
    return outcome;
}

bool BrowserFillTarget::Click(const PageElement& element)
{
    const BrowserElement* e = Element(element);
    return e && m_page.Click(*e);
}

bool BrowserFillTarget::SubmitForm(int formIndex, const PageElement* submitter)
{
    // Refreshing first lets form indexes resolve even when nothing has been read yet; an index
    // that no page form has returns false.
    Refresh();
    const BrowserForm* form = Form(formIndex);
    return form && m_page.Submit(*form, submitter ? Element(*submitter) : nullptr);
}

void BrowserFillTarget::WaitForPage(int timeoutMs)
{
    m_page.WaitForComplete(timeoutMs);
}
