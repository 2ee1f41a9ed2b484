/*
 * Turns a browser page's fields into a log-on field list, and turns what a navigation sends (its
 * address query and its body as form-encoded, multipart, plain-text or JSON data) into name/value
 * pairs. CaptureFormFields walks each group from FormsAndFormless through FormElements and keys
 * values by FieldKey. SubmittedFields picks one body parser from the body's opening bytes.
 * SeenPage keeps the page read by its last successful Refresh, and AsSent later returns a copy of
 * it with the sent values put into the typed controls, so Refresh must have run before AsSent
 * yields anything.
 */
#include "logon/PageCapture.h"

#include "platform/Windows1252.h"
#include "platform/browser/BrowserPage.h"
#include "store/Helpers.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>

namespace {

bool isPasswordInput(const BrowserElement& element)
{
    return AsciiUpperCase(element.tag) == QLatin1String("INPUT") &&
           AsciiUpperCase(element.type) == QLatin1String("PASSWORD");
}

// True for every INPUT element whatever its type, and for an element of any other tag whose type
// is TEXT, RADIO or CHECKBOX.
bool isCapturable(const BrowserElement& element)
{
    const QString type = AsciiUpperCase(element.type);
    return AsciiUpperCase(element.tag) == QLatin1String("INPUT") || type == QLatin1String("TEXT") ||
           type == QLatin1String("RADIO") || type == QLatin1String("CHECKBOX");
}

// The decoder is stateless and is checked for errors after the whole buffer, so one invalid UTF-8
// sequence anywhere sends all the bytes through Windows1252ToText instead.
QString decodedText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? Windows1252ToText(bytes) : text;
}

// The plus signs are turned into spaces before the percent escapes are decoded, so a plus sent as
// %2B survives: "a+b%2Bc" becomes "a b+c".
QByteArray formDecoded(QByteArray text)
{
    text.replace('+', ' ');
    return QByteArray::fromPercentEncoding(text);
}

// Splits only at the first '=': "a=b=c" gives name "a" and value "b=c", and a pair with no '='
// gives the whole text as the name with an empty value.
void addPair(QList<LogonField>& fields, const QByteArray& pair, bool formEncoded)
{
    const qsizetype equals = pair.indexOf('=');
    const QByteArray name = equals < 0 ? pair : pair.left(equals);
    const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
    fields.append({decodedText(formEncoded ? formDecoded(name) : name),
                   decodedText(formEncoded ? formDecoded(value) : value)});
}

// Empty pairs, as from "a=1&&b=2" or a trailing '&', add nothing.
void addFormEncoded(QList<LogonField>& fields, const QByteArray& text)
{
    for (const QByteArray& pair : text.split('&')) {
        if (!pair.isEmpty())
            addPair(fields, pair, true);
    }
}

// One pair per line, with lines ended by CRLF or a bare LF; the trailing CR is dropped before the
// split.
void addPlainText(QList<LogonField>& fields, const QByteArray& body)
{
    for (const QByteArray& line : body.split('\n')) {
        const QByteArray pair = line.endsWith('\r') ? line.chopped(1) : line;
        if (!pair.isEmpty())
            addPair(fields, pair, false);
    }
}

