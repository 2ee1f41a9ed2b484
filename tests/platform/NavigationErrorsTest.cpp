/*
 * Checks that NavigationErrorText turns common net:: error codes into worded reasons, with several
 * codes sharing one reason. Any other net:: code keeps its code in parentheses, and any other
 * text, empty text included, comes back unchanged.
 */
#include "platform/browser/NavigationErrors.h"

#include <gtest/gtest.h>

TEST(NavigationErrorsTest, CommonNetworkErrorsAreToldInWordsAndOthersKeepTheirCode)
{
    const struct
    {
        const char* error;
        const char* text;
    } cases[] = {
        {"net::ERR_NAME_NOT_RESOLVED", "The site could not be reached: host not found"},
        {"net::ERR_NAME_RESOLUTION_FAILED", "The site could not be reached: host not found"},
        {"net::ERR_CONNECTION_REFUSED", "The site could not be reached: the connection was refused"},
        {"net::ERR_CONNECTION_TIMED_OUT", "The site could not be reached: the connection timed out"},
        {"net::ERR_TIMED_OUT", "The site could not be reached: the connection timed out"},
        {"net::ERR_ADDRESS_UNREACHABLE", "The site could not be reached: the address is unreachable"},
        {"net::ERR_INTERNET_DISCONNECTED",
         "The site could not be reached: there is no connection to the internet"},
        {"net::ERR_CERT_AUTHORITY_INVALID",
         "The site could not be reached: its security certificate is not valid"},
        {"net::ERR_CERT_DATE_INVALID",
         "The site could not be reached: its security certificate is not valid"},
        {"net::ERR_SSL_PROTOCOL_ERROR", "The site could not be reached: the secure connection failed"},
        {"net::ERR_ABORTED", "The site could not be reached: the page load was stopped"},
        // Anything else keeps its code, so that it can still be looked up.
        {"net::ERR_TOO_MANY_REDIRECTS", "The site could not be reached (net::ERR_TOO_MANY_REDIRECTS)"},
        {"net::ERR_CONNECTION_REFUSEDX", "The site could not be reached (net::ERR_CONNECTION_REFUSEDX)"},
        // Texts that are not network errors stay as they are.
        {"The page did not load within 300 ms.", "The page did not load within 300 ms."},
        {"Cannot navigate to invalid URL", "Cannot navigate to invalid URL"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // The codes are Latin-1 literals, so they are read with fromLatin1.
        EXPECT_EQ(NavigationErrorText(QString::fromLatin1(c.error)).toStdString(), c.text);
    }
}
