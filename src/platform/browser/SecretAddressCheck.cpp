#include "platform/browser/SecretAddressCheck.h"

#include "platform/AddressCharacterSets.h"

#include <QList>

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '?' || c == '&' || c == ';' || c == '=' || c == '#';
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The part of the address after its scheme and authority, and the password of its user
// information when it has one.
struct AddressParts
{
    QByteArray rest;
    QByteArray password;
};

AddressParts partsOf(const QByteArray& address)
{
    AddressParts parts;
    const qsizetype scheme = address.indexOf("://");
    const qsizetype first = address.indexOf('/');
    if (scheme < 0 || first < scheme) {
        const qsizetype colon = address.indexOf(':');
        parts.rest = colon < 0 ? address : address.mid(colon + 1);
        return parts;
    }
    const qsizetype authorityStart = scheme + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < address.size() && address[authorityEnd] != '/' && address[authorityEnd] != '?' &&
           address[authorityEnd] != '#')
        ++authorityEnd;
    const QByteArray authority = address.mid(authorityStart, authorityEnd - authorityStart);
    if (const qsizetype at = authority.lastIndexOf('@'); at >= 0) {
        const qsizetype colon = authority.indexOf(':');
        if (colon >= 0 && colon < at)
            parts.password = authority.mid(colon + 1, at - colon - 1);
    }
    parts.rest = address.mid(authorityEnd);
    return parts;
}

} // namespace

void SecretAddressCheck::Add(const QString& secret, const QStringList& characterSets)
{
    if (secret.isEmpty())
        return;
    QList<QByteArray> spellings{secret.toUtf8()};
    for (const QString& characterSet : characterSets) {
        if (const std::optional<QByteArray> spelling = EncodeInCharacterSet(secret, characterSet))
            spellings << *spelling;
    }
    for (const QByteArray& spelling : spellings) {
        m_spellings.insert(spelling);
        m_lengths.insert(spelling.size());
        m_longest = qMax(m_longest, spelling.size());
    }
}

bool SecretAddressCheck::Contains(const QString& secret) const
{
    return !secret.isEmpty() && m_spellings.contains(secret.toUtf8());
}

bool SecretAddressCheck::isSpelling(const QByteArray& run) const
{
    if (m_spellings.contains(QByteArray::fromPercentEncoding(run)))
        return true;
    if (!run.contains('+'))
        return false;
    QByteArray spaced = run;
    return m_spellings.contains(QByteArray::fromPercentEncoding(spaced.replace('+', ' ')));
}

bool SecretAddressCheck::Carries(const QString& address) const
{
    if (m_spellings.isEmpty())
        return false;
    const AddressParts parts = partsOf(address.toUtf8());
    if (!parts.password.isEmpty() && isSpelling(parts.password))
        return true;
    const QByteArray& rest = parts.rest;
    const qsizetype size = rest.size();
    // escapes[i]: how many percent escapes begin before i, so that a run's decoded length is
    // known before it is decoded.
    QList<qsizetype> escapes(size + 1, 0);
    for (qsizetype i = 0; i < size; ++i) {
        const bool escape = rest[i] == '%' && i + 2 < size && isHex(rest[i + 1]) && isHex(rest[i + 2]);
        escapes[i + 1] = escapes[i] + (escape ? 1 : 0);
    }
    QList<qsizetype> ends;
    for (qsizetype i = 0; i < size; ++i) {
        if (isSeparator(rest[i]))
            ends << i;
    }
    ends << size;
    // An escape that begins in the last two places of a run does not decode inside it.
    const auto decodedLength = [&](qsizetype from, qsizetype to) {
        return (to - from) - 2 * (escapes[qMax(from, to - 2)] - escapes[from]);
    };
    qsizetype endIndex = 0;
    for (qsizetype start = 0; start <= size; ++start) {
        if (start > 0 && !isSeparator(rest[start - 1]))
            continue;
        while (endIndex < ends.size() && ends[endIndex] < start)
            ++endIndex;
        for (qsizetype e = endIndex; e < ends.size(); ++e) {
            const qsizetype end = ends[e];
            // A run decodes to at least a third of its length.
            if (end - start > 3 * m_longest)
                break;
            if (m_lengths.contains(decodedLength(start, end)) && isSpelling(rest.mid(start, end - start)))
                return true;
        }
    }
    return false;
}
