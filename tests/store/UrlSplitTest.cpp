#include "store/UrlSplit.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase
{
    const char* url;
    const char* currentPath;
    const char* proto;
    const char* user;
    const char* pass;
    const char* host;
    const char* port;
    const char* path;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << '"' << c.url << "\" in \"" << c.currentPath << '"';
}

class SplitUrlTest : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitUrlTest, SplitsIntoParts)
{
    const SplitCase& c = GetParam();
    QString proto = QStringLiteral("stale"), user = proto, pass = proto, host = proto, port = proto;
    QString path = QString::fromUtf8(c.currentPath);
    SplitURL(QString::fromUtf8(c.url), proto, user, pass, host, port, path);
    EXPECT_EQ(proto, QString::fromUtf8(c.proto));
    EXPECT_EQ(user, QString::fromUtf8(c.user));
    EXPECT_EQ(pass, QString::fromUtf8(c.pass));
    EXPECT_EQ(host, QString::fromUtf8(c.host));
    EXPECT_EQ(port, QString::fromUtf8(c.port));
    EXPECT_EQ(path, QString::fromUtf8(c.path));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitUrlTest,
    testing::Values(
        // url, current path; then proto, user, pass, host, port, path
        //       path
        SplitCase{"http://example.com/login", "", "http", "", "", "example.com", "", "/login"},
        SplitCase{"https://joe:s3cret@bank.example:8443/a/b?x=1", "", "https", "joe", "s3cret",
                  "bank.example", "8443", "/a/b?x=1"},
        SplitCase{"ftp://anon@files.example/pub/", "", "ftp", "anon", "", "files.example", "", "/pub/"},
        SplitCase{"HTTP://Example.COM", "", "http", "", "", "Example.COM", "", ""},
        SplitCase{"http://host:8080", "", "http", "", "", "host", "8080", ""},
        SplitCase{"http://host?next=/a/b", "", "http", "", "", "host", "", "?next=/a/b"},
        SplitCase{"http://a:b:c@host/", "", "http", "a", "b:c", "host", "", "/"},
        SplitCase{"http://me@work@host/", "", "http", "me@work", "", "host", "", "/"},
        SplitCase{"svn+ssh://repo.example/trunk", "", "svn+ssh", "", "", "repo.example", "", "/trunk"},
        SplitCase{"http://[2001:db8::1]:8080/p", "", "http", "", "", "2001:db8::1", "8080", "/p"},
        SplitCase{"http://u:p@[::1]/", "", "http", "u", "p", "::1", "", "/"},
        SplitCase{"http://", "", "http", "", "", "", "", ""},
        // Without a scheme.
        SplitCase{"www.example.com:81/x", "", "", "", "", "www.example.com", "81", "/x"},
        SplitCase{"example.com", "", "", "", "", "example.com", "", ""},
        SplitCase{"mailto:someone@example.com", "", "mailto", "someone", "", "example.com", "", ""},
        SplitCase{"MailTo:a@b.example", "", "mailto", "a", "", "b.example", "", ""},
        SplitCase{"/index.html", "/old", "http", "", "", "", "", "/index.html"},
        SplitCase{"//cdn.example/x.js", "", "http", "", "", "cdn.example", "", "/x.js"},
        SplitCase{"http:/start", "", "http", "", "", "", "", "/start"},
        SplitCase{"", "/dir/a.html", "", "", "", "", "", ""},
        // Relative to the current document.
        SplitCase{"./b.html", "/dir/a.html", "", "", "", "", "", "/dir/b.html"},
        SplitCase{"./b.html", "a.html", "", "", "", "", "", "/b.html"},
        SplitCase{"../b.html", "/a/b/c.html", "", "", "", "", "", "/a/b.html"},
        SplitCase{"../../x?y=1", "/a/b/c.html", "", "", "", "", "", "/x?y=1"},
        SplitCase{"../../../x", "/a/b", "", "", "", "", "", "/x"},
        SplitCase{"../x", "", "", "", "", "", "", "/x"}));

TEST(SplitUrlTest, MalformedSchemeCountsAsHttp)
{
    for (const char* url : {"my_app://host/x", "h t://host/", "Ex@mple://host"}) {
        QString proto, user, pass, host, port, path;
        SplitURL(QString::fromUtf8(url), proto, user, pass, host, port, path);
        EXPECT_EQ(proto, QStringLiteral("http")) << url;
    }
}

struct PosCase
{
    const char* sub;
    const char* s;
    int count;
    int position;
};

void PrintTo(const PosCase& c, std::ostream* os)
{
    *os << '"' << c.sub << "\" in \"" << c.s << "\" count " << c.count;
}

class NthPosTest : public testing::TestWithParam<PosCase>
{
};

TEST_P(NthPosTest, FindsOccurrence)
{
    const PosCase& c = GetParam();
    EXPECT_EQ(NthPos(QString::fromUtf8(c.sub), QString::fromUtf8(c.s), c.count), c.position);
}

INSTANTIATE_TEST_SUITE_P(Cases, NthPosTest,
                         testing::Values(PosCase{"/", "/a/b/c", -1, 5}, PosCase{"/", "/", -1, 1},
                                         PosCase{"/", "abc", -1, 0}, PosCase{"ab", "abxab", -1, 4},
                                         PosCase{"", "abc", -1, 0}, PosCase{"x", "", -1, 0},
                                         PosCase{"/", "/a/b", -2, 1}, PosCase{"/", "/a/b", -3, 0},
                                         PosCase{"/", "/a/b", 1, 1}, PosCase{"/", "/a/b", 2, 3},
                                         PosCase{"/", "/a/b", 3, 0}, PosCase{"/", "/a/b", 0, 0}));

} // namespace
