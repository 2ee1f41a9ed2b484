#include "logon/EditorRecapture.h"

#include "logon/BrowserAccess.h"
#include "logon/LogonFieldList.h"
#include "store/Helpers.h"

#include <QStringList>
#include <QUrl>
#include <utility>

namespace {

bool isFillable(const BrowserElement& element)
{
    static const QStringList fillableTypes = {QStringLiteral("TEXT"), QStringLiteral("PASSWORD"),
                                              QStringLiteral("RADIO"), QStringLiteral("CHECKBOX")};
    return AsciiUpperCase(element.tag) == QLatin1String("INPUT") ||
           fillableTypes.contains(AsciiUpperCase(element.type));
}

} // namespace

EditorRecapture::EditorRecapture(QObject* parent) : QObject(parent)
{
    connect(&m_events, &TIEEvents::CommandStateChange, this, [this] { tbComandState(); });
    connect(&m_events, &TIEEvents::TitleChange, this,
            [this](const QString& title) { m_seen.SetTitle(title); });
    connect(&m_events, &TIEEvents::BeforeNavigate2, this,
            [this](const QString& url, const QByteArray& postData, bool& cancel) {
                tbBeforeNavigate(url, postData, cancel);
            });
    connect(&m_events, &TIEEvents::OnQuit, this, [this] { tbQuit(); });
}

EditorRecapture::~EditorRecapture()
{
    closeWindow();
}

void EditorRecapture::closeWindow()
{
    m_events.Disconnect();
    const QPointer<BrowserPage> window = std::exchange(m_browser, nullptr);
    if (window && !window->IsClosed())
        window->Close();
}

bool EditorRecapture::Start(const QString& site, const QString& fieldList)
{
    m_error.clear();
    closeWindow();
    // Nothing seen on an earlier page may end up in this capture.
    PasswordName.clear();
    PasswordValue.clear();
    m_seen.Clear();

    const QPointer<BrowserPage> window = BrowserAccess::Instance().OpenIEBrowser();
    if (!window) {
        m_error = BrowserAccess::Instance().ErrorString();
        return false;
    }
    m_browser = window;
    // The user may have typed the site without a scheme ("www.example.com"). A page that does not
    // load in time is filled as far as it has come; one that fails shows the browser's error page.
    const QString address = QUrl::fromUserInput(site).toString(QUrl::FullyEncoded);
    window->Navigate(address, NavigateTimeoutMs);
    if (!window || window->IsClosed() || m_browser != window) {
        m_error = QStringLiteral("The browser window has closed.");
        return false;
    }
    if (!m_events.ConnectTo(window)) {
        m_error = m_events.ErrorString();
        return false;
    }
    const std::optional<PageFields> fields = window->ReadFields();
    if (!fields) {
        m_error = window ? window->ErrorString() : QStringLiteral("The browser window has closed.");
        m_events.Disconnect();
        return false;
    }
    fill(*fields, fieldList);
    // The page as filled is what a log-on sent at once is captured from.
    m_events.PollNow();
    return true;
}

void EditorRecapture::fill(const PageFields& fields, const QString& fieldList)
{
    const LogonFieldList list = LogonFieldList::Parse(fieldList);
    for (const BrowserForm& form : fields.forms) {
        for (const BrowserElement& element : FormElements(form)) {
            if (!m_browser)
                return;
            if (!isFillable(element))
                continue;
            const QString value = list.Value(element.name).value_or(QString());
            // A field the page refuses is left as it is; the others are filled all the same.
            if (!value.isEmpty())
                m_browser->SetValue(element, value);
        }
    }
}

void EditorRecapture::tbComandState()
{
    m_seen.Refresh(m_browser, InBeforeNavigate, PasswordName, PasswordValue);
}

void EditorRecapture::tbBeforeNavigate(const QString& url, const QByteArray& postData, bool& cancel)
{
    Q_UNUSED(cancel);
    if (InBeforeNavigate)
        return;
    InBeforeNavigate = true;
    try {
        if (!postData.isEmpty())
            CaptureFields(url, postData);
    } catch (...) {
        // The user's navigation goes on whatever the capture met.
    }
    m_events.Disconnect();
    InBeforeNavigate = false;
}

void EditorRecapture::tbQuit()
{
    m_events.Disconnect();
}

void EditorRecapture::CaptureFields(const QString& url, const QByteArray& postData)
{
    if (!m_browser)
        return;
    const QList<LogonField> sent = SubmittedFields(url, postData);
    // What was sent holds the keys typed since the page was last looked at; a page that emptied
    // the field before sending leaves the password as it was typed.
    if (const std::optional<QString> password = SentValue(sent, PasswordName);
        password && !password->isEmpty())
        PasswordValue = *password;
    const std::optional<PageFields> page = m_seen.AsSent(url, sent);
    if (!page)
        return;

    const CapturedForms forms = CaptureFormFields(*page);
    LogonFieldList list = forms.fields;
    if (forms.passwordForm >= 0 && forms.passwordForm < page->forms.size()) {
        for (const BrowserElement& element : FormElements(page->forms.at(forms.passwordForm))) {
            if (IsSubmitInput(element))
                list.AppendSubmit(element.value);
        }
    }
    list.Append(PasswordName, PasswordValue);
    emit captured(list.ToText().trimmed(), forms.anyCapturable ? m_seen.Title() : QString());
}
