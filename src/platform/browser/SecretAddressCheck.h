// Whether an address carries one of the secrets that went into a page.
//
// The secret is looked for in the part of the address after its host (path, query, fragment)
// and in the password of its user information: as written, and decoded up to three times over,
// each time as percent escapes of bytes or as escape()'s code points ("%E9", "%u20AC"), with "+"
// kept or read as a space. So it is found whole, inside a parameter's value (JSON, a serialized
// form, an address carried in a parameter), encoded once or more, or written in without
// encoding ("%" and "&" and all). A secret is known in each spelling a page may give it: UTF-8,
// and the character sets of the pages it went into.
//
// It counts only where it stands on its own, between characters that are no letters or digits
// (or the ends): "abc" is not in "/abcdef.js". And it counts only where it leaves in a part of
// the address the page did not hold before the secret went in: a path segment, or a whole query
// or fragment parameter ("name=value"), of the page's own addresses (its address, its forms'
// actions), in the same section of the address. A router whose password is "admin" posts to "/admin/session"
// without the password leaving; "/admin/session?pw=admin" carries it in a new part.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class SecretAddressCheck
{
public:
    // characterSets as browsers name them (see EncodeInCharacterSet); unknown ones add nothing.
    void Add(const QString& secret, const QStringList& characterSets = {});
    // The parts of an address the page held before any secret went in.
    void AddKnownAddress(const QString& address);
    bool IsEmpty() const { return m_spellings.isEmpty(); }
    // Whether the secret is known in UTF-8 (the other spellings may still be missing).
    bool Contains(const QString& secret) const;
    // address as the browser sends it: percent-encoded wherever the page's character set asked.
    bool Carries(const QString& address) const;
    // The known parts, each as its section's mark ("/" path, "?" query, "#" fragment, "@" user
    // information's password) followed by the part as written.
    QStringList KnownParts() const;

    // How deep a value may be encoded and still be found.
    static constexpr int DecodingDepth = 3;

private:
    QList<QByteArray> m_spellings;
    QSet<QByteArray> m_knownParts;
};
