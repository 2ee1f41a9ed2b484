/*
 * Drives one browser window through its session on a debugging-protocol connection. It tracks the
 * window's documents, loaders and loading state from the events the connection delivers, and runs
 * page scripts in an isolated world made once per document. Fields are filled and forms submitted
 * through handles of the form "world/read/index". While a secret is filled, the browser holds
 * every request through Fetch: JudgeHeldRequest decides which are refused, TargetGuard holds
 * frames of other sites, and a socket guard script watches each document. endGuard releases all of
 * this once the sending is made and settled and loading has stopped, or when a new document
 * commits. The synchronous calls wait through the connection's WaitUntil and check a QPointer to
 * themselves afterwards.
 */
#include "platform/browser/BrowserPage.h"

#include "platform/browser/CdpConnection.h"
#include "platform/browser/PageScripts.h"
#include "platform/browser/TargetGuard.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaMethod>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Caps m_committedLoaders; when a loader is dropped, its load and DOMContentLoaded marks are
// dropped with it.
constexpr int RememberedDocuments = 32;
constexpr int FieldPollMs = 150;
constexpr int StatePollMs = 100;
// Caps how long Navigate waits for the address event of a navigation within the document, after
// the browser has answered; the overall deadline can shorten it further.
constexpr int WithinDocumentWaitMs = 1000;
const char* const WorldName = "quillaby";
// The binding through which a document's socket guard tells that it refused an address.
const char* const RefusalBinding = "quillabyAddressRefused";

// A node that a read of the fields kept in the world's store: the world (one per document), the
// read and the node's place in it. Written into a handle as "world/read/place".
struct KeptNode
{
    // A context of 0 never names a world: worldContext returns 0 on failure, and keptNode rejects
    // it.
    int context = 0;
    int read = 0;
    int index = 0;
};

QString handleOf(int context, int read, int index)
{
    // For example, handleOf(7, 3, 12) gives "7/3/12".
    return QStringLiteral("%1/%2/%3").arg(context).arg(read).arg(index);
}

std::optional<KeptNode> keptNode(const QString& handle)
{
    const QStringList parts = handle.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return std::nullopt;
    KeptNode node;
    bool ok[3] = {};
    node.context = parts[0].toInt(&ok[0]);
    node.read = parts[1].toInt(&ok[1]);
    node.index = parts[2].toInt(&ok[2]);
    // This rejects any part that is not a number, and also a zero world, a read number of 0 or
    // below, and a negative place. So "7/0/2" and "7/3" give nothing.
    if (!ok[0] || !ok[1] || !ok[2] || node.context == 0 || node.read <= 0 || node.index < 0)
        return std::nullopt;
    return node;
}

QJsonObject keptReference(const KeptNode& node)
{
    // Only the read and the place go to the page; the world is chosen by the execution context the
    // call runs in.
    return {{QStringLiteral("read"), node.read}, {QStringLiteral("index"), node.index}};
}

QString fillFunction()
{
    // Builds "(FillFields)(SetValue, SetChecked, Submit, "<event>")", so the fill script receives
    // the other scripts as arguments and the event name as a quoted string.
    return QStringLiteral("(") + QLatin1String(PageScripts::FillFields) + QStringLiteral(")(") +
           QLatin1String(PageScripts::SetValue) + QStringLiteral(", ") +
           QLatin1String(PageScripts::SetChecked) + QStringLiteral(", ") +
           QLatin1String(PageScripts::Submit) + QStringLiteral(", \"") +
           QLatin1String(PageScripts::SecretEvent) + QStringLiteral("\")");
}

// The frames of other sites under the window, each a target of its own, however deep.
QSet<QString> framesOf(const QString& windowId, const QJsonArray& targets)
{
    // Repeats whole passes until one adds nothing, so a frame listed before its parent is still
    // found on a later pass; the window itself only seeds the set and is never returned.
    QSet<QString> under{windowId};
    QSet<QString> frames;
    for (bool grew = true; grew;) {
        grew = false;
        for (const QJsonValue& value : targets) {
            const QJsonObject target = value.toObject();
            const QString id = target.value(QStringLiteral("targetId")).toString();
            if (target.value(QStringLiteral("type")).toString() == QLatin1String("iframe") &&
                !frames.contains(id) && under.contains(target.value(QStringLiteral("parentId")).toString())) {
                frames.insert(id);
                under.insert(id);
                grew = true;
            }
        }
    }
    return frames;
}

QString forgetFunction()
{
    return QStringLiteral("(") + QLatin1String(PageScripts::ForgetSecrets) + QStringLiteral(")(\"") +
           QLatin1String(PageScripts::SecretEvent) + QStringLiteral("\")");
}

QString socketGuardSource()
{
    // The source ends as a statement because the browser evaluates it on each new document rather
    // than calling it as a function.
    return QStringLiteral("(") + QLatin1String(PageScripts::SocketGuard) + QStringLiteral(")(\"") +
           QLatin1String(RefusalBinding) + QStringLiteral("\", \"") +
           QLatin1String(PageScripts::SecretEvent) + QStringLiteral("\");");
}

QJsonObject heldPattern(const QString& urlPattern, const char* resourceType = nullptr)
{
    // Holding at the Request stage pauses a request before it is sent, so it can still be failed.
    QJsonObject pattern{{QStringLiteral("urlPattern"), urlPattern},
                        {QStringLiteral("requestStage"), QStringLiteral("Request")}};
    if (resourceType)
        pattern.insert(QStringLiteral("resourceType"), QLatin1String(resourceType));
    return pattern;
}

// What the browser holds for us: every request of the window while it is guarded, else the
// document requests, and the scripts' requests when asked for.
QJsonArray heldPatterns(bool everything, bool scripts)
{
    const QString any = QStringLiteral("*");
    // When guarding, one pattern without a resource type holds requests of every type.
    if (everything)
        return {heldPattern(any)};
    QJsonArray patterns{heldPattern(any, "Document")};
    if (scripts)
        patterns << heldPattern(any, "XHR") << heldPattern(any, "Fetch");
    return patterns;
}

QJsonObject argument(const QJsonValue& value)
{
    return {{QStringLiteral("value"), value}};
}

// What a function run in the page returned, by value.
QJsonValue returnedValue(const CdpReply& reply)
{
    // Because calls use returnByValue, the page's return value is found under result.value.
    return reply.result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
}

bool isStaleContext(const QString& error)
{
    // These are the browser's error texts for a context whose document has gone; callInDocument
    // retries only on these.
    return error.contains(QLatin1String("Cannot find context")) ||
           error.contains(QLatin1String("Execution context was destroyed"));
}

