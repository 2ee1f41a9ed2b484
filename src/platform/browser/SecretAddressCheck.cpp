/*
 * Decides whether an address carries a registered secret in a part of it that no known address
 * already holds. Secrets are stored as byte spellings: their UTF-8 form plus their form in each
 * given character set. Known addresses are broken into keyed parts: path segments, query or
 * fragment parameters, and the user-information password. Carries breaks the checked address the
 * same way and decodes its percent escapes, "%u" escapes and plus signs over several layers. It
 * reports a match only when the match maps back to some part whose key is not known, or to no part
 * at all.
 */
#include "platform/browser/SecretAddressCheck.h"

#include "platform/AddressCharacterSets.h"

#include <QString>
#include <optional>

namespace {

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only meaningful after isHex accepts c; OR-ing 0x20 lowercases 'A'..'F' so both cases map to
// 10..15.
int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The part of the address after its scheme and authority, and the password of its user
// information when it has one.
struct AddressParts
{
    // Indices of parts found in rest are offsets into this array, not into the whole address.
    QByteArray rest;
    QByteArray password;
};

AddressParts partsOf(const QByteArray& address)
{
    AddressParts parts;
    const qsizetype scheme = address.indexOf("://");
    const qsizetype first = address.indexOf('/');
    // With no "://", or a '/' before it, the address has no authority; everything after the first
    // colon is the rest, e.g. "mailto:a@b" gives "a@b".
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
        // The password lies between the first colon and the last '@', so "u:p@h" yields "p"; a
        // colon only in the host ("h:80") yields none.
        if (colon >= 0 && colon < at)
            parts.password = authority.mid(colon + 1, at - colon - 1);
    }
    parts.rest = address.mid(authorityEnd);
    return parts;
}

// A part of an address: a path segment, a whole query or fragment parameter, or the password of
// the user information. Its key is what it is known by: the section's mark ("/", "?", "#", "@")
// and the part as written.
struct Part
{
    // Offsets into the text the part was cut from, end exclusive.
    qsizetype start = 0;
    qsizetype end = 0;
    QByteArray key;
};

// Splits on '/' in the path and on '&' or ';' after '?' or '#'; "/a/b?x=1&y=2#f" gives "/a", "/b",
// "?x=1", "?y=2", "#f", and empty pieces give no part.
QList<Part> partsOfRest(const QByteArray& rest)
{
    QList<Part> parts;
    const qsizetype size = rest.size();
    qsizetype start = 0;
    char section = '/';
    for (qsizetype i = 0; i <= size; ++i) {
        const char c = i < size ? rest[i] : '\0';
        // A '?' after the query has begun stays inside a parameter, and a '#' ends the path or
        // query but not the fragment.
        const bool sectionEnd = i == size || (c == '?' && section == '/') || (c == '#' && section != '#');
        const bool separator = sectionEnd || (section == '/' ? c == '/' : (c == '&' || c == ';'));
        if (!separator)
            continue;
        if (i > start)
            parts.append({start, i, section + rest.mid(start, i - start)});
        start = i + 1;
        // The mark that ended the section starts the next one; at the end of the text c is '\0',
        // but no more parts follow.
        if (sectionEnd)
            section = c;
    }
    return parts;
}

Part passwordPart(const QByteArray& password)
{
    // The password is checked as its own text, so its one part spans all of it.
    return {0, password.size(), '@' + password};
}

// A text at some depth of decoding, with the span of the address each of its bytes came from.
struct Layer
{
    QByteArray bytes;
    // Byte i of bytes came from address offsets [from[i], to[i]); this lets a match in decoded
    // text be mapped back to parts.
    QList<qsizetype> from;
    QList<qsizetype> to;
};

Layer asWritten(const QByteArray& text)
{
    Layer layer;
    layer.bytes = text;
    layer.from.resize(text.size());
    layer.to.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        layer.from[i] = i;
        layer.to[i] = i + 1;
    }
    return layer;
}

