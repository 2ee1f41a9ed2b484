// The table of capture option names and the check of addresses before a capture.
#include "capture/PageCaptureEngine.h"
#include "capture/PageCaptureOptionsParser.h"
#include "support/TestApplication.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Registers the test application environment with GoogleTest, which takes ownership and sets it up
// before any test runs; the pointer is kept only so the call runs during static initialisation.
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new testsupport::ApplicationEnvironment);

// The loop covers ids 2 to 21: forty names if each long and short name differs, which together
// with the four help aliases of id 1 would account for the forty-four entries.
TEST(PageCaptureOptionsTest, TheOptionTableHoldsFortyFourNames)
{
    QMap<QString, int> names;
    // InitOptionNames is static and fills a map the caller supplies, so the table can be built
    // without a parser object.
    TPageCaptureOptionsParser::InitOptionNames(names);
    EXPECT_EQ(names.size(), 44);
    EXPECT_EQ(names.value("URL"), 9);
    EXPECT_EQ(names.value("?"), 1);
    EXPECT_EQ(names.value("H"), 1);
    EXPECT_EQ(names.value("HLP"), 1);
    EXPECT_EQ(names.value("HELP"), 1);
    EXPECT_FALSE(names.contains("UNKNOWN"));
    for (int id = 2; id <= 21; ++id) {
        // Both names are upper-cased before the lookup, so the table's keys are upper-case; the
        // streamed id names the failing option in the test output.
        EXPECT_EQ(names.value(TPageCaptureOptionsParser::LongOptionName(id).toUpper()), id) << id;
        EXPECT_EQ(names.value(TPageCaptureOptionsParser::ShortOptionName(id).toUpper()), id) << id;
    }
    EXPECT_EQ(TPageCaptureOptionsParser::LongOptionName(21), "ImageFileOverwrite");
    EXPECT_EQ(TPageCaptureOptionsParser::ShortOptionName(14), "cdo");
    // Id 0 stands for no option: it has the long name "Unknown", and OptionId returns it for any
    // name missing from the table.
    EXPECT_EQ(TPageCaptureOptionsParser::LongOptionName(0), "Unknown");

    TPageCaptureOptionsParser parser;
    // A parser's own table must equal the one the static function builds.
    EXPECT_EQ(parser.OptionNames(), names);
    // A mixed-case long name and a lower-case short name both resolve, so OptionId folds case
    // before it looks the name up.
    EXPECT_EQ(parser.OptionId("CapturePageWidth"), 10);
    EXPECT_EQ(parser.OptionId("icq"), 19);
    EXPECT_EQ(parser.OptionId("nonsense"), 0);
    EXPECT_NE(parser.Engine(), nullptr);
    EXPECT_NE(parser.Log(), nullptr);
}