// handles turns a node's place in the read into its handle.
BrowserElement element(const QJsonObject& description, int formIndex,
                       const std::function<QString(int)>& handles)
{
    BrowserElement element;
    element.tag = description.value(QStringLiteral("tag")).toString();
    element.name = description.value(QStringLiteral("name")).toString();
    element.id = description.value(QStringLiteral("id")).toString();
    element.type = description.value(QStringLiteral("type")).toString();
    element.value = description.value(QStringLiteral("value")).toString();
    element.checked = description.value(QStringLiteral("checked")).toBool();
    element.disabled = description.value(QStringLiteral("disabled")).toBool();
    element.role = description.value(QStringLiteral("role")).toString();
    element.tabIndex = description.value(QStringLiteral("tabIndex")).toInt();
    element.src = description.value(QStringLiteral("src")).toString();
    element.caption = description.value(QStringLiteral("caption")).toString();
    element.formIndex = formIndex;
    // With handles not wanted, the handles function gives an empty string for every node.
    element.handle = handles(description.value(QStringLiteral("handle")).toInt());
    return element;
}

QByteArray postData(const QJsonObject& request)
{
    // The body arrives as base64 chunks that are decoded and joined in order; when there are none,
    // the plain postData string is taken as UTF-8, which gives an empty body when that is absent
    // too.
    const QJsonArray entries = request.value(QStringLiteral("postDataEntries")).toArray();
    if (entries.isEmpty())
        return request.value(QStringLiteral("postData")).toString().toUtf8();
    QByteArray body;
    for (const QJsonValue& entry : entries)
        body += QByteArray::fromBase64(entry.toObject().value(QStringLiteral("bytes")).toString().toLatin1());
    return body;
}

BrowserReadyState readyState(const QString& state)
{
    if (state == QLatin1String("complete"))
        return BrowserReadyState::Complete;
    if (state == QLatin1String("interactive"))
        return BrowserReadyState::Interactive;
    if (state == QLatin1String("loading"))
        return BrowserReadyState::Loading;
    // An empty or unknown state maps to Uninitialized.
    return BrowserReadyState::Uninitialized;
}

} // namespace

BrowserPage::BrowserPage(CdpConnection* connection, const QString& windowId, const QString& sessionId,
                         QObject* parent)
    : QObject(parent), m_connection(connection), m_windowId(windowId), m_sessionId(sessionId)
{
    // A page built on a missing or closed connection is closed at once and connects no signals, so
    // every later call fails in usable().
    if (!m_connection || !m_connection->IsOpen()) {
        m_closed = true;
        return;
    }
    connect(m_connection, &CdpConnection::eventReceived, this, &BrowserPage::handleEvent);
    connect(m_connection, &CdpConnection::closed, this, &BrowserPage::markClosed);
}

BrowserPage::~BrowserPage()
{
    if (!m_connection || !m_connection->IsOpen() || m_closed)
        return;
    // std::exchange empties the set before the loop. Every request still held is let go, so the
    // browser does not keep waiting on a detached session.
    for (const QString& request : std::exchange(m_heldRequests, {}))
        m_connection->Send(QStringLiteral("Fetch.continueRequest"), {{QStringLiteral("requestId"), request}},
                           m_sessionId);
    m_connection->Send(QStringLiteral("Target.detachFromTarget"),
                       {{QStringLiteral("sessionId"), m_sessionId}});
}

// The three are sent at once: a new window answers none of them before its first document is in,
// and the browser handles a session's commands in order.
bool BrowserPage::Start()
{
    // commandsInTurn keeps replies in the order sent, so replies[2] below is the frame tree.
    const QList<CdpReply> replies = commandsInTurn(
        {{QStringLiteral("Page.enable"), {}},
         {QStringLiteral("Page.setLifecycleEventsEnabled"), {{QStringLiteral("enabled"), true}}},
         {QStringLiteral("Page.getFrameTree"), {}}});
    if (!std::all_of(replies.cbegin(), replies.cend(),
                     [this](const CdpReply& reply) { return succeeded(reply); }))
        return false;
    const QJsonObject frame = replies[2]
                                  .result.value(QStringLiteral("frameTree"))
                                  .toObject()
                                  .value(QStringLiteral("frame"))
                                  .toObject();
    m_mainFrameId = frame.value(QStringLiteral("id")).toString();
    m_url =
        frame.value(QStringLiteral("url")).toString() + frame.value(QStringLiteral("urlFragment")).toString();
    return true;
}

bool BrowserPage::usable()
{
    if (m_closed || !m_connection || !m_connection->IsOpen()) {
        m_error = QStringLiteral("The browser window has closed.");
        return false;
    }
    return true;
}

CdpReply BrowserPage::command(const QString& method, const QJsonObject& params)
{
    if (!usable())
        return {false, {}, m_error};
    return m_connection->Call(method, params, m_sessionId, CommandTimeoutMs);
}

bool BrowserPage::succeeded(const CdpReply& reply)
{
    // A script that threw still comes back ok but with exceptionDetails. Its description is
    // preferred, and the text field is used when there is no description.
    if (reply.ok) {
        const QJsonObject exception = reply.result.value(QStringLiteral("exceptionDetails")).toObject();
        if (exception.isEmpty())
            return true;
        const QString description = exception.value(QStringLiteral("exception"))
                                        .toObject()
                                        .value(QStringLiteral("description"))
                                        .toString();
        m_error = description.isEmpty() ? exception.value(QStringLiteral("text")).toString() : description;
        return false;
    }
    m_error = reply.error;
    return false;
}

// The isolated world lives as long as the document; a new document needs a new one.
int BrowserPage::worldContext()
{
    // When makeWorldAhead has already asked for this document's world, this waits for that answer
    // instead of making a second world. The wait ends on the answer (which clears
    // m_worldAskedFor), on a newer document, or on closing.
    if (m_worldContext == 0 && m_worldAskedFor != 0 && m_worldAskedFor == m_document && m_connection) {
        const int document = m_document;
        m_connection->WaitUntil(
            [&] { return m_closed || m_worldAskedFor != document || m_document != document; },
            CommandTimeoutMs);
    }
    // This is still 0 when the early request failed, timed out or was never made; the world is
    // then asked for synchronously, and a failure leaves m_error set.
    if (m_worldContext == 0) {
        const CdpReply world = command(QStringLiteral("Page.createIsolatedWorld"),
                                       {{QStringLiteral("frameId"), m_mainFrameId},
                                        {QStringLiteral("worldName"), QLatin1String(WorldName)}});
        if (succeeded(world))
            m_worldContext = world.result.value(QStringLiteral("executionContextId")).toInt();
    }
    return m_worldContext;
}

