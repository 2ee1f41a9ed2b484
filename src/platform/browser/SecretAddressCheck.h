// Whether an address carries one of the secrets that went into a page. The secret counts when a
// run of the address between two of its separators ("/", "?", "&", ";", "=", "#", or an end)
// decodes to it: a path segment, a parameter's name or value, or a value a page wrote in without
// encoding it, its own "&" or "/" and all; also as the password of the user information. Runs are
// percent-decoded, and also with "+" read as a space as forms write it. A secret is known in each
// spelling a page may give it: UTF-8, and the character sets of the pages it went into.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

class SecretAddressCheck
{
public:
    // characterSets as browsers name them (see EncodeInCharacterSet); unknown ones add nothing.
    void Add(const QString& secret, const QStringList& characterSets = {});
    bool IsEmpty() const { return m_spellings.isEmpty(); }
    // Whether the secret is known in UTF-8 (the other spellings may still be missing).
    bool Contains(const QString& secret) const;
    // address as the browser sends it: percent-encoded wherever the page's character set asked.
    bool Carries(const QString& address) const;

private:
    bool isSpelling(const QByteArray& run) const;

    QSet<QByteArray> m_spellings;
    QSet<qsizetype> m_lengths; // of the spellings, to pass over runs of another length at once
    qsizetype m_longest = 0;
};
