// How a page puts a text into an address. A page written in a legacy character set sends a form
// by GET, and resolves the addresses its scripts build (an image's, a link's), with the query in
// its own character set, not in UTF-8: "é" goes out as "%E9" from a windows-1252 page. A
// character the set lacks goes out as an HTML character reference ("&#322;").
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The bytes of the text in the character set, named as a browser names it (a document's
// characterSet, "windows-1252", "Shift_JIS", "ISO-8859-2", ...; any letter case). Nothing when the
// set is not known here. The Unicode sets give UTF-8, which is what pages in them send.
std::optional<QByteArray> EncodeInCharacterSet(const QString& text, const QString& characterSet);
