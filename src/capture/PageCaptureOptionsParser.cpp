/*
 * Owns the capture tool's log and engine, the option name table and the address check. The
 * constructor fills the name map and, when no factory is given, supplies one that makes a headless
 * ChromiumCaptureBrowser for each capture. The engine holds a raw pointer to the log, so the
 * destructor ends the engine first. Option ids are positions in Options; the map keys are
 * upper-cased long names, short names and help aliases, so lookups ignore case and an unknown name
 * gives 0. ValidateURL trims the address, refuses it by its last four characters and by the scheme
 * before its first colon, and for a file address decodes percent escapes and requires an allowed
 * extension and an existing file.
 */
#include "capture/PageCaptureOptionsParser.h"

#include "capture/CaptureLog.h"
#include "capture/ChromiumCaptureBrowser.h"
#include "capture/PageCaptureEngine.h"

#include <QFileInfo>
#include <array>
#include <optional>

namespace {

// One option's two spellings; its position in Options is its id.
struct OptionName
{
    const char* longName;
    const char* shortName;
};

// Ids are indices: 0 is Unknown and 1 is Help, so reordering entries changes every id that callers
// pass to LongOptionName and ShortOptionName.
constexpr std::array<OptionName, 22> Options{{
    {"Unknown", "unk"},
    {"Help", "hlp"},
    {"CommandFileName", "cfn"},
    {"LogFileName", "lfn"},
    {"LogFileOption", "lfo"},
    {"MaxCaptureThreads", "mct"},
    {"BatchTimeoutSeconds", "bts"},
    {"GraphicalUserInterface", "gui"},
    {"ParseWithoutProcessing", "pwp"},
    {"CapturePageURL", "url"},
    {"CapturePageWidth", "cpw"},
    {"CapturePageHeight", "cph"},
    {"CaptureTimeoutSeconds", "cts"},
    {"CaptureMinProgressToKeep", "cmp"},
    {"CaptureDownloadOptions", "cdo"},
    {"ImageFilePath", "ifp"},
    {"ImageFileName", "ifn"},
    {"ImageFileType", "ift"},
    {"ImageResizePercent", "irp"},
    {"ImageCompressionQuality", "icq"},
    {"ImageGrayscaleConvert", "igc"},
    {"ImageFileOverwrite", "ifo"},
}};

QString trimBlanksAndControls(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= 0x20)
        ++start;
    while (end > start && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(start, end - start);
}

// Accepts both cases; -1 tells percentDecoded the escape is malformed.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%%" is a percent sign, "%" and two hex digits the byte they name; nothing for a malformed
// escape. A "+" stays a "+": in a file address it is part of the name, as the browser reads it.
std::optional<QString> percentDecoded(const QString& text)
{
    // Decoding works on the local 8-bit bytes, so an escape forms one byte of that encoding; "%41"
    // gives "A".
    const QByteArray bytes = text.toLocal8Bit();
    QByteArray decoded;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            decoded += bytes[i];
            continue;
        }
        if (i + 1 < bytes.size() && bytes[i + 1] == '%') {
            decoded += '%';
            ++i;
            continue;
        }
        // A "%" too near the end is malformed: in "a%2" the escape starts at index 1, and 1 + 2 is
        // not below the size 3.
        if (i + 2 >= bytes.size())
            return std::nullopt;
        const int high = hexDigit(bytes[i + 1]);
        const int low = hexDigit(bytes[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded += char(high * 16 + low);
        i += 2;
    }
    return QString::fromLocal8Bit(decoded);
}

QString quoted(const QString& text)
{
    return QStringLiteral("\"") + text + QStringLiteral("\"");
}

} // namespace

// m_log is declared, and so built, before the engine that receives its pointer.
TPageCaptureOptionsParser::TPageCaptureOptionsParser(CaptureBrowserFactory browserFactory)
    : m_log(std::make_unique<TLog>(false))
{
    InitOptionNames(m_optionNames);
    if (!browserFactory) {
        // A fresh browser is made for every capture; the engine calls the factory from the capture
        // thread.
        browserFactory = [] {
            BrowserLaunchOptions options;
            options.headless = true;
            return std::make_unique<ChromiumCaptureBrowser>(options);
        };
    }
    m_engine = std::make_unique<TMultithreadedPageCaptureEngine>(m_log.get(), std::move(browserFactory));
}

// The explicit resets keep the engine-before-log order even if the members are declared in another
// order.
TPageCaptureOptionsParser::~TPageCaptureOptionsParser()
{
    // The engine's threads write to the log: they end before it does.
    m_engine.reset();
    m_log.reset();
}

// Id 0 is never inserted, so OptionId's default of 0 marks an unknown name. Help also answers to
// "h" and "?". Since keys are upper-cased, "url", "URL" and "CapturePageURL" all give 9.
void TPageCaptureOptionsParser::InitOptionNames(QMap<QString, int>& names)
{
    names.clear();
    for (const char* help : {"Help", "hlp", "h", "?"})
        names.insert(QString::fromLatin1(help).toUpper(), 1);
    for (int id = 2; id < int(Options.size()); ++id) {
        names.insert(QString::fromLatin1(Options[id].longName).toUpper(), id);
        names.insert(QString::fromLatin1(Options[id].shortName).toUpper(), id);
    }
}

// An id outside the table gives a null string.
QString TPageCaptureOptionsParser::LongOptionName(int id)
{
    return id >= 0 && id < int(Options.size()) ? QString::fromLatin1(Options[id].longName) : QString();
}

