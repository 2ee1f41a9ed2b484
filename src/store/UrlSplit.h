// Splits an address into its parts by fixed rules, so that the ping tools take the same host from
// an address wherever they meet it.
#pragma once

#include <QString>

// Position (1-based) of an occurrence of sub in s, 0 when there is none. count > 0 counts
// occurrences from the start, count < 0 from the end (-1 is the last one); count 0 gives 0.
int NthPos(const QString& sub, const QString& s, int count);

// proto: the scheme in lower case ("http" for a URL beginning with "/" or with a malformed
// scheme, "mailto" for "mailto:" addresses). host: between "://" and the first "/" or "?",
// without "user:pass@" and without ":port". path: from the first "/" or "?" after the host.
// On entry path holds the current document's path; a URL beginning with "./" or "../" is
// resolved against it and returned in path alone.
void SplitURL(const QString& url, QString& proto, QString& user, QString& pass, QString& host, QString& port,
              QString& path);
