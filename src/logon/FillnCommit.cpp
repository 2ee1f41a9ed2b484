#include "logon/FillnCommit.h"

#include "logon/FillTarget.h"
#include "logon/LogonFieldList.h"
#include "store/Helpers.h"

#include <QCoreApplication>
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

} // namespace

FillResult FillnCommit(FillTarget& page, const QString& fieldList, bool submit)
{
    // Read once: every control of the page looks its name up in it.
    const LogonFieldList list = LogonFieldList::Parse(fieldList);
    FillResult result;
    std::optional<PageElement> chosen;
    const QList<PageForm> forms = page.Forms();
    for (const PageForm& form : forms) {
        QCoreApplication::processEvents();
        bool formHasMatch = false;
        for (const PageElement& element : form.elements) {
            if (takesPart(element)) {
                const QString value = lookUp(element.name, list);
                if (!value.isEmpty() && page.SetValue(element, value)) {
                    if (element.type == QLatin1String("checkbox"))
                        page.SetChecked(element, true);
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
    if (!submit)
        return result;

    // Sent once, the way a user would send it: by the chosen control, or as the filled form's own
    // submission, so that the page's submit handlers run.
    if (chosen) {
        page.WaitForPage(kPageWaitMs);
        result.submitted = chosen->formIndex >= 0 ? page.SubmitForm(chosen->formIndex, &*chosen) : false;
        if (!result.submitted)
            result.submitted = page.Click(*chosen);
        return result;
    }
    if (result.firstFilledForm >= 0) {
        result.submitted = page.SubmitForm(result.firstFilledForm, nullptr);
        if (result.submitted)
            return result;
    }
    // Nothing filled or the form would not go: the first submit input of the page, once.
    for (const PageElement& input : page.AllInputs()) {
        if (AsciiUpperCase(input.type) != QLatin1String("SUBMIT"))
            continue;
        page.WaitForPage(kPageWaitMs);
        result.submitted = page.Click(input);
        break;
    }
    return result;
}
