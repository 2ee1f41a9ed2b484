// A loaded browser page as the filler sees it.
#pragma once

#include "logon/FillTarget.h"
#include "platform/browser/BrowserTypes.h"

#include <QVector>

class BrowserPage;

class BrowserFillTarget : public FillTarget
{
public:
    explicit BrowserFillTarget(BrowserPage& page) : m_page(page) {}

    QList<PageForm> Forms() override;
    FillOutcome Fill(const QList<FieldFill>& steps, const FormSubmission* submission,
                     const QList<PageElement>& watched = {}) override;
    bool Click(const PageElement& element) override;
    bool SubmitForm(int formIndex, const PageElement* submitter) override;
    void WaitForPage(int timeoutMs) override;

    // The fields that took a value in the last fill.
    QList<BrowserElement> Filled() const { return m_filled; }

    // Waits, as BrowserPage::WaitForFields does, for a control that carries one of the names. The
    // fields it reads first serve the fill when they show one already, as they do on most pages.
    bool WaitForFields(const QStringList& names, int timeoutMs);

private:
    void Refresh();
    void Forget();
    PageElement Add(const BrowserElement& element);
    const BrowserElement* Element(const PageElement& element) const;
    const BrowserForm* Form(int formIndex) const;

    BrowserPage& m_page;
    bool m_read = false;
    PageFields m_fields;
    QVector<BrowserElement> m_elements;
    QList<PageForm> m_forms;
    QList<BrowserElement> m_filled;
};
