// What a log-on window refuses while its log-on runs: the secrets that went into its page, with
// the parts of the page's own addresses, and the actions of the forms the secrets went into. The
// window shares it with the windows and frames it holds, and each judges the requests the browser
// holds for it by the same rules.
#pragma once

#include "platform/browser/BrowserTypes.h"
#include "platform/browser/SecretAddressCheck.h"

#include <QJsonObject>
#include <QStringList>
#include <optional>

struct AddressGuard
{
    SecretAddressCheck secrets;
    QStringList logonFormActions;
};

// What a held request is, given the parameters of the browser's Fetch.requestPaused; nothing when
// neither its address nor its Referer carries a secret and it may go. A refused request is the
// log-on form's own sending when it is a document request (a navigation, not a redirect) to a
// log-on form's action; a redirect is the site's answer to a request that went.
std::optional<RefusedRequest> JudgeHeldRequest(const AddressGuard& guard, const QJsonObject& paused);