void BrowserPage::makeWorldAhead()
{
    if (!m_connection)
        return;
    const int document = m_document;
    const QPointer<BrowserPage> self(this);
    // Asks for the world without waiting, right after a commit. The callback drops its answer if
    // another document has committed since, which it detects through the document number it
    // captured.
    const int sent = m_connection->Send(
        QStringLiteral("Page.createIsolatedWorld"),
        {{QStringLiteral("frameId"), m_mainFrameId}, {QStringLiteral("worldName"), QLatin1String(WorldName)}},
        m_sessionId, [self, document](const CdpReply& world) {
            if (!self || self->m_document != document)
                return;
            self->m_worldAskedFor = 0;
            // A failure here is met again, and reported, by the first call that needs the world.
            if (world.ok)
                self->m_worldContext = world.result.value(QStringLiteral("executionContextId")).toInt();
        });
    // A negative result means nothing was sent, so worldContext will not wait for an answer that
    // cannot come.
    m_worldAskedFor = sent < 0 ? 0 : document;
}

CdpReply BrowserPage::callInDocument(const char* function, const QJsonArray& arguments, int* usedContext)
{
    CdpReply reply{false, {}, {}};
    // At most two attempts, and only a stale context leads to the second. The cached world is
    // cleared only if it is still the one that failed, so a newer world set meanwhile is kept.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int context = worldContext();
        if (context == 0)
            return {false, {}, m_error};
        reply = callInContext(context, QLatin1String(function), arguments);
        if (usedContext)
            *usedContext = context;
        if (reply.ok || !isStaleContext(reply.error))
            break;
        // The document changed since the world was made: make one in the new document.
        if (m_worldContext == context)
            m_worldContext = 0;
    }
    return reply;
}

// In that world only: when its document has gone, the call fails rather than reach another.
CdpReply BrowserPage::callInContext(int context, const QString& function, const QJsonArray& arguments,
                                    bool awaitPromise)
{
    // userGesture lets page code treat the call as if the user acted.
    return command(QStringLiteral("Runtime.callFunctionOn"),
                   {{QStringLiteral("functionDeclaration"), function},
                    {QStringLiteral("executionContextId"), context},
                    {QStringLiteral("arguments"), arguments},
                    {QStringLiteral("returnByValue"), true},
                    {QStringLiteral("awaitPromise"), awaitPromise},
                    {QStringLiteral("userGesture"), true}});
}

CdpReply BrowserPage::callOn(const QString& handle, const char* function, const QJsonArray& arguments)
{
    const std::optional<KeptNode> node = keptNode(handle);
    if (!node)
        return {false, {}, QStringLiteral("The element is not known.")};
    // The kept node's read and place go first, for OnKeptNode, which wraps the given function; any
    // extra arguments follow them.
    QJsonArray all{argument(node->read), argument(node->index)};
    for (const QJsonValue& value : arguments)
        all.append(value);
    const QString onNode = QStringLiteral("(") + QLatin1String(PageScripts::OnKeptNode) +
                           QStringLiteral(")(") + QLatin1String(function) + QStringLiteral(")");
    return callInContext(node->context, onNode, all);
}

// Sends Page.navigate without blocking, then waits for the answer and for one of these: failure, a
// move within the document, or the new loader's load event. DOMContentLoaded is enough when until
// is Interactive or earlier.
NavigationOutcome BrowserPage::Navigate(const QString& url, int timeoutMs, BrowserReadyState until)
{
    if (!usable())
        return NavigationOutcome::Failed;
    m_error.clear();
    struct Answer
    {
        bool received = false;
        bool ok = false;
        QString error;
        QString loaderId;
    };
    // The answer is shared with the callback, so a reply arriving after Navigate has returned
    // still writes into live memory.
    auto answer = std::make_shared<Answer>();
    const int sent = m_connection->Send(
        QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}}, m_sessionId,
        [answer](const CdpReply& reply) {
            answer->received = true;
            answer->ok = reply.ok;
            answer->error =
                reply.ok ? reply.result.value(QStringLiteral("errorText")).toString() : reply.error;
            answer->loaderId = reply.result.value(QStringLiteral("loaderId")).toString();
        });
    if (sent < 0) {
        usable();
        return NavigationOutcome::Failed;
    }
    const QPointer<BrowserPage> self(this);
    const int movesBefore = m_movesWithinDocument;
    const bool parsedIsEnough = until <= BrowserReadyState::Interactive;
    const auto reached = [&] {
        return reachedSince(answer->loaderId, m_loadedLoaders) ||
               (parsedIsEnough && reachedSince(answer->loaderId, m_parsedLoaders));
    };
    const auto withinDocument = [&] {
        return answer->ok && answer->error.isEmpty() && answer->loaderId.isEmpty();
    };
    const auto finished = [&] {
        if (!self || m_closed)
            return true;
        if (!answer->received)
            return false;
        // A navigation within the document has no loader and no load event.
        return withinDocument() || !answer->ok || !answer->error.isEmpty() || reached();
    };
    const QPointer<CdpConnection> connection = m_connection;
    // The deadline starts before the first wait, so the second wait gets only what is left. For
    // example, with a 5000 ms timeout and 4600 ms spent, it waits at most 400 ms.
    const QDeadlineTimer deadline(timeoutMs);
    connection->WaitUntil(finished, timeoutMs);
    // Its new address comes with an event that may follow the answer.
    if (self && connection && answer->received && withinDocument()) {
        connection->WaitUntil([&] { return !self || m_closed || m_movesWithinDocument != movesBefore; },
                              int(qMin<qint64>(WithinDocumentWaitMs, deadline.remainingTime())));
    }
    // The page itself may have been destroyed during the waits, so no member is touched until self
    // is checked.
    if (!self)
        return NavigationOutcome::Failed;
    if (m_closed) {
        usable();
        return NavigationOutcome::Failed;
    }
    if (!answer->received) {
        m_error = QStringLiteral("The page did not load within %1 ms.").arg(timeoutMs);
        return NavigationOutcome::TimedOut;
    }
    if (!answer->ok || !answer->error.isEmpty()) {
        m_error = answer->error;
        return NavigationOutcome::Failed;
    }
    // An empty loaderId means the navigation stayed within the document, which counts as loaded
    // without a load event.
    if (answer->loaderId.isEmpty() || reached())
        return NavigationOutcome::Loaded;
    m_error = QStringLiteral("The page did not load within %1 ms.").arg(timeoutMs);
    return NavigationOutcome::TimedOut;
}

bool BrowserPage::reachedSince(const QString& loaderId, const QSet<QString>& reached) const
{
    // A loader also counts as reached when a loader committed after it has reached the state. For
    // example, with committed [A, B], asking about A, and B loaded, the result is true.
    if (reached.contains(loaderId))
        return true;
    const qsizetype shown = m_committedLoaders.indexOf(loaderId);
    if (shown < 0)
        return false;
    for (qsizetype later = shown + 1; later < m_committedLoaders.size(); ++later) {
        if (reached.contains(m_committedLoaders[later]))
            return true;
    }
    return false;
}