TEST(PageCaptureOptionsTest, ValidateURLAcceptsPagesAndRefusesTheRest)
{
    // Creates empty local files for the file-URL cases; the space, plus, percent sign and
    // upper-case extension in the names exercise percent-decoding and case rules, and
    // QTemporaryDir deletes them afterwards.
    QTemporaryDir folder;
    for (const char* name :
         {"a b.html", "page.htm", "notes.txt", "data.xml", "a+b.html", "100%.html", "x.HTML"}) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString f = folder.path();
    struct Case
    {
        QString url;
        bool accepted;
        QString valueOrError;
    };
    // The refused extension appears lower-cased (".pdf" for "report.PDF"), so the remote type
    // check ignores case.
    const auto refusedType = [](const QString& u, const QString& e) {
        return QStringLiteral("The URL string \"%1\" references a \"%2\" file type, which is disallowed.")
            .arg(u, e);
    };
    const auto refusedScheme = [](const QString& u, const QString& s) {
        return QStringLiteral(
                   "The URL string \"%1\" includes a protocol reference of \"%2:\", which is disallowed.")
            .arg(u, s);
    };
    // Here the extension keeps its case (".HTML"), so a local "x.HTML" is refused even though the
    // file exists: the local check is case-sensitive.
    const auto refusedLocalType = [](const QString& u, const QString& x) {
        return QStringLiteral(
                   "The URL string \"%1\" references a local file of type \"%2\", which is disallowed "
                   "(only .html, .htm, .txt, and .xml file extensions are permitted for local files).")
            .arg(u, x);
    };
    // "%2" followed by "." lacks a second hex digit, and "%zz" has none.
    const QString missing = "file://" + f + "/gone.html";
    const QString badEscape = "file://" + f + "/a%2.html";
    const QString badDigits = "file://" + f + "/a%zz.html";
    // Accepted values come back trimmed of surrounding whitespace but otherwise unchanged, scheme
    // case included. Schemes are matched without regard to case ("FTP" is reported as "ftp").
    // Local paths are percent-decoded before the existence check: "a%20b.html" finds "a b.html"
    // and "100%25.html" finds "100%.html", while "+" stays literal.
    const Case cases[] = {
        {"  http://example.com/  \t", true, "http://example.com/"},
        {"HTTPS://example.com/", true, "HTTPS://example.com/"},
        {"example.com", true, "example.com"},
        {"about:blank", true, "about:blank"},
        {"http://example.com/report.docx", true, "http://example.com/report.docx"},
        {"", false, "No URL was provided."},
        {" \t\n", false, "No URL was provided."},
        {"http://example.com/report.PDF", false, refusedType("http://example.com/report.PDF", ".pdf")},
        {"http://example.com/setup.exe", false, refusedType("http://example.com/setup.exe", ".exe")},
        {"FTP://example.com/", false, refusedScheme("FTP://example.com/", "ftp")},
        {"mailto:someone@example.com", false, refusedScheme("mailto:someone@example.com", "mailto")},
        {"data:text/html,hi", false, refusedScheme("data:text/html,hi", "data")},
        {"javascript:alert(1)", false, refusedScheme("javascript:alert(1)", "javascript")},
        {"JavaScript:void(0)", false, refusedScheme("JavaScript:void(0)", "javascript")},
        {"view-source:http://example.com/", false,
         refusedScheme("view-source:http://example.com/", "view-source")},
        {"file://" + f + "/a%20b.html", true, "file://" + f + "/a%20b.html"},
        {"file://localhost" + f + "/page.htm", true, "file://localhost" + f + "/page.htm"},
        {"file:" + f + "/notes.txt", true, "file:" + f + "/notes.txt"},
        {"file://" + f + "/data.xml", true, "file://" + f + "/data.xml"},
        {"file://" + f + "/a+b.html", true, "file://" + f + "/a+b.html"},
        {"file://" + f + "/100%25.html", true, "file://" + f + "/100%25.html"},
        {"file://" + f + "/x.HTML", false, refusedLocalType("file://" + f + "/x.HTML", ".HTML")},
        {"file://" + f + "/shot.png", false, refusedLocalType("file://" + f + "/shot.png", ".png")},
        {"file://" + f + "/noext", false, refusedLocalType("file://" + f + "/noext", "")},
        {missing, false,
         QStringLiteral(
             "The URL string \"%1\" references a local file named \"%2\", but the file does not exist.")
             .arg(missing, f + "/gone.html")},
        {badEscape, false,
         QStringLiteral(
             "The URL string \"%1\" references a local file whose name has a malformed percent escape "
             "(a \"%\" must be followed by two hexadecimal digits).")
             .arg(badEscape)},
        {badDigits, false,
         QStringLiteral(
             "The URL string \"%1\" references a local file whose name has a malformed percent escape "
             "(a \"%\" must be followed by two hexadecimal digits).")
             .arg(badDigits)},
    };
    for (const Case& c : cases) {
        // The sentinels show that ValidateURL writes the value only on success and leaves it
        // untouched on failure, and that it clears the error on success.
        QString value = QStringLiteral("unchanged");
        QString error = QStringLiteral("stale");
        const bool accepted = TPageCaptureOptionsParser::ValidateURL(c.url, value, error);
        EXPECT_EQ(accepted, c.accepted) << c.url.toStdString();
        if (c.accepted) {
            EXPECT_EQ(value, c.valueOrError) << c.url.toStdString();
            EXPECT_TRUE(error.isEmpty());
        } else {
            EXPECT_EQ(error, c.valueOrError) << c.url.toStdString();
            EXPECT_EQ(value, QStringLiteral("unchanged"));
        }
    }
}

} // namespace
