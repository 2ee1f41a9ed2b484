/*
 * Checks the fill-and-send logic against a page held in memory that records each act as a line of
 * text. The fake page turns its list of elements into forms when asked, takes a batch of fill
 * steps with an optional submission and the elements to watch, and reports which values went in
 * and which watched elements stay disabled; clicks and submissions are logged as well. Each test
 * builds a page, runs the fill with a stored field list and, when sending, compares the acts in
 * order, so both what is filled and how the form is sent, or why it is not, are pinned down.
 */
#include "logon/FillnCommit.h"

#include "logon/FillTarget.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A page of forms kept in memory; it records every act on it.
class FakePage : public FillTarget
{
public:
    // Appends one element and returns its handle, which is also its index in the element list, so
    // a test can change the element afterwards through that index.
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

    // Forms are built afresh on every call from the current element list, so changes a test makes
    // after adding elements are seen by the fill.
    QList<PageForm> Forms() override
    {
        QList<PageForm> forms;
        for (int f = 0; f < formCount; ++f) {
            PageForm form;
            form.index = f;
            for (const PageElement& e : elements) {
                if (e.formIndex != f)
                    continue;
                // Image inputs count as inputs but not among the form's elements.
                if (e.type != "image")
                    form.elements << e;
                // Only INPUT tags count as inputs; selects, buttons and text areas appear among
                // the elements alone.
                if (e.tagName == "INPUT")
                    form.inputs << e;
            }
            // Elements with a button role live in their own list and are given to the form whose
            // index they carry.
            for (const PageElement& e : roleButtons) {
                if (e.formIndex == f)
                    form.roleButtons << e;
            }
            form.method = method;
            forms << form;
        }
        return forms;
    }
    FillOutcome Fill(const QList<FieldFill>& steps, const FormSubmission* submission,
                     const QList<PageElement>& watched) override
    {
        FillOutcome outcome;
        // Every value marked secret is recorded before any step is applied, including values for
        // fields that have left the page.
        for (const FieldFill& step : steps) {
            if (step.secret)
                secrets << step.value;
        }
        bool everyValueTook = true;
        for (const FieldFill& step : steps) {
            const QString& name = step.element.name;
            // A field named in the gone list has left the page, so no value goes into it.
            const bool takes = !gone.contains(name);
            // An untick is logged even for a field that has gone and does not mark the fill as
            // incomplete.
            if (step.kind == FieldFill::Kind::Untick) {
                acts << QString("uncheck %1").arg(name);
            } else if (takes) {
                acts << QString("set %1=%2").arg(name, step.value);
                if (step.kind == FieldFill::Kind::ValueAndTick)
                    acts << QString("check %1").arg(name);
            } else {
                everyValueTook = false;
            }
            outcome.taken << takes;
        }
        // The page enables its buttons once it has seen a value.
        for (const PageElement& e : watched)
            outcome.disabledAfter << (e.disabled && !(enabledBySeeingValues && !steps.isEmpty()));
        // A disabled watched element stays disabled unless the page enables its buttons and at
        // least one step was given; the submission is made only when every value went in.
        if (submission && everyValueTook)
            outcome.submitted =
                SubmitForm(submission->formIndex, submission->submitter ? &*submission->submitter : nullptr);
        return outcome;
    }
    bool Click(const PageElement& e) override
    {
        // The label of a click falls back from name to id to image source, so nameless elements
        // can still be told apart in the logged acts.
        acts << QString("click %1").arg(e.name.isEmpty() ? (e.id.isEmpty() ? e.src : e.id) : e.name);
        return true;
    }
    bool SubmitForm(int form, const PageElement* submitter) override
    {
        acts << QString("submit %1 by %2").arg(form).arg(submitter ? submitter->name : QString("-"));
        // A failing submission is still logged, so the tests can see that it was tried before a
        // click.
        return submitWorks;
    }
    void WaitForPage(int) override {}

