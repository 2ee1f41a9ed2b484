/*
 * Turns version text into its numeric parts and orders two such part lists; ParseVersion feeds
 * CompareVersions.
 */
#include "toolkit/VersionCompare.h"

#include <QStringList>

namespace {

// A fifth part, as in "1.2.3.4.5", makes the text unreadable.
constexpr qsizetype maximumParts = 4;

bool isDecimalNumber(const QString& part)
{
    if (part.isEmpty())
        return false;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

std::optional<VersionParts> ParseVersion(const QString& text)
{
    // Empty pieces survive the split, so "", "1..2" or "1." fail the digit check below.
    const QStringList pieces = text.trimmed().split(QLatin1Char('.'));
    if (pieces.size() > maximumParts)
        return std::nullopt;
    VersionParts parts;
    for (const QString& piece : pieces) {
        // toUInt alone would also take signs and blanks inside the text.
        bool ok = false;
        // ok is false past the quint32 range, so an oversized part fails.
        const quint32 value = piece.toUInt(&ok);
        if (!isDecimalNumber(piece) || !ok)
            return std::nullopt;
        parts.append(value);
    }
    return parts;
}

int CompareVersions(const VersionParts& a, const VersionParts& b)
{
    const qsizetype count = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < count; ++i) {
        const quint32 left = a.value(i, 0);
        const quint32 right = b.value(i, 0);
        if (left != right)
            return left < right ? -1 : 1;
    }
    return 0;
}