// The body's first line is the boundary line, and each later part is found by searching for CRLF
// followed by that line. A body without a CRLF, a part without a blank line after its headers, or
// a part without a following delimiter ends the parse, keeping the fields already read.
void addMultipart(QList<LogonField>& fields, const QByteArray& body)
{
    const qsizetype firstLineEnd = body.indexOf("\r\n");
    if (firstLineEnd < 0)
        return;
    const QByteArray delimiter = "\r\n" + body.left(firstLineEnd);
    static const QRegularExpression nameAttribute(QStringLiteral(R"re((?:^|;)\s*name="([^"]*)")re"),
                                                  QRegularExpression::CaseInsensitiveOption);
    qsizetype part = firstLineEnd + 2;
    while (part < body.size()) {
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", part);
        if (headersEnd < 0)
            return;
        const qsizetype contentEnd = body.indexOf(delimiter, headersEnd + 4);
        if (contentEnd < 0)
            return;
        // Headers are split at LF only; trimmed() then removes the CR left at each line's end.
        for (const QByteArray& header : body.mid(part, headersEnd - part).split('\n')) {
            const QString line = decodedText(header).trimmed();
            if (!line.startsWith(QLatin1String("Content-Disposition:"), Qt::CaseInsensitive))
                continue;
            // The name must follow the start of the value or a ';', so in "form-data; name="user";
            // filename="a.txt"" only "user" is taken, not the filename.
            const QRegularExpressionMatch match =
                nameAttribute.match(line.mid(line.indexOf(QLatin1Char(':')) + 1));
            if (!match.hasMatch())
                continue;
            // Browsers write a quote and line breaks inside a part's name in percent form.
            QString name = match.captured(1);
            name.replace(QLatin1String("%22"), QLatin1String("\""))
                .replace(QLatin1String("%0D"), QLatin1String("\r"))
                .replace(QLatin1String("%0A"), QLatin1String("\n"));
            fields.append({name, decodedText(body.mid(headersEnd + 4, contentEnd - headersEnd - 4))});
        }
        // After a delimiter, "--" closes the body; otherwise the CRLF ending the delimiter line is
        // skipped to reach the next part's headers.
        part = contentEnd + delimiter.size();
        if (body.mid(part, 2) == "--")
            return;
        part += 2;
    }
}

// A script's JSON body: every text or number value, named by its own key, at any depth.
void addJsonValue(QList<LogonField>& fields, const QString& key, const QJsonValue& value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            addJsonValue(fields, it.key(), it.value());
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            addJsonValue(fields, key, item);
    } else if (value.isString()) {
        fields.append({key, value.toString()});
    } else if (value.isDouble()) {
        // Seventeen significant digits are enough to round-trip any double, and whole numbers
        // print plainly: 42 gives "42". True, false and null add nothing.
        fields.append({key, QString::number(value.toDouble(), 'g', 17)});
    }
}

void addJson(QList<LogonField>& fields, const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Only a top-level object is read; a top-level array or text that fails to parse adds no
    // field.
    if (error.error == QJsonParseError::NoError && document.isObject())
        addJsonValue(fields, QString(), document.object());
}

} // namespace

// A control whose value the user types (not a choice, a button or a file).
bool IsTypedInput(const BrowserElement& element)
{
    // Any other type counts as typed, including TEXT, PASSWORD and an empty type.
    static const QStringList fixedValues = {QStringLiteral("RADIO"),  QStringLiteral("CHECKBOX"),
                                            QStringLiteral("SUBMIT"), QStringLiteral("IMAGE"),
                                            QStringLiteral("BUTTON"), QStringLiteral("RESET"),
                                            QStringLiteral("FILE"),   QStringLiteral("HIDDEN")};
    return AsciiUpperCase(element.tag) == QLatin1String("INPUT") &&
           !fixedValues.contains(AsciiUpperCase(element.type));
}