QString BrowserPage::Title()
{
    const CdpReply state = callInDocument(PageScripts::DocumentState, {});
    if (!succeeded(state))
        return {};
    return returnedValue(state).toObject().value(QStringLiteral("title")).toString();
}

BrowserReadyState BrowserPage::ReadyState()
{
    if (!usable())
        return BrowserReadyState::Uninitialized;
    // m_loading is set by frameStartedLoading; a load still in progress is reported without asking
    // the page.
    if (m_loading)
        return BrowserReadyState::Loading;
    // A document whose load event has fired stays complete: no need to ask.
    if (!m_committedLoaders.isEmpty() && m_loadedLoaders.contains(m_committedLoaders.last()))
        return BrowserReadyState::Complete;
    const CdpReply state = callInDocument(PageScripts::DocumentState, {});
    if (!succeeded(state))
        return BrowserReadyState::Uninitialized;
    return readyState(returnedValue(state).toObject().value(QStringLiteral("readyState")).toString());
}

void BrowserPage::pause(int ms)
{
    // The nested loop also ends when the page closes, so a closed window never holds up a wait.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    connect(this, &BrowserPage::closed, &loop, &QEventLoop::quit);
    loop.exec();
}

bool BrowserPage::WaitForComplete(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const QPointer<BrowserPage> self(this);
    // Polls every StatePollMs, and trims the last pause to what remains of the deadline.
    for (;;) {
        if (ReadyState() == BrowserReadyState::Complete)
            return true;
        // ReadyState may process events, so the page is checked again before it is used.
        if (!self || m_closed || deadline.hasExpired())
            return false;
        pause(int(qMin<qint64>(StatePollMs, deadline.remainingTime())));
        if (!self)
            return false;
    }
}

bool BrowserPage::WaitForFields(const QStringList& names, int timeoutMs)
{
    // With no names there is nothing to wait for. A failed script call is treated as "not yet" and
    // retried until the deadline.
    if (names.isEmpty())
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    const QPointer<BrowserPage> self(this);
    for (;;) {
        const CdpReply found =
            callInDocument(PageScripts::HasNamedField, {argument(QJsonArray::fromStringList(names))});
        if (found.ok && returnedValue(found).toBool())
            return true;
        if (!self || m_closed || deadline.hasExpired()) {
            if (self)
                m_error = QStringLiteral("None of the fields appeared within %1 ms.").arg(timeoutMs);
            return false;
        }
        pause(int(qMin<qint64>(FieldPollMs, deadline.remainingTime())));
        if (!self)
            return false;
    }
}

bool BrowserPage::ShowsNamedField(const PageFields& fields, const QStringList& names)
{
    static const QStringList controls{QStringLiteral("INPUT"), QStringLiteral("SELECT"),
                                      QStringLiteral("TEXTAREA"), QStringLiteral("BUTTON")};
    // Only form controls match, and only through their name or id; an empty name or id never
    // matches, even if names holds an empty string.
    const auto named = [&](const BrowserElement& element) {
        return controls.contains(element.tag) && ((!element.name.isEmpty() && names.contains(element.name)) ||
                                                  (!element.id.isEmpty() && names.contains(element.id)));
    };
    for (const BrowserForm& form : fields.forms) {
        if (std::any_of(form.elements.cbegin(), form.elements.cend(), named))
            return true;
    }
    return std::any_of(fields.outsideForms.cbegin(), fields.outsideForms.cend(), named);
}

std::optional<PageFields> BrowserPage::ReadFields(FieldReferences references)
{
    // The script is told whether to keep the nodes it lists. Without keeping, the read number is
    // ignored and every handle stays empty.
    const bool keep = references == FieldReferences::Wanted;
    int context = 0;
    const CdpReply read = callInDocument(PageScripts::ListFields, {argument(keep)}, &context);
    if (!succeeded(read))
        return std::nullopt;
    const QJsonObject description = returnedValue(read).toObject();
    const int readNumber = description.value(QStringLiteral("read")).toInt();
    const auto handles = [&](int index) {
        // A handle joins the world the read ran in, the read number the page returned, and the
        // node's place. A missing or zero read number gives empty handles, which keptNode would
        // reject anyway.
        return keep && readNumber > 0 ? handleOf(context, readNumber, index) : QString();
    };
    PageFields fields;
    for (const QJsonValue& value : description.value(QStringLiteral("forms")).toArray()) {
        const QJsonObject form = value.toObject();
        BrowserForm entry;
        // The form index is its position in this read; elements outside any form get -1.
        entry.index = int(fields.forms.size());
        entry.name = form.value(QStringLiteral("name")).toString();
        entry.id = form.value(QStringLiteral("id")).toString();
        entry.action = form.value(QStringLiteral("action")).toString();
        entry.method = form.value(QStringLiteral("method")).toString();
        entry.handle = handles(form.value(QStringLiteral("handle")).toInt());
        for (const QJsonValue& control : form.value(QStringLiteral("elements")).toArray())
            entry.elements.append(element(control.toObject(), entry.index, handles));
        for (const QJsonValue& button : form.value(QStringLiteral("buttons")).toArray())
            entry.buttons.append(element(button.toObject(), entry.index, handles));
        fields.forms.append(entry);
    }
    for (const QJsonValue& control : description.value(QStringLiteral("outside")).toArray())
        fields.outsideForms.append(element(control.toObject(), -1, handles));
    for (const QJsonValue& characterSet : description.value(QStringLiteral("characterSets")).toArray())
        fields.characterSets.append(characterSet.toString());
    return fields;
}

std::optional<QList<BrowserMetaTag>> BrowserPage::ReadMetaTags()
{
    const CdpReply listed = callInDocument(PageScripts::ListMetaTags, {});
    if (!succeeded(listed))
        return std::nullopt;
    QList<BrowserMetaTag> tags;
    for (const QJsonValue& value : returnedValue(listed).toArray()) {
        const QJsonObject tag = value.toObject();
        tags.append(
            {tag.value(QStringLiteral("tag")).toString(), tag.value(QStringLiteral("httpEquiv")).toString(),
             tag.value(QStringLiteral("name")).toString(), tag.value(QStringLiteral("content")).toString()});
    }
    return tags;
}

bool BrowserPage::SetValue(const BrowserElement& element, const QString& value)
{
    return succeeded(callOn(element.handle, PageScripts::SetValue, {argument(value)}));
}

bool BrowserPage::SetChecked(const BrowserElement& element, bool checked)
{
    const CdpReply reply = callOn(element.handle, PageScripts::SetChecked, {argument(checked)});
    if (!succeeded(reply))
        return false;
    // The script returns whether the element ended in the requested state; a call that succeeds
    // with false is still a failure.
    if (!returnedValue(reply).toBool()) {
        m_error = QStringLiteral("The element did not take the state.");
        return false;
    }
    return true;
}