    int formCount = 1;
    bool submitWorks = true;
    QStringList gone; // fields that have left the page: no value goes into them
    bool enabledBySeeingValues = false;
    QStringList secrets; // the values handed over as passwords
    QString method;      // of every form; empty: not known
    QList<PageElement> roleButtons;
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
    // The check box takes its value and is then ticked, and the submission comes within the fill,
    // after all the values.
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
    // After the plain submission fails, only the first submit input is clicked, not each one in
    // turn.
    EXPECT_EQ(stubborn.acts, (QStringList{"set user=ann", "submit 0 by -", "click one"}));
}

TEST(FillnCommit, ImageButtonsAreChosenBySourceAndTabIndex)
{
    FakePage page;
    page.add(0, "INPUT", "text", "user");
    page.add(0, "INPUT", "image", "", {}, "http://x/a.png", 2);
    page.add(0, "INPUT", "image", "", {}, "http://x/a.png", 3);
    // Both images have the stored source, so the tab index alone decides between them; their names
    // are empty, so the log shows no submitter name.
    FillnCommit(page, "user=ann|SUBMIT_FOR_NEXT_LOGON_FROM_QUILLABY=http://x/a.png|IMAGE_TABINDEX=3|", true);
    ASSERT_EQ(page.acts.size(), 2);
    EXPECT_EQ(page.acts.last(), "submit 0 by ");
    // The submitter handed over is the image with tab index 3.
    FakePage other;
    other.add(0, "INPUT", "text", "user");
    other.add(0, "INPUT", "image", "first", {}, "http://x/a.png", 2);
    other.add(0, "INPUT", "image", "second", {}, "http://x/a.png", 3);
    // With no stored caption, the tab index still picks the second image.
    FillnCommit(other, "user=ann|IMAGE_TABINDEX=3|", true);
    EXPECT_EQ(other.acts.last(), "submit 0 by second");
}

TEST(FillnCommit, NothingFilledSendsNothing)
{
    // The site would count an empty attempt toward locking the account.
    FakePage page;
    page.add(0, "INPUT", "text", "other");
    page.add(0, "INPUT", "submit", "go", "Go");
    page.add(0, "INPUT", "submit", "again", "Again");
    // The page has no field named "user", so nothing is filled, and neither submit input is
    // pressed.
    const FillResult result = FillnCommit(page, "user=ann|", true);
    EXPECT_FALSE(result.filled);
    EXPECT_FALSE(result.submitted);
    EXPECT_EQ(result.unsent, FillResult::Unsent::NothingFilled);
    EXPECT_TRUE(page.acts.isEmpty()) << page.acts.join(", ").toStdString();
}

TEST(FillnCommit, OnlyTheFilledFormIsSent)
{
    // A submit control of a later form is never the one clicked for the filled form.
    FakePage page;
    page.formCount = 2;
    page.add(0, "INPUT", "text", "user");
    page.add(1, "INPUT", "text", "q");
    page.add(1, "INPUT", "submit", "search", "Search");
    // Form 0 has no submit control of its own, so it is sent directly rather than by the search
    // button of form 1.
    FillnCommit(page, "user=ann|", true);
    EXPECT_EQ(page.acts, (QStringList{"set user=ann", "submit 0 by -"}));
}