void appendUtf8(QByteArray& out, char32_t point)
{
    // Plain UTF-8 encoding by ranges, one to four bytes.
    if (point < 0x80) {
        out += char(point);
    } else if (point < 0x800) {
        out += char(0xC0 | (point >> 6));
        out += char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += char(0xE0 | (point >> 12));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    } else {
        out += char(0xF0 | (point >> 18));
        out += char(0x80 | ((point >> 12) & 0x3F));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    }
}

// escape()'s "%uXXXX" at i, when there is one.
std::optional<char32_t> unicodeEscape(const QByteArray& bytes, qsizetype i)
{
    // Needs six bytes from i, "%u" or "%U" and four hex digits, e.g. "%u00E9" gives U+00E9.
    if (i + 5 >= bytes.size() || bytes[i] != '%' || (bytes[i + 1] | 0x20) != 'u')
        return std::nullopt;
    char32_t point = 0;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        if (!isHex(bytes[k]))
            return std::nullopt;
        point = point * 16 + char32_t(hexValue(bytes[k]));
    }
    return point;
}

// How many escapes from i on spell one character in UTF-8 ("%C3%A9"); 0 when they do not.
qsizetype utf8Escapes(const QByteArray& bytes, qsizetype i)
{
    const auto escaped = [&](qsizetype at) {
        return at + 2 < bytes.size() && bytes[at] == '%' && isHex(bytes[at + 1]) && isHex(bytes[at + 2])
                   ? hexValue(bytes[at + 1]) * 16 + hexValue(bytes[at + 2])
                   : -1;
    };
    const int lead = escaped(i);
    // Lead bytes C2..DF, E0..EF and F0..F4 start 2-, 3- and 4-byte sequences; any other lead,
    // including a missing escape (-1), gives length 0.
    const qsizetype length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
    QByteArray sequence(1, char(lead));
    for (qsizetype k = 1; k < length; ++k) {
        const int next = escaped(i + 3 * k);
        if (next < 0x80 || next > 0xBF)
            return 0;
        sequence += char(next);
    }
    // Decoding rejects overlong forms and surrogates that the byte ranges alone let through.
    if (length == 0 || QString::fromUtf8(sequence).contains(QChar::ReplacementCharacter))
        return 0;
    return length;
}

// One more decoding of the layer: "%XX" as a byte, or as text: escapes that spell a character
// in UTF-8 as that character, any other "%XX" as the code point U+00XX and "%uXXXX" as that code
// point, as unescape() reads them (written in UTF-8); "+" as a space or kept.
Layer decoded(const Layer& layer, bool codePoints, bool plusIsSpace)
{
    const QByteArray& in = layer.bytes;
    Layer out;
    out.bytes.reserve(in.size());
    out.from.reserve(in.size());
    out.to.reserve(in.size());
    // Every byte made from input bytes first..last inherits the span from the first one's start to
    // the last one's end, so "%C3%A9" maps both output bytes to offsets [0, 6).
    const auto put = [&](const QByteArray& bytes, qsizetype first, qsizetype last) {
        for (const char b : bytes) {
            out.bytes += b;
            out.from.append(layer.from[first]);
            out.to.append(layer.to[last]);
        }
    };
    for (qsizetype i = 0; i < in.size();) {
        const char c = in[i];
        if (c == '%' && i + 2 < in.size() && isHex(in[i + 1]) && isHex(in[i + 2])) {
            const int value = hexValue(in[i + 1]) * 16 + hexValue(in[i + 2]);
            const qsizetype sequence = codePoints ? utf8Escapes(in, i) : 0;
            QByteArray bytes;
            if (sequence > 0) {
                for (qsizetype k = 0; k < sequence; ++k)
                    bytes += char(hexValue(in[i + 3 * k + 1]) * 16 + hexValue(in[i + 3 * k + 2]));
                put(bytes, i, i + 3 * sequence - 1);
                i += 3 * sequence;
                continue;
            }
            // With codePoints a lone "%E9" becomes U+00E9, written as the two bytes C3 A9; without
            // it, it becomes the single byte E9.
            if (codePoints)
                appendUtf8(bytes, char32_t(value));
            else
                bytes += char(value);
            put(bytes, i, i + 2);
            i += 3;
            continue;
        }
        if (codePoints) {
            if (const std::optional<char32_t> point = unicodeEscape(in, i)) {
                qsizetype last = i + 5;
                char32_t whole = *point;
                // A high surrogate joins a following low one: "%uD83D%uDE00" gives 0x10000 + (0x3D
                // << 10) + 0x200 = U+1F600 and spans twelve bytes; an unpaired surrogate becomes
                // U+FFFD.
                if (whole >= 0xD800 && whole < 0xDC00) {
                    const std::optional<char32_t> low = unicodeEscape(in, i + 6);
                    if (low && *low >= 0xDC00 && *low < 0xE000) {
                        whole = 0x10000 + ((whole - 0xD800) << 10) + (*low - 0xDC00);
                        last = i + 11;
                    } else {
                        whole = 0xFFFD;
                    }
                } else if (whole >= 0xDC00 && whole < 0xE000) {
                    whole = 0xFFFD;
                }
                QByteArray bytes;
                appendUtf8(bytes, whole);
                put(bytes, i, last);
                i = last + 1;
                continue;
            }
        }
        // A '%' not followed by two hex digits is copied as it is.
        put(QByteArray(1, plusIsSpace && c == '+' ? ' ' : c), i, i);
        ++i;
    }
    return out;
}