std::optional<bool> BrowserPage::IsInDocument(const BrowserElement& element)
{
    const CdpReply reply = callOn(element.handle, PageScripts::IsConnected);
    if (!succeeded(reply))
        return std::nullopt;
    return returnedValue(reply).toBool();
}

bool BrowserPage::Click(const BrowserElement& element)
{
    // ClickPoint returns an empty object when it gives no point. The click is then made by script
    // instead of by mouse events.
    const CdpReply point = callOn(element.handle, PageScripts::ClickPoint);
    if (!succeeded(point))
        return false;
    const QJsonObject centre = returnedValue(point).toObject();
    if (centre.isEmpty())
        return succeeded(callOn(element.handle, PageScripts::ClickElement));

    const double x = centre.value(QStringLiteral("x")).toDouble();
    const double y = centre.value(QStringLiteral("y")).toDouble();
    const auto mouse = [&](const char* type, int buttons) {
        return QJsonObject{{QStringLiteral("type"), QLatin1String(type)},
                           {QStringLiteral("x"), x},
                           {QStringLiteral("y"), y},
                           {QStringLiteral("button"), QStringLiteral("left")},
                           {QStringLiteral("buttons"), buttons},
                           {QStringLiteral("clickCount"), 1}};
    };
    // The pointer moves with no button, presses with the left button held (buttons 1), and
    // releases with none held (buttons 0).
    QJsonObject move = mouse("mouseMoved", 0);
    move.insert(QStringLiteral("button"), QStringLiteral("none"));
    // The browser handles a session's commands in order: only the last answer needs waiting for.
    if (!usable())
        return false;
    // The first two sends are not awaited. Because the session answers in order, the reply to the
    // release arrives after both have been handled.
    m_connection->Send(QStringLiteral("Input.dispatchMouseEvent"), move, m_sessionId);
    m_connection->Send(QStringLiteral("Input.dispatchMouseEvent"), mouse("mousePressed", 1), m_sessionId);
    return succeeded(command(QStringLiteral("Input.dispatchMouseEvent"), mouse("mouseReleased", 0)));
}

bool BrowserPage::Submit(const BrowserForm& form, const BrowserElement* submitter)
{
    return FillFields({}, &form, submitter).submitted;
}

BrowserFillOutcome BrowserPage::FillFields(const QList<BrowserFieldFill>& steps, const BrowserForm* form,
                                           const BrowserElement* submitter,
                                           const QList<BrowserElement>& watched)
{
    BrowserFillOutcome outcome;
    outcome.taken = QList<bool>(steps.size(), false);
    // Every node of the call lives in one world; one of another is taken for gone.
    int context = 0;
    // The first valid handle fixes the world for the whole call. Any handle from another world, or
    // any that cannot be read, becomes null.
    const auto reference = [&](const QString& handle) -> QJsonValue {
        const std::optional<KeptNode> node = keptNode(handle);
        if (!node || (context != 0 && node->context != context))
            return QJsonValue::Null;
        context = node->context;
        return keptReference(*node);
    };
    QJsonArray stepArguments;
    for (const BrowserFieldFill& step : steps) {
        // A secret is written only when this window is guarding and its guard already holds that
        // value, as added by RefuseAddressesCarrying. Untick steps write no value and are exempt.
        // On refusal, every step stays untaken.
        if (step.secret && step.kind != BrowserFieldFill::Kind::Untick &&
            (!m_guarding || !m_guard || !m_guard->secrets.Contains(step.value))) {
            m_error = QStringLiteral("The window does not refuse addresses that carry the value.");
            return outcome;
        }
        const char* kind = step.kind == BrowserFieldFill::Kind::Untick         ? "untick"
                           : step.kind == BrowserFieldFill::Kind::ValueAndTick ? "tick"
                                                                               : "value";
        QJsonObject described = reference(step.element.handle).toObject();
        described.insert(QStringLiteral("kind"), QLatin1String(kind));
        described.insert(QStringLiteral("value"), step.value);
        described.insert(QStringLiteral("secret"), step.secret);
        stepArguments.append(described);
    }
    QJsonValue submission = QJsonValue::Null;
    if (form) {
        const QJsonValue formReference = reference(form->handle);
        const QJsonValue submitterReference =
            submitter ? reference(submitter->handle) : QJsonValue(QJsonValue::Null);
        // The form is submitted only when its reference and any given submitter's reference are
        // both valid; otherwise submission stays null and nothing is sent.
        if (formReference.isObject() && (!submitter || submitterReference.isObject()))
            submission = QJsonObject{{QStringLiteral("form"), formReference},
                                     {QStringLiteral("submitter"), submitterReference}};
    }
    QJsonArray watchedArguments;
    for (const BrowserElement& element : watched)
        watchedArguments.append(reference(element.handle));
    // Every watched element starts as disabled and stays so when the script gives no entry for it.
    outcome.disabledAfter = QList<bool>(watched.size(), true);
    // Zero means no handle named a world, so there is nowhere to run the fill.
    if (context == 0) {
        m_error = QStringLiteral("The elements are not known.");
        return outcome;
    }
    static const QString function = fillFunction();
    // The socket guard of the document that gets a secret also learns what the page held before.
    const QStringList known = m_guard ? m_guard->secrets.KnownParts() : QStringList();
    // awaitPromise makes the reply wait for the fill script's promise, so the result reflects the
    // finished fill and submit.
    const CdpReply reply =
        callInContext(context, function,
                      {argument(stepArguments), argument(submission), argument(watchedArguments),
                       argument(QJsonArray::fromStringList(known))},
                      true);
    if (!succeeded(reply))
        return outcome;
    const QJsonObject result = returnedValue(reply).toObject();
    const QJsonArray taken = result.value(QStringLiteral("taken")).toArray();
    for (qsizetype i = 0; i < outcome.taken.size() && i < taken.size(); ++i)
        outcome.taken[i] = taken[i].toBool();
    // The script reports a submission as a non-empty string; an empty or missing one means nothing
    // was sent.
    outcome.submitted = !result.value(QStringLiteral("submitted")).toString().isEmpty();
    const QJsonArray disabled = result.value(QStringLiteral("disabled")).toArray();
    // toBool(true) keeps a missing or non-boolean entry counted as disabled.
    for (qsizetype i = 0; i < outcome.disabledAfter.size() && i < disabled.size(); ++i)
        outcome.disabledAfter[i] = disabled[i].toBool(true);
    if (form && !outcome.submitted)
        m_error = QStringLiteral("The form was not sent.");
    return outcome;
}