QString TPageCaptureOptionsParser::ShortOptionName(int id)
{
    return id >= 0 && id < int(Options.size()) ? QString::fromLatin1(Options[id].shortName) : QString();
}

int TPageCaptureOptionsParser::OptionId(const QString& name) const
{
    return m_optionNames.value(name.toUpper(), 0);
}

// errorText is always cleared first, and value is written only when the address passes every
// check.
bool TPageCaptureOptionsParser::ValidateURL(const QString& url, QString& value, QString& errorText)
{
    errorText.clear();
    const QString u = trimBlanksAndControls(url);
    if (u.isEmpty()) {
        errorText = QStringLiteral("No URL was provided.");
        return false;
    }
    // Only the last four characters are compared, after lower-casing: "report.PDF" gives ".pdf"
    // and is refused.
    const QString e = u.right(4).toLower();
    static const QStringList blockedTypes{
        QStringLiteral(".exe"), QStringLiteral(".cab"), QStringLiteral(".tar"), QStringLiteral(".doc"),
        QStringLiteral(".xls"), QStringLiteral(".xlw"), QStringLiteral(".pdf"), QStringLiteral(".zip")};
    if (blockedTypes.contains(e)) {
        errorText = QStringLiteral("The URL string ") + quoted(u) + QStringLiteral(" references a ") +
                    quoted(e) + QStringLiteral(" file type, which is disallowed.");
        return false;
    }
    // Without a colon, the scheme checks are skipped; "localhost:8080/x" gives the scheme
    // "localhost", which is not in the list.
    const qsizetype colon = u.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const QString s = u.left(colon).toLower();
        // Script and source views are not pages to capture: they run or show code.
        static const QStringList blockedSchemes{
            QStringLiteral("javascript"), QStringLiteral("view-source"),
            QStringLiteral("acap"),       QStringLiteral("afs"),
            QStringLiteral("cid"),        QStringLiteral("data"),
            QStringLiteral("dav"),        QStringLiteral("fax"),
            QStringLiteral("ftp"),        QStringLiteral("gopher"),
            QStringLiteral("imap"),       QStringLiteral("ldap"),
            QStringLiteral("mailserver"), QStringLiteral("mailto"),
            QStringLiteral("mid"),        QStringLiteral("modem"),
            QStringLiteral("news"),       QStringLiteral("nfs"),
            QStringLiteral("nntp"),       QStringLiteral("opaquelocktoken"),
            QStringLiteral("pop"),        QStringLiteral("prospero"),
            QStringLiteral("rtsp"),       QStringLiteral("service"),
            QStringLiteral("sip"),        QStringLiteral("tel"),
            QStringLiteral("telnet"),     QStringLiteral("tip"),
            QStringLiteral("tn3270"),     QStringLiteral("vemmi"),
            QStringLiteral("wais"),       QStringLiteral("z39.50r"),
            QStringLiteral("z39.50s"),    QStringLiteral("pnm")};
        if (blockedSchemes.contains(s)) {
            errorText = QStringLiteral("The URL string ") + quoted(u) +
                        QStringLiteral(" includes a protocol reference of \"") + s +
                        QStringLiteral(":\", which is disallowed.");
            return false;
        }
        // s is lower-cased, so "FILE:" also matches; mid(5) drops the five characters of "file:"
        // as typed.
        if (s == QLatin1String("file")) {
            // file:///home/a.html, file://localhost/home/a.html and file:/home/a.html all name
            // /home/a.html.
            QString f = u.mid(5);
            if (f.startsWith(QLatin1String("//"))) {
                f = f.mid(2);
                // mid(9) keeps the slash: "localhost/home/a.html" becomes "/home/a.html".
                if (f.startsWith(QLatin1String("localhost/"), Qt::CaseInsensitive))
                    f = f.mid(9);
            }
            const std::optional<QString> decoded = percentDecoded(f);
            if (!decoded) {
                errorText =
                    QStringLiteral("The URL string ") + quoted(u) +
                    QStringLiteral(" references a local file whose name has a malformed percent escape "
                                   "(a \"%\" must be followed by two hexadecimal digits).");
                return false;
            }
            f = *decoded;
            // The extension is taken only after the last slash: "/a.b/c" has none and is refused.
            // The comparison is case-sensitive, so ".HTML" is refused too.
            const qsizetype dot = f.lastIndexOf(QLatin1Char('.'));
            const qsizetype slash = f.lastIndexOf(QLatin1Char('/'));
            const QString x = dot > slash ? f.mid(dot) : QString();
            static const QStringList allowed{QStringLiteral(".html"), QStringLiteral(".htm"),
                                             QStringLiteral(".txt"), QStringLiteral(".xml")};
            if (!allowed.contains(x)) {
                errorText =
                    QStringLiteral("The URL string ") + quoted(u) +
                    QStringLiteral(" references a local file of type ") + quoted(x) +
                    QStringLiteral(", which is disallowed (only .html, .htm, .txt, and .xml file extensions "
                                   "are permitted for local files).");
                return false;
            }
            // The decoded name is checked; a relative one such as "file:a.html" is looked up from
            // the current directory.
            if (!QFileInfo(f).isFile()) {
                errorText = QStringLiteral("The URL string ") + quoted(u) +
                            QStringLiteral(" references a local file named ") + quoted(f) +
                            QStringLiteral(", but the file does not exist.");
                return false;
            }
        }
    }
    // value keeps the address as given, escapes included; only the file check used the decoded
    // name.
    value = u;
    return true;
}
