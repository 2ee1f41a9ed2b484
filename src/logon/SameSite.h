// Whether a page belongs to an entry's site, so that an entry's log-on values are never typed
// into a page that a redirect or a pop-up brought in from somewhere else.
#pragma once

#include <QString>
#include <QUrl>

// Shown when the filler refuses a page of another site; %1 is that page's host.
inline constexpr char OtherSiteRefusalText[] = "The page is on another site (%1), so nothing was filled in.";

// True when page's host has the same registrable domain (by the public suffix list) as the host
// of the entry's address or of its original-site address. Hosts that are IP addresses or
// "localhost" must equal the entry's host exactly, as must hosts that are themselves a public
// suffix. A page without a host (about:blank, a local file) is never the same site. Scheme and
// port do not count. Entry addresses may lack the scheme, as in "www.example.com/login".
bool IsSameSite(const QUrl& page, const QString& entryWebsite, const QString& entryWebsiteF);

// The refusal text for that page.
QString OtherSiteRefusal(const QUrl& page);