TEST(FillnCommit, AFormWithAFilledPasswordIsNeverSubmittedByGet)
{
    struct Case
    {
        const char* what;
        QString method;
        // tag, type, name, caption; a tag "ROLE" is an element with role=button
        QList<QStringList> controls;
        QString list;
        QStringList acts;
        FillResult::Unsent unsent;
    };
    const QString filled = "user=ann|pw=s3cret|";
    const QStringList sets{"set user=ann", "set pw=s3cret"};
    const QList<Case> cases{
        {"script form: its only button is clicked",
         "get",
         {{"BUTTON", "button", "login", "Log in"}},
         filled,
         sets + QStringList{"click login"},
         FillResult::Unsent::No},
        {"script form: the button with the stored caption",
         "get",
         {{"BUTTON", "button", "show", "Show"}, {"BUTTON", "button", "login", "Log in"}},
         filled + "SUBMIT_FOR_NEXT_LOGON_FROM_QUILLABY=log in|",
         sets + QStringList{"click login"},
         FillResult::Unsent::No},
        {"script form: an element with role=button",
         "get",
         {{"ROLE", "", "div-login", "Continue"}},
         filled,
         sets + QStringList{"click div-login"},
         FillResult::Unsent::No},
        {"script form: two buttons, none known",
         "get",
         {{"BUTTON", "button", "show", "Show"}, {"BUTTON", "button", "login", "Log in"}},
         filled,
         sets,
         FillResult::Unsent::NoLogonButton},
        {"script form: no button at all", "get", {}, filled, sets, FillResult::Unsent::NoLogonButton},
        {"script form: only a disabled button",
         "get",
         {{"BUTTON", "button", "login", "Log in", "disabled"}},
         filled,
         sets,
         FillResult::Unsent::NoLogonButton},
        {"get form with a submit control: clicked, not submitted by us",
         "get",
         {{"INPUT", "submit", "go", "Go"}},
         filled,
         sets + QStringList{"click go"},
         FillResult::Unsent::No},
        {"get form whose only control is an image button another than stored: clicked",
         "get",
         {{"INPUT", "image", "pic", ""}},
         filled + "SUBMIT_FOR_NEXT_LOGON_FROM_QUILLABY=http://x/other.png|",
         sets + QStringList{"click pic"},
         FillResult::Unsent::No},
        {"post form without a submit control: submitted as before",
         "post",
         {},
         filled,
         sets + QStringList{"submit 0 by -"},
         FillResult::Unsent::No},
        {"get form without a password: submitted as before",
         "get",
         {},
         "user=ann|",
         QStringList{"set user=ann", "submit 0 by -"},
         FillResult::Unsent::No},
    };
    // Every case starts from the same user and password fields, so only the method and the
    // controls after them differ.
    for (const Case& c : cases) {
        FakePage page;
        page.method = c.method;
        page.add(0, "INPUT", "text", "user");
        page.add(0, "INPUT", "password", "pw");
        for (const QStringList& control : c.controls) {
            if (control[0] == "ROLE") {
                PageElement e;
                // Role buttons are kept apart from the element list, so the handle only has to
                // differ from the handles of the added elements.
                e.handle = 100;
                e.formIndex = 0;
                e.tagName = "DIV";
                e.name = control[2];
                e.caption = control[3];
                page.roleButtons << e;
                continue;
            }
            // Only inputs carry their caption as a value; buttons carry it as their caption
            // instead.
            const int h =
                page.add(0, control[0], control[1], control[2], control[0] == "INPUT" ? control[3] : "");
            page.elements[h].caption = control[0] == "BUTTON" ? control[3] : "";
            // A fifth entry in a control's list marks the control as disabled.
            page.elements[h].disabled = control.size() > 4;
        }
        const FillResult result = FillnCommit(page, c.list, true);
        EXPECT_EQ(page.acts, c.acts) << c.what << ": " << page.acts.join(", ").toStdString();
        EXPECT_EQ(result.unsent, c.unsent) << c.what;
        // Sending and being unsent are exact opposites in every case.
        EXPECT_EQ(result.submitted, c.unsent == FillResult::Unsent::No) << c.what;
    }
}

TEST(FillnCommit, FieldsWithoutANameAreFoundByTheirId)
{
    FakePage page;
    const int user = page.add(0, "INPUT", "text", "");
    page.elements[user].id = "login-user";
    const int named = page.add(0, "INPUT", "text", "mail");
    page.elements[named].id = "login-user";
    // The nameless field is found by its id; the named field with the same id is filled by its
    // name.
    FillnCommit(page, "login-user=ann|mail=a@x|", false);
    // The name comes first; the id only stands in for it when the list does not hold the name.
    EXPECT_EQ(page.acts, (QStringList{"set =ann", "set mail=a@x"}));
    // Without "mail" in the list, the named field is also reached through its id, so both elements
    // are filled under the same list name.
    EXPECT_EQ(FillnCommit(page, "login-user=ann|", false).filledNames,
              (QStringList{"login-user", "login-user"}));
}