bool BrowserPage::SetNavigationInterception(bool enabled, bool scriptRequests)
{
    // Nothing changes when the state is already the one asked for; the scripts flag matters only
    // while interception is on.
    if (enabled == m_intercepting && (!enabled || scriptRequests == m_interceptingScripts))
        return true;
    if (!enabled) {
        m_intercepting = false;
        m_interceptingScripts = false;
        // The loop runs over a copy because ContinueNavigation removes each id from m_heldRequests
        // as it goes.
        for (const QString& request : QSet<QString>(m_heldRequests))
            ContinueNavigation(request);
        return updateHeldRequestTypes();
    }
    const bool wasIntercepting = std::exchange(m_intercepting, true);
    const bool wasInterceptingScripts = std::exchange(m_interceptingScripts, scriptRequests);
    // On failure the flags return to what they were, so they keep matching what the browser
    // actually holds.
    if (!updateHeldRequestTypes()) {
        m_intercepting = wasIntercepting;
        m_interceptingScripts = wasInterceptingScripts;
        return false;
    }
    return true;
}

bool BrowserPage::RefuseAddressesCarrying(const QString& secret, const AddressGuardScope& scope)
{
    // An empty secret carries nothing to refuse, so it succeeds without a guard.
    if (secret.isEmpty())
        return true;
    // The first secret creates a new guard with a new number and registers the page's addresses.
    // Later secrets join the same guard until endGuard resets it.
    if (!m_guard) {
        m_guard = std::make_shared<AddressGuard>();
        ++m_guardNumber;
        for (const QString& address : scope.pageAddresses)
            m_guard->secrets.AddKnownAddress(address);
    }
    if (!scope.formAction.isEmpty() && !m_guard->logonFormActions.contains(scope.formAction))
        m_guard->logonFormActions.append(scope.formAction);
    m_guard->secrets.Add(secret, scope.characterSets);
    if (m_guarding)
        return true;
    const std::shared_ptr<AddressGuard> asked = m_guard;
    const QPointer<BrowserPage> self(this);
    // startGuard waits on the browser. Meanwhile, a new document can commit and endGuard can
    // replace m_guard, which the pointer comparison below detects.
    const bool held = startGuard();
    if (!self)
        return false;
    if (m_guard != asked) {
        // The window moved on to another document while the browser was asked: the page the
        // secret was meant for has gone, and the holding asked for is ended again.
        if (held)
            releaseHolding();
        m_error = QStringLiteral("The page changed while the window was made to refuse the addresses.");
        return false;
    }
    m_guarding = held;
    return m_guarding;
}

std::shared_ptr<const AddressGuard> BrowserPage::Guard() const
{
    // Other windows see the guard only after the browser has confirmed the holding.
    return m_guarding ? m_guard : nullptr;
}

int BrowserPage::GuardSendingMade()
{
    // Returns 0 when there is no guard. The number returned lets SettleGuard ignore a settlement
    // meant for an earlier guard.
    if (!m_guard)
        return 0;
    m_sendingMade = true;
    return m_guardNumber;
}

void BrowserPage::SettleGuard(int guard)
{
    if (!m_guard || guard != m_guardNumber)
        return;
    m_settled = true;
    endGuardWhenSettled();
}

void BrowserPage::endGuardWhenSettled()
{
    // All four must hold: the sending is made, the caller has settled, the main frame is not
    // loading, and no log-on form sending was refused. A refused form keeps the guard until a new
    // document ends it.
    if (m_guard && m_sendingMade && m_settled && !m_loading && !m_logonFormRefused)
        endGuard();
}

void BrowserPage::ReportAddressRefused(RefusedRequest request)
{
    // Every refusal is counted, but only a refused log-on form blocks endGuardWhenSettled.
    ++m_refusedAddresses;
    if (request == RefusedRequest::LogonForm && m_guard)
        m_logonFormRefused = true;
    emit addressRefused(request);
}

// The guard is in place once the browser holds every request of the window, past its service
// workers, attaches its frames of other sites before they start, and each of its documents, this
// one included, has the socket guard; a window the page opens is held by ChromiumBrowser, which
// asks Guard. After a failure only what the browser did not do is asked again.
bool BrowserPage::startGuard()
{
    QList<std::pair<QString, QJsonObject>> commands;
    // The binding and the socket guard script are asked for only until both are taken. When they
    // are, replies[0] and replies[1] below are their answers.
    if (!m_socketGuardAdded) {
        commands << std::pair{QStringLiteral("Runtime.addBinding"),
                              QJsonObject{{QStringLiteral("name"), QLatin1String(RefusalBinding)}}};
        commands << std::pair{QStringLiteral("Page.addScriptToEvaluateOnNewDocument"),
                              QJsonObject{{QStringLiteral("source"), socketGuardSource()},
                                          {QStringLiteral("runImmediately"), true}}};
    }
    commands << TargetGuard::HoldingCommands();
    const QList<CdpReply> replies = commandsInTurn(commands);
    // A script the browser took stays with the window; one it did not take is asked for again (the
    // script guards each document once, however often it comes).
    if (!m_socketGuardAdded)
        m_socketGuardAdded = replies[0].ok && replies[1].ok;
    // Even when every command was answered, a failed reply leaves the guard unstarted; m_error
    // already holds the first failure from commandsInTurn.
    if (!std::all_of(replies.cbegin(), replies.cend(), [](const CdpReply& reply) { return reply.ok; }))
        return false;
    // The frames of other sites the page has now are attached as the browser answered, but their
    // news may come after the answer; each must be held before a value goes in, or the page could
    // send it into one at once.
    const QPointer<BrowserPage> self(this);
    const QPointer<CdpConnection> connection = m_connection;
    // Target.getTargets is asked without a session, so it lists the browser's targets across
    // windows, and framesOf then keeps this window's frames.
    const CdpReply targets = connection->Call(QStringLiteral("Target.getTargets"), {}, {}, CommandTimeoutMs);
    if (!self)
        return false;
    if (!targets.ok) {
        m_error = targets.error;
        return false;
    }
    const QSet<QString> frames =
        framesOf(m_windowId, targets.result.value(QStringLiteral("targetInfos")).toArray());
    const auto held = [&](TargetGuard::Holding state) {
        QSet<QString> found;
        for (const QPointer<TargetGuard>& frame : std::as_const(m_frameGuards)) {
            if (frame && frame->State() == state)
                found.insert(frame->TargetId());
        }
        return found;
    };
    connection->WaitUntil(
        [&] {
            // The wait ends as soon as any frame of the window is refused, or once every one is
            // held; for a page with no such frames, the empty set is contained at once.
            return !self || held(TargetGuard::Holding::Refused).intersects(frames) ||
                   held(TargetGuard::Holding::Held).contains(frames);
        },
        CommandTimeoutMs);
    if (!self)
        return false;
    // A timeout and a refusal both end here, since either leaves some frame not held.
    if (!held(TargetGuard::Holding::Held).contains(frames)) {
        m_error = QStringLiteral("The browser would not hold the requests of a frame of the page.");
        return false;
    }
    return true;
}

