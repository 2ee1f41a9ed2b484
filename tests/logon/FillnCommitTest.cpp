#include "logon/FillnCommit.h"

#include "logon/FillTarget.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A page of forms kept in memory; it records every act on it.
class FakePage : public FillTarget
{
public:
    int add(int form, const QString& tag, const QString& type, const QString& name, const QString& value = {},
            const QString& src = {}, int tabIndex = 0)
    {
        PageElement e;
        e.handle = static_cast<int>(elements.size());
        e.formIndex = form;
        e.tagName = tag;
        e.type = type;
        e.name = name;
        e.value = value;
        e.src = src;
        e.tabIndex = tabIndex;
        elements << e;
        return e.handle;
    }

    QList<PageForm> Forms() override
    {
        QList<PageForm> forms;
        for (int f = 0; f < formCount; ++f) {
            PageForm form;
            form.index = f;
            for (const PageElement& e : elements) {
                if (e.formIndex != f)
                    continue;
                if (e.type != "image")
                    form.elements << e;
                if (e.tagName == "INPUT")
                    form.inputs << e;
            }
            forms << form;
        }
        return forms;
    }
    QList<PageElement> AllInputs() override
    {
        QList<PageElement> inputs;
        for (const PageElement& e : elements)
            if (e.tagName == "INPUT")
                inputs << e;
        return inputs;
    }
    bool SetValue(const PageElement& e, const QString& value) override
    {
        acts << QString("set %1=%2").arg(e.name, value);
        return true;
    }
    bool SetChecked(const PageElement& e, bool) override
    {
        acts << QString("check %1").arg(e.name);
        return true;
    }
    bool Click(const PageElement& e) override
    {
        acts << QString("click %1").arg(e.name.isEmpty() ? e.src : e.name);
        return true;
    }
    bool SubmitForm(int form, const PageElement* submitter) override
    {
        acts << QString("submit %1 by %2").arg(form).arg(submitter ? submitter->name : QString("-"));
        return submitWorks;
    }
    void WaitForPage(int) override {}

    int formCount = 1;
    bool submitWorks = true;
    QList<PageElement> elements;
    QStringList acts;
};

} // namespace

TEST(FillnCommit, FillsNamedFieldsAndSendsByTheStoredCaption)
{
    FakePage page;
    page.add(0, "INPUT", "submit", "early", "Go");
    page.add(0, "INPUT", "text", "user");
    page.add(0, "INPUT", "password", "pw");
    page.add(0, "INPUT", "checkbox", "remember");
    page.add(0, "SELECT", "select-one", "user");
    page.add(0, "INPUT", "submit", "cancel", "Cancel");
    page.add(0, "BUTTON", "submit", "login", "Log In");
    const FillResult result =
        FillnCommit(page, "user=ann|pw=s3cret|remember=on|SUBMIT_FOR_NEXT_LOGON_FROM_QUILLABY=log in|", true);
    EXPECT_TRUE(result.filled);
    EXPECT_EQ(result.firstFilledForm, 0);
    EXPECT_EQ(page.acts, (QStringList{"set user=ann", "set pw=s3cret", "set remember=on", "check remember",
                                      "submit 0 by login"}));
}

TEST(FillnCommit, WithoutSubmitOnlyFills)
{
    FakePage page;
    page.add(0, "INPUT", "text", "user");
    page.add(0, "INPUT", "submit", "go", "Go");
    FillnCommit(page, "user=ann|", false);
    EXPECT_EQ(page.acts, QStringList{"set user=ann"});
}

TEST(FillnCommit, WithoutAChosenControlTheFilledFormIsSentOnce)
{
    FakePage page;
    page.formCount = 2;
    page.add(0, "INPUT", "text", "q");
    page.add(0, "INPUT", "submit", "search", "Search");
    page.add(1, "INPUT", "text", "user");
    page.add(1, "INPUT", "submit", "a", "Sign in");
    page.add(1, "INPUT", "submit", "b", "Register");
    const FillResult result =
        FillnCommit(page, "user=ann|SUBMIT_FOR_NEXT_LOGON_FROM_QUILLABY=Nothing|", true);
    EXPECT_EQ(result.firstFilledForm, 1);
    EXPECT_EQ(page.acts, (QStringList{"set user=ann", "submit 1 by -"}));

    // When the form will not go, only the first submit input of the page is clicked.
    FakePage stubborn;
    stubborn.submitWorks = false;
    stubborn.add(0, "INPUT", "text", "user");
    stubborn.add(0, "INPUT", "submit", "one", "One");
    stubborn.add(0, "INPUT", "submit", "two", "Two");
    FillnCommit(stubborn, "user=ann|SUBMIT_FOR_NEXT_LOGON_FROM_QUILLABY=x|", true);
    EXPECT_EQ(stubborn.acts, (QStringList{"set user=ann", "submit 0 by -", "click one"}));
}

TEST(FillnCommit, ImageButtonsAreChosenBySourceAndTabIndex)
{
    FakePage page;
    page.add(0, "INPUT", "text", "user");
    page.add(0, "INPUT", "image", "", {}, "http://x/a.png", 2);
    page.add(0, "INPUT", "image", "", {}, "http://x/a.png", 3);
    FillnCommit(page, "user=ann|SUBMIT_FOR_NEXT_LOGON_FROM_QUILLABY=http://x/a.png|IMAGE_TABINDEX=3|", true);
    ASSERT_EQ(page.acts.size(), 2);
    EXPECT_EQ(page.acts.last(), "submit 0 by ");
    // The submitter handed over is the image with tab index 3.
    FakePage other;
    other.add(0, "INPUT", "text", "user");
    other.add(0, "INPUT", "image", "first", {}, "http://x/a.png", 2);
    other.add(0, "INPUT", "image", "second", {}, "http://x/a.png", 3);
    FillnCommit(other, "user=ann|IMAGE_TABINDEX=3|", true);
    EXPECT_EQ(other.acts.last(), "submit 0 by second");
}

TEST(FillnCommit, NothingFilledSendsNothingButTheFirstSubmitInput)
{
    FakePage page;
    page.add(0, "INPUT", "text", "other");
    page.add(0, "INPUT", "submit", "go", "Go");
    page.add(0, "INPUT", "submit", "again", "Again");
    const FillResult result = FillnCommit(page, "user=ann|", true);
    EXPECT_FALSE(result.filled);
    EXPECT_EQ(page.acts, QStringList{"click go"});
}