TEST(FillnCommit, ACheckBoxLeftUntickedIsUnticked)
{
    FakePage page;
    page.add(0, "INPUT", "text", "user");
    page.add(0, "INPUT", "checkbox", "remember", "on");
    page.add(0, "INPUT", "checkbox", "keep", "on");
    // An empty value unticks the box instead of setting it, and an unticked box is not counted
    // among the filled names.
    const FillResult result = FillnCommit(page, "user=ann|remember=|keep=on|", false);
    EXPECT_EQ(page.acts, (QStringList{"set user=ann", "uncheck remember", "set keep=on", "check keep"}));
    EXPECT_EQ(result.filledNames, (QStringList{"user", "keep"}));
}

TEST(FillnCommit, AValueThatDoesNotGoInCountsForNothing)
{
    // A field can leave the page between the read and the fill (a page that renders its form
    // again): what is sent, and whether anything is, follows from the values that went in.
    struct Case
    {
        const char* what;
        QStringList gone;
        QStringList acts;
        int firstFilledForm;
        FillResult::Unsent unsent;
    };
    const QList<Case> cases{
        {"all went in: only the first of two equal forms is filled, and goes with the fill",
         {},
         {"set user=ann", "submit 0 by -"},
         0,
         FillResult::Unsent::No},
        {"the first form's field went: the second form is the one sent",
         {"user"},
         {"set mail=a@x", "submit 1 by -"},
         1,
         FillResult::Unsent::No},
        {"every field went: nothing is sent", {"user", "mail"}, {}, -1, FillResult::Unsent::NothingFilled},
    };
    for (const Case& c : cases) {
        FakePage page;
        page.formCount = 2;
        // The gone fields decide which form actually takes a value, and so which form is sent.
        page.gone = c.gone;
        page.add(0, "INPUT", "text", "user");
        page.add(0, "INPUT", "submit", "first", "First");
        page.add(1, "INPUT", "text", "mail");
        const FillResult result =
            FillnCommit(page, "user=ann|mail=a@x|SUBMIT_FOR_NEXT_LOGON_FROM_QUILLABY=Nothing|", true);
        EXPECT_EQ(page.acts, c.acts) << c.what << ": " << page.acts.join(", ").toStdString();
        EXPECT_EQ(result.firstFilledForm, c.firstFilledForm) << c.what;
        EXPECT_EQ(result.unsent, c.unsent) << c.what;
        EXPECT_EQ(result.submitted, c.unsent == FillResult::Unsent::No) << c.what;
    }
}

TEST(FillnCommit, TheFormThatBestMatchesTheEntryIsTheOnlyOneFilledAndSent)
{
    struct Control
    {
        int form;
        const char* type;
        const char* name;
    };
    struct Case
    {
        const char* what;
        int forms;
        QList<Control> controls;
        QString list;
        QStringList acts;
        QStringList secrets;
    };
    const QString signIn = "email=ann@x.org|password=s3cret|";
    const QList<Case> cases{
        {"a sign-up form above the sign-in form",
         2,
         {{0, "text", "name"},
          {0, "text", "email"},
          {0, "password", "password"},
          {0, "password", "password2"},
          {1, "text", "email"},
          {1, "password", "password"}},
         "name=Ann|" + signIn,
         {"set email=ann@x.org", "set password=s3cret", "submit 1 by -"},
         {"s3cret"}},
        {"a newsletter box in the header",
         2,
         {{0, "email", "email"}, {1, "email", "email"}, {1, "password", "password"}},
         signIn,
         {"set email=ann@x.org", "set password=s3cret", "submit 1 by -"},
         {"s3cret"}},
        {"the password field is a text box until it has focus, as the capture saw it",
         2,
         {{0, "email", "email"}, {1, "email", "email"}, {1, "text", "password"}},
         signIn + "password=s3cret|",
         {"set email=ann@x.org", "set password=s3cret", "submit 1 by -"},
         {"s3cret"}},
        {"a sign-up form alone is the form there is",
         1,
         {{0, "text", "email"}, {0, "password", "password"}, {0, "password", "password2"}},
         signIn,
         {"set email=ann@x.org", "set password=s3cret", "submit 0 by -"},
         {"s3cret"}},
        {"the first step of two: a search box and the user name",
         2,
         {{0, "text", "q"}, {1, "text", "email"}, {1, "text", "other"}},
         "q=x|email=ann@x.org|other=y|password=s3cret|",
         {"set email=ann@x.org", "set other=y", "submit 1 by -"},
         {}},
    };
    for (const Case& c : cases) {
        FakePage page;
        page.formCount = c.forms;
        // Every form posts, so the form is sent directly and only the choice of form is under
        // test.
        page.method = "post";
        for (const Control& control : c.controls)
            page.add(control.form, "INPUT", control.type, control.name);
        FillnCommit(page, c.list, true);
        EXPECT_EQ(page.acts, c.acts) << c.what << ": " << page.acts.join(", ").toStdString();
        // The password is handed over as a secret only when it goes into the chosen form; in the
        // two-step case no such field exists and nothing is handed over.
        EXPECT_EQ(page.secrets, c.secrets) << c.what;
    }
}