// The window is the user's again: the browser lets its requests go unheld (but for the
// navigations someone here intercepts), its service workers serve it, its frames are left, and
// the socket guard of the document shown forgets its secrets. Nothing here waits for the browser:
// this runs as the window's events come in.
void BrowserPage::endGuard()
{
    if (!m_guard)
        return;
    // m_guarding is cleared before anything else is released, so Guard() reports no guard from
    // here on.
    const bool held = std::exchange(m_guarding, false);
    m_guard.reset();
    m_sendingMade = false;
    m_settled = false;
    m_logonFormRefused = false;
    for (const QPointer<TargetGuard>& frame : std::exchange(m_frameGuards, {}))
        delete frame.data();
    // Holding is released only if startGuard had confirmed it; an unconfirmed attempt is released
    // by RefuseAddressesCarrying itself.
    if (held)
        releaseHolding();
    emit guardEnded();
}

void BrowserPage::releaseHolding()
{
    if (!m_closed && m_connection && m_connection->IsOpen()) {
        for (const auto& [method, params] : TargetGuard::ReleasingCommands())
            m_connection->Send(method, params, m_sessionId);
        // While navigations are still intercepted, Fetch is narrowed back to documents (and script
        // requests when asked for) instead of being turned off.
        if (m_intercepting)
            m_connection->Send(QStringLiteral("Fetch.enable"),
                               {{QStringLiteral("patterns"), heldPatterns(false, m_interceptingScripts)}},
                               m_sessionId);
        else
            m_connection->Send(QStringLiteral("Fetch.disable"), {}, m_sessionId);
        // The secrets are forgotten only through the world of the current document; without a
        // world, no call is sent.
        if (m_worldContext != 0) {
            static const QString forget = forgetFunction();
            m_connection->Send(QStringLiteral("Runtime.callFunctionOn"),
                               {{QStringLiteral("functionDeclaration"), forget},
                                {QStringLiteral("executionContextId"), m_worldContext}},
                               m_sessionId);
        }
    }
}

// Sent together and answered in the order sent; a command not answered comes back failed, and
// m_error says why the first one failed.
QList<CdpReply> BrowserPage::commandsInTurn(const QList<std::pair<QString, QJsonObject>>& commands)
{
    // Every reply defaults to failed. Each callback writes only its own index, so the order is
    // kept however answers arrive, and commands left unanswered at the timeout keep the "did not
    // answer" error.
    const auto unanswered = [&](const QString& error) {
        return QList<CdpReply>(commands.size(), CdpReply{false, {}, error});
    };
    if (!usable())
        return unanswered(m_error);
    struct Answers
    {
        qsizetype received = 0;
        QList<CdpReply> replies;
    };
    // The shared state outlives this call, so a late answer arriving after the timeout writes into
    // live memory.
    auto answers = std::make_shared<Answers>();
    answers->replies =
        unanswered(QStringLiteral("The browser did not answer within %1 ms.").arg(CommandTimeoutMs));
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const auto& [method, params] = commands[i];
        const int sent = m_connection->Send(method, params, m_sessionId, [answers, i](CdpReply reply) {
            ++answers->received;
            // A refusal that carries no text gets a generic one, so m_error is never left empty on
            // failure.
            if (!reply.ok && reply.error.isEmpty())
                reply.error = QStringLiteral("The browser refused.");
            answers->replies[i] = std::move(reply);
        });
        // A failed send stops sending the remaining commands, and every reply is reported as
        // failed, including those of commands already sent.
        if (sent < 0) {
            usable();
            return unanswered(m_error);
        }
    }
    const QPointer<BrowserPage> self(this);
    const QPointer<CdpConnection> connection = m_connection;
    connection->WaitUntil([&] { return !self || answers->received == commands.size(); }, CommandTimeoutMs);
    if (!self)
        return unanswered(QStringLiteral("The browser window has closed."));
    // m_error ends up with the first failed reply's error, or empty when all succeeded.
    m_error.clear();
    for (const CdpReply& reply : answers->replies) {
        if (!reply.ok) {
            m_error = reply.error;
            break;
        }
    }
    return answers->replies;
}

// The browser holds the requests that someone here looks at: the documents while navigations are
// intercepted, the scripts' requests too when asked for, and every request once addresses must be
// checked for secrets.
bool BrowserPage::updateHeldRequestTypes()
{
    // With nothing left to look at, Fetch is turned off entirely, which lets go of any request
    // pattern.
    if (!m_intercepting && !m_guarding)
        return succeeded(command(QStringLiteral("Fetch.disable")));
    return succeeded(
        command(QStringLiteral("Fetch.enable"),
                {{QStringLiteral("patterns"), heldPatterns(m_guarding, m_interceptingScripts)}}));
}

void BrowserPage::ContinueNavigation(const QString& requestId)
{
    // remove returns false for an id that is unknown or already answered. Each held request is
    // therefore answered once, and the hold-limit timer firing after an answer does nothing.
    if (!m_heldRequests.remove(requestId) || !m_connection)
        return;
    m_connection->Send(QStringLiteral("Fetch.continueRequest"), {{QStringLiteral("requestId"), requestId}},
                       m_sessionId);
}

void BrowserPage::CancelNavigation(const QString& requestId)
{
    if (!m_heldRequests.remove(requestId) || !m_connection)
        return;
    // "Aborted" leaves the window on its document, where a blocked request would show an error page.
    m_connection->Send(QStringLiteral("Fetch.failRequest"),
                       {{QStringLiteral("requestId"), requestId},
                        {QStringLiteral("errorReason"), QStringLiteral("Aborted")}},
                       m_sessionId);
}

bool BrowserPage::Close()
{
    if (!usable())
        return false;
    // Target.closeTarget is sent without a session and names the window by its target id.
    const CdpReply reply =
        m_connection->Call(QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), m_windowId}},
                           {}, CommandTimeoutMs);
    return succeeded(reply);
}

