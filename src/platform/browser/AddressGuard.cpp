/*
 * Decides whether a request the browser paused must be refused because its address or its Referer
 * carries a guarded secret. It then sorts a refused request into a redirect, the log-on form's own
 * sending, or any other request of the page.
 */
#include "platform/browser/AddressGuard.h"

#include <QUrl>
#include <algorithm>

namespace {

QString headerValue(const QJsonObject& headers, const QString& name)
{
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it) {
        // Header names are matched without regard to case, and the first match wins; a missing
        // header gives an empty string.
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    }
    return {};
}

// The address without its query and fragment: what a form sent by GET keeps of its action.
QUrl withoutQuery(const QString& address)
{
    return QUrl(address).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
}

} // namespace

std::optional<RefusedRequest> JudgeHeldRequest(const AddressGuard& guard, const QJsonObject& paused)
{
    const QJsonObject request = paused.value(QStringLiteral("request")).toObject();
    const QString url = request.value(QStringLiteral("url")).toString() +
                        request.value(QStringLiteral("urlFragment")).toString();
    const QString referer =
        headerValue(request.value(QStringLiteral("headers")).toObject(), QStringLiteral("Referer"));
    // An empty Referer is not checked, so a request without one is judged by its own address
    // alone.
    if (!guard.secrets.Carries(url) && (referer.isEmpty() || !guard.secrets.Carries(referer)))
        return std::nullopt;
    // This is checked before the document test, so a redirect that lands on a form's action still
    // counts as a redirect.
    if (paused.contains(QStringLiteral("redirectedRequestId")))
        return RefusedRequest::Redirect;
    if (paused.value(QStringLiteral("resourceType")).toString() == QLatin1String("Document")) {
        const QUrl target = withoutQuery(url);
        // Both sides lose their query, so a GET form whose fields were appended to its action as a
        // query still matches that action.
        if (std::any_of(guard.logonFormActions.cbegin(), guard.logonFormActions.cend(),
                        [&](const QString& action) { return withoutQuery(action) == target; }))
            return RefusedRequest::LogonForm;
    }
    return RefusedRequest::PageRequest;
}
