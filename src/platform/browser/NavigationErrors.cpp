/*
 * Finds the first net::ERR_ code in an error text and turns it into a sentence that begins "The
 * site could not be reached". Common codes come from a fixed table, and certificate and SSL codes
 * are matched by prefix.
 */
#include "platform/browser/NavigationErrors.h"

#include <QRegularExpression>

namespace {

const QString Unreachable = QStringLiteral("The site could not be reached");

QString reason(const QString& code)
{
    struct Word
    {
        const char* code;
        const char* words;
    };
    static const Word words[] = {
        {"ERR_NAME_NOT_RESOLVED", "host not found"},
        {"ERR_NAME_RESOLUTION_FAILED", "host not found"},
        {"ERR_CONNECTION_REFUSED", "the connection was refused"},
        {"ERR_CONNECTION_TIMED_OUT", "the connection timed out"},
        {"ERR_TIMED_OUT", "the connection timed out"},
        {"ERR_ADDRESS_UNREACHABLE", "the address is unreachable"},
        {"ERR_INTERNET_DISCONNECTED", "there is no connection to the internet"},
        {"ERR_ABORTED", "the page load was stopped"},
    };
    for (const Word& word : words) {
        if (code == QLatin1String(word.code))
            return QString::fromLatin1(word.words);
    }
    // Prefixes are tried only after the exact table, so ERR_CERT_DATE_INVALID gives the
    // certificate sentence.
    if (code.startsWith(QLatin1String("ERR_CERT_")))
        return QStringLiteral("its security certificate is not valid");
    if (code.startsWith(QLatin1String("ERR_SSL_")))
        return QStringLiteral("the secure connection failed");
    return {};
}

} // namespace

QString NavigationErrorText(const QString& error)
{
    static const QRegularExpression netError(QStringLiteral("net::(ERR_[A-Z0-9_]+)"));
    const QRegularExpressionMatch match = netError.match(error);
    if (!match.hasMatch())
        return error;
    const QString words = reason(match.captured(1));
    // Example: "net::ERR_BLOCKED_BY_CLIENT" has no words, so the result is "The site could not be
    // reached (net::ERR_BLOCKED_BY_CLIENT)". captured(0) keeps the net:: prefix.
    if (words.isEmpty())
        return Unreachable + QStringLiteral(" (") + match.captured(0) + QLatin1Char(')');
    return Unreachable + QStringLiteral(": ") + words;
}