void BrowserPage::handleEvent(const QString& method, const QJsonObject& params, const QString& sessionId)
{
    // Browser-level events carry no session; among them, only this window's target going away or
    // its session detaching matter here.
    if (sessionId.isEmpty()) {
        if ((method == QLatin1String("Target.targetDestroyed") &&
             params.value(QStringLiteral("targetId")).toString() == m_windowId) ||
            (method == QLatin1String("Target.detachedFromTarget") &&
             params.value(QStringLiteral("sessionId")).toString() == m_sessionId))
            markClosed();
        return;
    }
    if (sessionId != m_sessionId)
        return;

    const QString frameId = params.value(QStringLiteral("frameId")).toString();
    if (method == QLatin1String("Page.lifecycleEvent")) {
        // DOMContentLoaded and load are taken only for the main frame, keyed by loader, so
        // Navigate can check the loader it started.
        if (frameId == m_mainFrameId &&
            params.value(QStringLiteral("name")).toString() == QLatin1String("DOMContentLoaded"))
            m_parsedLoaders.insert(params.value(QStringLiteral("loaderId")).toString());
        if (frameId == m_mainFrameId &&
            params.value(QStringLiteral("name")).toString() == QLatin1String("load")) {
            const QString loaderId = params.value(QStringLiteral("loaderId")).toString();
            // m_loading is cleared only when the load belongs to the last committed document and
            // no new navigation has started since.
            m_loadedLoaders.insert(loaderId);
            // The window reports that it stopped loading a moment after the load event; the
            // document shown is complete already, unless another navigation has begun since.
            if (!m_startedSinceCommit && !m_committedLoaders.isEmpty() &&
                m_committedLoaders.last() == loaderId)
                m_loading = false;
            emit documentComplete(m_url);
        }
    } else if (method == QLatin1String("Page.frameNavigated")) {
        const QJsonObject frame = params.value(QStringLiteral("frame")).toObject();
        // A subframe committing is not a new document of the window and changes nothing here.
        if (frame.contains(QStringLiteral("parentId")))
            return;
        m_mainFrameId = frame.value(QStringLiteral("id")).toString();
        m_url = frame.value(QStringLiteral("url")).toString() +
                frame.value(QStringLiteral("urlFragment")).toString();
        // The world belonged to the old document. Bumping m_document makes pending world answers
        // for it be dropped by makeWorldAhead's callback.
        m_worldContext = 0;
        m_worldAskedFor = 0;
        ++m_document;
        // The document the secrets went into has gone, and with it the log-on's sending.
        endGuard();
        // The early world is asked for after endGuard, so the old document's world is gone before
        // the new one is requested.
        if (m_worldAhead)
            makeWorldAhead();
        m_startedSinceCommit = false;
        const QString loaderId = frame.value(QStringLiteral("loaderId")).toString();
        // removeAll followed by append moves a loader that commits again to the end, keeping the
        // newest document last, as reachedSince and ReadyState expect.
        m_committedLoaders.removeAll(loaderId);
        m_committedLoaders.append(loaderId);
        // For example, a 33rd loader drops the oldest one, along with its load and parse marks.
        while (m_committedLoaders.size() > RememberedDocuments) {
            const QString forgotten = m_committedLoaders.takeFirst();
            m_loadedLoaders.remove(forgotten);
            m_parsedLoaders.remove(forgotten);
        }
        emit documentCommitted();
    } else if (method == QLatin1String("Page.navigatedWithinDocument")) {
        if (frameId == m_mainFrameId) {
            m_url = params.value(QStringLiteral("url")).toString();
            ++m_movesWithinDocument;
        }
    } else if (method == QLatin1String("Page.frameStartedLoading")) {
        if (frameId == m_mainFrameId) {
            m_loading = true;
            m_startedSinceCommit = true;
        }
    } else if (method == QLatin1String("Page.frameStoppedLoading")) {
        if (frameId == m_mainFrameId) {
            m_loading = false;
            // Stopping after a start with no commit since means that navigation ended without
            // bringing a new document.
            if (m_startedSinceCommit)
                emit navigationEndedWithoutDocument();
            // The end of loading is one of the conditions for ending the guard, so a pending
            // settlement is checked again here.
            endGuardWhenSettled();
        }
    } else if (method == QLatin1String("Fetch.requestPaused")) {
        // The request is recorded as held before it is judged, so every path below answers it
        // exactly once.
        handleRequestPaused(params);
    } else if (method == QLatin1String("Target.attachedToTarget")) {
        // A frame of another site, attached while the guard holds (or one a moment late).
        if (TargetGuard* frame = GuardAttachedTarget(m_connection, params, m_sessionId, m_guard, this, this))
            m_frameGuards.append(frame);
    } else if (method == QLatin1String("Runtime.bindingCalled")) {
        // A socket a script of the page opened.
        if (params.value(QStringLiteral("name")).toString() == QLatin1String(RefusalBinding))
            ReportAddressRefused(RefusedRequest::PageRequest);
    } else if (method == QLatin1String("Inspector.detached")) {
        markClosed();
    }
}

void BrowserPage::handleRequestPaused(const QJsonObject& params)
{
    const QJsonObject request = params.value(QStringLiteral("request")).toObject();
    BrowserNavigationRequest navigation;
    // Each paused request ends one of three ways: refused when the guard flags it, continued at
    // once when no one here looks at it, or handed to beforeNavigate with a timer that continues
    // it after m_holdLimitMs.
    navigation.id = params.value(QStringLiteral("requestId")).toString();
    navigation.url = request.value(QStringLiteral("url")).toString() +
                     request.value(QStringLiteral("urlFragment")).toString();
    navigation.method = request.value(QStringLiteral("method")).toString();
    navigation.postData = postData(request);
    navigation.mainFrame = params.value(QStringLiteral("frameId")).toString() == m_mainFrameId;
    const QString resourceType = params.value(QStringLiteral("resourceType")).toString();
    navigation.script = resourceType == QLatin1String("XHR") || resourceType == QLatin1String("Fetch");
    navigation.redirect = params.contains(QStringLiteral("redirectedRequestId"));
    // A script request is reported only when script requests are intercepted; of the other types,
    // only documents are reported.
    const bool reported =
        navigation.script ? m_interceptingScripts : resourceType == QLatin1String("Document");

    // The browser waits for an answer to every held request, whatever happens here.
    m_heldRequests.insert(navigation.id);
    if (m_guarding && m_guard) {
        if (const std::optional<RefusedRequest> refused = JudgeHeldRequest(*m_guard, params)) {
            CancelNavigation(navigation.id);
            ReportAddressRefused(*refused);
            return;
        }
    }
    // A request that was held only for the guard, or that no slot listens for, goes on at once.
    if (!m_intercepting || !reported ||
        !isSignalConnected(QMetaMethod::fromSignal(&BrowserPage::beforeNavigate))) {
        ContinueNavigation(navigation.id);
        return;
    }
    // The timer is tied to this object, so it does not fire after the page is destroyed; a
    // listener that answers first makes the timer's call do nothing.
    QTimer::singleShot(m_holdLimitMs, this, [this, id = navigation.id] { ContinueNavigation(id); });
    emit beforeNavigate(navigation);
}

void BrowserPage::markClosed()
{
    if (m_closed)
        return;
    m_closed = true;
    // The session is gone, so held requests can no longer be answered and are just forgotten; a
    // second call does nothing.
    m_heldRequests.clear();
    emit closed();
}
