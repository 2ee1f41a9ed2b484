/*
 * Checks IsSameSite, which decides whether a page address belongs to an entry's site, and
 * OtherSiteRefusal, which builds the message shown when it does not. Each page is compared with
 * two entry addresses, and matching either one is enough. The cases expect a shared registrable
 * domain to count, while IP addresses, localhost and hosts that are public suffixes themselves
 * must match exactly. Scheme, port, letter case and a trailing dot make no difference in the cases
 * shown.
 */
#include "logon/SameSite.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(SameSite, PagesMatchTheEntrysRegistrableDomainOnly)
{
    // The page is the address being judged, website and websiteF are the entry's two addresses
    // with either possibly empty, and same is the expected answer.
    struct Case
    {
        const char* page;
        const char* website;
        const char* websiteF;
        bool same;
    };
    const Case cases[] = {
        {"https://sub.example.co.uk/login", "https://example.co.uk/", "", true},
        {"https://example.co.uk/", "https://login.sub.example.co.uk/x", "", true},
        {"https://other.co.uk/", "https://example.co.uk/", "", false},
        {"https://co.uk/", "https://example.co.uk/", "", false},
        {"https://evil-example.com/", "https://example.com/", "", false},
        {"https://example.com.evil.net/login", "https://example.com/", "", false},
        {"https://example.com.evil.net/", "https://www.example.com/", "https://example.com/", false},
        {"https://accounts.example.com/", "https://www.example.com/", "", true},
        {"https://WWW.Example.COM./", "https://www.example.com/", "", true},
        {"http://www.example.com:8443/a", "https://example.com:444/b", "", true},
        // Scheme-less addresses as users type them.
        {"https://www.example.com/login", "www.example.com/login", "", true},
        {"https://mail.example.com/", "example.com", "", true},
        // The original site counts as well.
        {"https://id.provider.org/", "https://app.example.com/", "https://www.provider.org/", true},
        {"https://id.provider.org/", "", "https://provider.org", true},
        // Hosts that are public suffixes themselves (shared hosting) must be the same host.
        {"https://alice.github.io/", "https://bob.github.io/", "", false},
        {"https://alice.github.io/x", "https://alice.github.io/", "", true},
        {"https://github.io/", "https://alice.github.io/", "", false},
        // Addresses and localhost: exactly.
        {"http://127.0.0.1:8080/", "http://127.0.0.1/", "", true},
        {"http://127.0.0.2/", "http://127.0.0.1/", "", false},
        {"http://10.0.0.1/", "http://127.0.0.1/", "", false}, // both end in "0.1"
        {"http://[::1]/", "http://[::1]:9000/", "", true},
        {"http://[::1]/", "http://127.0.0.1/", "", false},
        {"http://[::ffff:127.0.0.1]/", "http://127.0.0.1/", "", true},
        {"http://localhost:3000/", "http://localhost/", "", true},
        {"http://evil.localhost/", "http://localhost/", "", false},
        {"http://localhost/", "http://127.0.0.1/", "", false},
        // International names, in either form.
        {"https://www.bücher.example.de/", "https://xn--bcher-kva.example.de/", "", true},
        {"https://login.xn--mnchen-3ya.de/", "https://münchen.de/", "", true},
        {"https://münchen.de/", "https://munchen.de/", "", false},
        // Pages without a host, and entries without an address.
        {"about:blank", "https://example.com/", "", false},
        {"file:///home/ann/example.com.html", "https://example.com/", "", false},
        {"data:text/html,example.com", "https://example.com/", "", false},
        {"https://example.com/", "", "", false},
    };
    // Only the page goes through QUrl here; both entry addresses go in as plain strings, so
    // IsSameSite itself has to parse scheme-less text such as "example.com". The failure message
    // names all three strings so that a failing row can be found.
    for (const Case& c : cases) {
        EXPECT_EQ(IsSameSite(QUrl(QString::fromUtf8(c.page)), QString::fromUtf8(c.website),
                             QString::fromUtf8(c.websiteF)),
                  c.same)
            << c.page << " vs " << c.website << " / " << c.websiteF;
    }
}

TEST(SameSite, RefusalNamesThePagesHostOnly)
{
    // Only the host is named, so the user name, password, port, path, query and fragment of the
    // address never reach the message.
    EXPECT_EQ(OtherSiteRefusal(QUrl("https://user:pw@evil.example.net:8443/login?token=secret#x")),
              "The page is on another site (evil.example.net), so nothing was filled in.");
    // A page with no host, such as about:blank, is named by its whole address.
    EXPECT_EQ(OtherSiteRefusal(QUrl("about:blank")),
              "The page is on another site (about:blank), so nothing was filled in.");
}