TEST(FillnCommit, WithoutSubmitOnlyTheMatchingFormIsFilled)
{
    FakePage page;
    page.formCount = 2;
    page.add(0, "INPUT", "email", "email");
    page.add(1, "INPUT", "email", "email");
    page.add(1, "INPUT", "password", "password");
    const FillResult result = FillnCommit(page, "email=ann@x.org|password=s3cret|", false);
    // Form 1 holds both the email and the password fields and is chosen over form 0, which holds
    // the email alone.
    EXPECT_EQ(result.firstFilledForm, 1);
    EXPECT_EQ(page.acts, (QStringList{"set email=ann@x.org", "set password=s3cret"}));
}

TEST(FillnCommit, AButtonThePageEnablesOnSeeingTheValuesSendsTheForm)
{
    for (const bool enables : {true, false}) {
        FakePage page;
        page.method = "get"; // a script form: a plain submission would put the password in the address
        page.enabledBySeeingValues = enables;
        page.add(0, "INPUT", "text", "user");
        page.add(0, "INPUT", "password", "pw");
        // The button is disabled when the form is read, so it can only be used if the page enables
        // it once the values go in.
        const int login = page.add(0, "BUTTON", "button", "login");
        page.elements[login].caption = "Log in";
        page.elements[login].disabled = true;
        const FillResult result = FillnCommit(page, "user=ann|pw=s3cret|", true);
        QStringList acts{"set user=ann", "set pw=s3cret"};
        if (enables)
            acts << "click login";
        EXPECT_EQ(page.acts, acts) << page.acts.join(", ").toStdString();
        EXPECT_EQ(result.submitted, enables);
        // When the button stays disabled, the form is not sent by other means, because it uses
        // GET.
        EXPECT_EQ(result.unsent, enables ? FillResult::Unsent::No : FillResult::Unsent::NoLogonButton);
    }
}

TEST(FillnCommit, APasswordInATextFieldOfAGetFormIsNotSubmittedByUs)
{
    // The capture recorded the field as a password; the page shows it as text.
    FakePage page;
    page.method = "get";
    page.add(0, "INPUT", "text", "user");
    page.add(0, "INPUT", "text", "pw");
    page.add(0, "INPUT", "submit", "go", "Go");
    // The trailing "pw" item marks the password, so the value is handed over as a secret although
    // the field is a text box, and the GET form is sent by clicking its control.
    const FillResult result = FillnCommit(page, "user=ann|pw=s3cret|go=Go|pw=s3cret|", true);
    EXPECT_TRUE(result.passwordFilled);
    EXPECT_EQ(page.secrets, QStringList{"s3cret"});
    EXPECT_EQ(page.acts, (QStringList{"set user=ann", "set pw=s3cret", "set go=Go", "click go"}));
}