// The address as written and every decoding of it up to the depth, each text once.
QList<Layer> layersOf(const QByteArray& text)
{
    QList<Layer> layers{asWritten(text)};
    QSet<QByteArray> seen{text};
    qsizetype begin = 0;
    // Each round decodes only the layers added in the round before, so a text is decoded at most
    // DecodingDepth times.
    for (int depth = 0; depth < SecretAddressCheck::DecodingDepth; ++depth) {
        const qsizetype end = layers.size();
        for (qsizetype i = begin; i < end; ++i) {
            // A layer with no '%' and no '+' cannot change when decoded, so it is skipped.
            const bool escapes = layers[i].bytes.contains('%');
            const bool plus = layers[i].bytes.contains('+');
            if (!escapes && !plus)
                continue;
            for (const bool codePoints : {false, true}) {
                for (const bool plusIsSpace : {false, true}) {
                    // Up to four decodings per layer; the seen set drops those that give a text
                    // already held, such as a plain decoding of a text that only has '+'.
                    if ((codePoints && !escapes) || (plusIsSpace && !plus))
                        continue;
                    Layer next = decoded(layers[i], codePoints, plusIsSpace);
                    if (seen.contains(next.bytes))
                        continue;
                    seen.insert(next.bytes);
                    layers.append(std::move(next));
                }
            }
        }
        begin = end;
    }
    return layers;
}

// A letter or digit in any script; a byte that begins no valid character is neither.
bool isWordCharacter(const QByteArray& utf8)
{
    if (utf8.size() == 1)
        return uchar(utf8[0]) < 0x80 && QChar::isLetterOrNumber(char32_t(uchar(utf8[0])));
    const QString text = QString::fromUtf8(utf8);
    const QList<uint> points = text.toUcs4();
    return points.size() == 1 && points[0] != 0xFFFD && QChar::isLetterOrNumber(char32_t(points[0]));
}

bool wordBefore(const QByteArray& bytes, qsizetype at)
{
    if (at <= 0)
        return false;
    qsizetype start = at - 1;
    // Steps back over at most three continuation bytes to find the start of the character before
    // at.
    while (start > 0 && at - start < 4 && (uchar(bytes[start]) & 0xC0) == 0x80)
        --start;
    return isWordCharacter(bytes.mid(start, at - start));
}

bool wordAfter(const QByteArray& bytes, qsizetype at)
{
    if (at >= bytes.size())
        return false;
    const uchar lead = uchar(bytes[at]);
    // Takes the length from the lead byte's high bits; a sequence cut short by the end of the text
    // decodes to U+FFFD and is not a word character.
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return isWordCharacter(bytes.mid(at, length));
}