namespace {

QString withoutQuery(const QString& url)
{
    // Drops the query and the fragment, so an action of "/login?x=1" and an address of
    // "/login?y=2" compare equal.
    return QUrl(url).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

} // namespace

QString FieldKey(const BrowserElement& element)
{
    // With neither a name nor an id the key is empty, and the capture skips such a control.
    return element.name.isEmpty() ? element.id : element.name;
}

bool IsImageInput(const BrowserElement& element)
{
    return AsciiUpperCase(element.tag) == QLatin1String("INPUT") &&
           AsciiUpperCase(element.type) == QLatin1String("IMAGE");
}

bool IsSubmitInput(const BrowserElement& element)
{
    return AsciiUpperCase(element.tag) == QLatin1String("INPUT") &&
           AsciiUpperCase(element.type) == QLatin1String("SUBMIT");
}

QString SubmitValue(const BrowserElement& element)
{
    return AsciiUpperCase(element.tag) == QLatin1String("BUTTON") && element.value.isEmpty() ? element.caption
                                                                                             : element.value;
}

QList<BrowserElement> FormElements(const BrowserForm& form)
{
    QList<BrowserElement> elements;
    for (const BrowserElement& element : form.elements) {
        if (!IsImageInput(element))
            elements.append(element);
    }
    return elements;
}

QList<BrowserForm> FormsAndFormless(const PageFields& fields)
{
    // The formless group is appended only when there are controls outside every form; with three
    // forms it gets index 3.
    QList<BrowserForm> forms = fields.forms;
    if (!fields.outsideForms.isEmpty()) {
        BrowserForm formless;
        formless.index = int(forms.size());
        formless.elements = fields.outsideForms;
        forms.append(formless);
    }
    return forms;
}

CapturedForms CaptureFormFields(const PageFields& fields)
{
    CapturedForms captured;
    for (const BrowserForm& form : FormsAndFormless(fields)) {
        for (const BrowserElement& element : FormElements(form)) {
            // Hidden inputs are skipped before every other test, so they never set anyCapturable
            // or passwordForm.
            if (AsciiUpperCase(element.type) == QLatin1String("HIDDEN"))
                continue;
            if (isCapturable(element)) {
                const QString key = FieldKey(element);
                // Only check boxes depend on checked; a radio button with a value is kept whether
                // chosen or not.
                if (AsciiUpperCase(element.type) == QLatin1String("CHECKBOX") && !element.checked) {
                    // Left unticked: an empty value, which the filler reads as "untick".
                    if (!key.isEmpty())
                        captured.fields.Append(key, QString());
                } else if (!element.value.isEmpty() && !key.isEmpty()) {
                    captured.fields.Append(key, element.value);
                }
                // Set even when the control had no key or no value and nothing was appended.
                captured.anyCapturable = true;
            }
            // Later groups overwrite earlier ones, so the last group holding a password input
            // wins.
            if (isPasswordInput(element))
                captured.passwordForm = form.index;
        }
    }
    return captured;
}

QList<LogonField> SubmittedFields(const QString& url, const QByteArray& postData)
{
    QList<LogonField> fields;
    const QUrl address(url);
    // The query is taken still percent-encoded, so formDecoded decodes it exactly once.
    if (address.hasQuery())
        addFormEncoded(fields, address.query(QUrl::FullyEncoded).toLatin1());
    // The checks run in order: a body starting with '{' after trimming is JSON, then "--" with a
    // Content-Disposition header is multipart, then any CRLF means plain-text encoding; anything
    // else, an empty body included, is form-encoded.
    if (postData.trimmed().startsWith('{'))
        addJson(fields, postData);
    else if (postData.startsWith("--") && postData.contains("Content-Disposition"))
        addMultipart(fields, postData);
    else if (postData.contains("\r\n"))
        addPlainText(fields, postData);
    else
        addFormEncoded(fields, postData);
    return fields;
}

std::optional<QString> SentValue(const QList<LogonField>& sent, const QString& name)
{
    std::optional<QString> value;
    if (name.isEmpty())
        return value;
    // The scan does not stop at a match, so the last value sent wins: with "a=1" then "a=2" the
    // result is "2".
    for (const LogonField& field : sent) {
        if (field.name == name)
            value = field.value;
    }
    return value;
}

void SeenPage::Clear()
{
    m_fields.reset();
    m_title.clear();
}

namespace {

std::optional<LogonField> lastPasswordField(const PageFields& fields)
{
    std::optional<LogonField> password;
    for (const BrowserForm& form : FormsAndFormless(fields)) {
        const QList<BrowserElement> elements = FormElements(form);
        // Groups with fewer than two elements, counted after image inputs are dropped, are
        // skipped, so a lone password box on its own is not taken.
        if (elements.size() < 2)
            continue;
        for (const BrowserElement& element : elements) {
            if (AsciiUpperCase(element.type) == QLatin1String("PASSWORD"))
                password = LogonField{FieldKey(element), element.value};
        }
    }
    return password;
}

} // namespace

void SeenPage::Refresh(BrowserPage* window, const bool& inBeforeNavigate, QString& passwordName,
                       QString& passwordValue)
{
    // inBeforeNavigate is a reference, so the check after ReadFields sees a navigation that
    // started while the page was being read.
    if (inBeforeNavigate || !window)
        return;
    const std::optional<PageFields> fields = window->ReadFields(BrowserPage::FieldReferences::None);
    // Reading runs the event loop, in which a navigation may have begun to be handled.
    if (!fields || inBeforeNavigate)
        return;
    // Only a successful read replaces the kept page; with no password field the caller's name and
    // value stay as they were.
    m_fields = fields;
    if (const std::optional<LogonField> password = lastPasswordField(*fields)) {
        passwordName = password->name;
        passwordValue = password->value;
    }
}

std::optional<PageFields> SeenPage::AsSent(const QString& url, const QList<LogonField>& sent) const
{
    if (!m_fields)
        return std::nullopt;
    PageFields fields = *m_fields;
    QHash<QString, QStringList> values;
    for (const LogonField& field : sent)
        values[field.name].append(field.value);
    const QString target = withoutQuery(url);
    // When some form's action matches the navigation's address, only the matching forms take sent
    // values; otherwise every form does. The controls outside every form are never changed.
    const bool anyFormSentThere =
        std::any_of(fields.forms.begin(), fields.forms.end(),
                    [&](const BrowserForm& form) { return withoutQuery(form.action) == target; });
    QHash<QString, int> used;
    for (BrowserForm& form : fields.forms) {
        if (anyFormSentThere && withoutQuery(form.action) != target)
            continue;
        for (BrowserElement& element : form.elements) {
            const auto value = values.constFind(element.name);
            if (!IsTypedInput(element) || element.name.isEmpty() || value == values.constEnd())
                continue;
            // Counts per name, so with "pin=1&pin=2" sent, the first typed control named pin gets
            // "1" and the second gets "2". A third such control keeps the value seen on the page.
            int& next = used[element.name];
            if (next < value->size())
                element.value = value->at(next++);
        }
    }
    return fields;
}