// Whether a spelling stands on its own in one of the layers, over a part of the address that is
// not known: the span [from, to) of the address it came from touches at least one new part.
bool carriedIn(const QList<Layer>& layers, const QList<QByteArray>& spellings, const QList<Part>& parts,
               const QList<bool>& known)
{
    for (const Layer& layer : layers) {
        for (const QByteArray& spelling : spellings) {
            // Restarts at at + 1, so overlapping matches are each tried.
            for (qsizetype at = layer.bytes.indexOf(spelling); at >= 0;
                 at = layer.bytes.indexOf(spelling, at + 1)) {
                const qsizetype end = at + spelling.size();
                // A match joined to a letter or digit on either side is part of a longer word and
                // does not count.
                if (wordBefore(layer.bytes, at) || wordAfter(layer.bytes, end))
                    continue;
                const qsizetype from = layer.from[at];
                const qsizetype to = layer.to[end - 1];
                bool touchesPart = false;
                bool touchesNewPart = false;
                for (qsizetype p = 0; p < parts.size(); ++p) {
                    if (parts[p].start < to && parts[p].end > from) {
                        touchesPart = true;
                        touchesNewPart = touchesNewPart || !known[p];
                    }
                }
                // A match lying only on separators or section marks touches no part and still
                // counts; only a match wholly inside known parts is ignored.
                if (touchesNewPart || !touchesPart)
                    return true;
            }
        }
    }
    return false;
}

} // namespace

void SecretAddressCheck::Add(const QString& secret, const QStringList& characterSets)
{
    // An empty secret is not recorded.
    if (secret.isEmpty())
        return;
    // The UTF-8 spelling comes first; a character set with no encoding for the secret adds
    // nothing.
    QList<QByteArray> spellings{secret.toUtf8()};
    for (const QString& characterSet : characterSets) {
        if (const std::optional<QByteArray> spelling = EncodeInCharacterSet(secret, characterSet))
            spellings << *spelling;
    }
    for (const QByteArray& spelling : spellings) {
        // Keeps each spelling once, however many character sets share it.
        if (!m_spellings.contains(spelling))
            m_spellings.append(spelling);
    }
}

void SecretAddressCheck::AddKnownAddress(const QString& address)
{
    const AddressParts parts = partsOf(address.toUtf8());
    for (const Part& part : partsOfRest(parts.rest))
        m_knownParts.insert(part.key);
    if (!parts.password.isEmpty())
        m_knownParts.insert(passwordPart(parts.password).key);
}

bool SecretAddressCheck::Contains(const QString& secret) const
{
    // Compares only the UTF-8 spelling, so a secret is found only in the form Add was given it.
    return !secret.isEmpty() && m_spellings.contains(secret.toUtf8());
}

QStringList SecretAddressCheck::KnownParts() const
{
    QStringList parts;
    for (const QByteArray& part : m_knownParts)
        parts.append(QString::fromUtf8(part));
    // Sorted so the result has a fixed order.
    parts.sort();
    return parts;
}

bool SecretAddressCheck::Carries(const QString& address) const
{
    // Nothing is carried until a secret has been added.
    if (m_spellings.isEmpty())
        return false;
    const AddressParts parts = partsOf(address.toUtf8());
    const auto knownOf = [&](const QList<Part>& list) {
        QList<bool> known;
        known.reserve(list.size());
        for (const Part& part : list)
            known.append(m_knownParts.contains(part.key));
        return known;
    };
    // The password is decoded and searched apart from the rest, so a match cannot run from it into
    // the path.
    if (!parts.password.isEmpty()) {
        const QList<Part> password{passwordPart(parts.password)};
        if (carriedIn(layersOf(parts.password), m_spellings, password, knownOf(password)))
            return true;
    }
    const QList<Part> restParts = partsOfRest(parts.rest);
    return carriedIn(layersOf(parts.rest), m_spellings, restParts, knownOf(restParts));
}
