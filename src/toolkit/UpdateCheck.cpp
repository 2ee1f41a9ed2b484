/*
 * Fetches a plain-text update list from the web, compares its listed version with the program's
 * own file version and reports the result through signals. CheckForUpdates runs one request at a
 * time and arms a single-shot timer that aborts it. replyFinished passes a good reply to evaluate,
 * which writes log lines, saves a parseable list locally and decides whether an update exists.
 * finish clears the busy flag and emits Finished. Static helpers give the list, download and
 * changes addresses, the local copy path, and start the downloader program.
 */
#include "toolkit/UpdateCheck.h"

#include "platform/AtomicFile.h"
#include "platform/HttpCheck.h"
#include "platform/IniFile.h"
#include "platform/SpecialFolders.h"
#include "store/Settings.h"
#include "store/VersionInfo.h"
#include "toolkit/VersionCompare.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

namespace {

const QString makerSite = QStringLiteral("https://www.morvenne.com");
// Width in characters of the wrapped program text in the log.
constexpr qsizetype programTextColumns = 58;

// One message for every failed download, a bad list address included.
const QString downloadIncomplete = QStringLiteral("Download is incomplete. Please try again.");

QString ownFileVersion()
{
    QString version;
    acVerInfo().FileVersion(false, version);
    return version;
}

// The text after the first "=" of the first line whose name is key, ignoring case.
std::optional<QString> listValue(const QStringList& lines, const QString& key)
{
    // Example: "Exe = 1.2" with key "exe": the trimmed name "Exe" matches and " 1.2" comes back
    // untrimmed, so callers trim; lines without "=" are skipped.
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0 && line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1);
    }
    return std::nullopt;
}

// Breaks text at blanks into lines of at most columns characters; a longer word keeps a line of
// its own.
QStringList wrapText(const QString& text, qsizetype columns)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList lines;
    QString line;
    for (const QString& word : text.split(blanks, Qt::SkipEmptyParts)) {
        // With 58 columns, a 55-character line and a 5-character word give 55 + 1 + 5 = 61 > 58,
        // so the line is stored first; the empty-line test lets an over-long word open a line of
        // its own.
        if (!line.isEmpty() && line.size() + 1 + word.size() > columns) {
            lines.append(line);
            line.clear();
        }
        line += line.isEmpty() ? word : QLatin1Char(' ') + word;
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

// Replaces the local copy only as a whole: a failed write keeps the previous good copy.
void saveLocalCopy(const QByteArray& body)
{
    ReplaceFileAtomically(UpdateCheck::LocalCopyPath(), body, nullptr);
}

bool isWebAddress(const QUrl& url)
{
    // Only http or https addresses with a host pass; any other configured value fails here.
    return url.isValid() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) &&
           !url.host().isEmpty();
}

} // namespace

QString GetExeFolder()
{
    // The trailing slash lets file names be appended directly.
    return AddTrailingSlash(QCoreApplication::applicationDirPath());
}

const QString UpdateCheck::SettingsSection = QStringLiteral("Update");
const QString UpdateCheck::SettingsKey = QStringLiteral("ListURL");
const QString UpdateCheck::DownloaderName = QStringLiteral("QuillabyDownloader.Exe");

UpdateCheck::UpdateCheck(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_timer(new QTimer(this)),
      m_ownVersion(ownFileVersion())
{
    m_timer->setSingleShot(true);
    // Aborting makes the reply finish with an error, so replyFinished reports that the check could
    // not be made.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_reply)
            m_reply->abort();
    });
}

UpdateCheck::~UpdateCheck()
{
    if (m_reply) {
        // Disconnecting first keeps the finished signal caused by abort from reaching
        // replyFinished on an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

QUrl UpdateCheck::DefaultListUrl()
{
    return QUrl(makerSite + QStringLiteral("/updates/quillaby.txt"));
}

QUrl UpdateCheck::ListUrl()
{
    // The options file can override the list address; without the key the default is used.
    const IniFile ini(GetOptionsIniPath());
    return QUrl(ini.ReadString(SettingsSection, SettingsKey, DefaultListUrl().toString()));
}

QUrl UpdateCheck::DownloadPageUrl()
{
    return QUrl(makerSite + QStringLiteral("/download.htm"));
}

QUrl UpdateCheck::ProductChangesUrl()
{
    return QUrl(makerSite + QStringLiteral("/vbulletin/forumdisplay.php?f=24"));
}

QString UpdateCheck::LocalCopyPath()
{
    return GetProductAppDataDir() + QStringLiteral("update-qvk.inf");
}

bool UpdateCheck::StartDownloader(const QString& folder)
{
    const QString program = AddTrailingSlash(folder) + DownloaderName;
    // A missing file gives false without trying; startDetached's own result covers a failed start,
    // with the folder as working directory.
    if (!QFileInfo(program).isFile())
        return false;
    return QProcess::startDetached(program, {}, folder);
}

std::optional<UpdateCheck::UpdateList> UpdateCheck::ParseUpdateList(const QByteArray& body)
{
    // Read as UTF-8; invalid bytes become replacement characters rather than failing.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(body);
    // CRLF is listed first so it counts as one break, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(lineBreak);

    const std::optional<QString> exe = listValue(lines, QStringLiteral("exe"));
    // A list counts only with an exe entry that parses as a version; the program entry is optional
    // and empty when absent.
    if (!exe || !ParseVersion(*exe))
        return std::nullopt;
    return UpdateList{exe->trimmed(),
                      listValue(lines, QStringLiteral("program")).value_or(QString()).trimmed()};
}

bool UpdateCheck::CheckForUpdates()
{
    // The only refusal: a refused call gets no Finished signal.
    if (m_busy)
        return false;
    m_busy = true;

    const QUrl url = ListUrl();
    if (!isWebAddress(url)) {
        // Reported like any other failed download, and as late as one.
        QTimer::singleShot(0, this, [this] {
            emit LogLine(downloadIncomplete);
            finish(Outcome::CouldNotCheck);
        });
        return true;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, HttpCheck::UserAgent);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateCheck::replyFinished);
    m_timer->start(m_timeLimit);
    return true;
}

void UpdateCheck::replyFinished()
{
    // m_reply is cleared first so the timer and the destructor no longer abort a finished reply;
    // the null check drops a finish with no request pending.
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    m_timer->stop();
    if (reply == nullptr)
        return;
    // Deleted later because this runs inside the reply's own signal.
    reply->deleteLater();

    // Only status 200 succeeds; any other, including 0 when the reply has no HTTP status, counts
    // as a failed download.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        emit LogLine(downloadIncomplete);
        finish(Outcome::CouldNotCheck);
        return;
    }
    finish(evaluate(reply->readAll()));
}

UpdateCheck::Outcome UpdateCheck::evaluate(const QByteArray& body)
{
    // A blank line separates this check's report from earlier log text.
    emit LogLine(QString());
    const std::optional<UpdateList> list = ParseUpdateList(body);
    if (!list) {
        emit LogLine(QStringLiteral("Error: Update List not found"));
        emit LogLine(QStringLiteral("Update Complete"));
        emit LogLine(QStringLiteral("On-Line Check Complete"));
        return Outcome::CouldNotCheck;
    }
    // Saved only after the list parsed, so an unusable reply never replaces the local copy.
    saveLocalCopy(body);

    // A program without a version of its own takes any listed version as newer.
    const VersionParts own = ParseVersion(m_ownVersion).value_or(VersionParts());
    // Dereferencing is sound because ParseUpdateList already checked the exe version; an equal
    // version is not newer and gives UpToDate.
    const bool newer = CompareVersions(*ParseVersion(list->exe), own) > 0;
    if (newer) {
        emit LogLine(QStringLiteral("Main Program Needs Updating."));
    } else {
        emit LogLine(QStringLiteral("Program is current."));
        emit LogLine(QStringLiteral("No need to update Program."));
    }
    if (!list->program.isEmpty()) {
        emit LogLine(QString());
        // The program text is one list line; splitting at blanks re-wraps it to 58 columns.
        for (const QString& line : wrapText(list->program, programTextColumns))
            emit LogLine(line);
    }
    emit LogLine(QStringLiteral("On-Line Check Complete"));
    return newer ? Outcome::UpdateAvailable : Outcome::UpToDate;
}

void UpdateCheck::finish(Outcome outcome)
{
    // Busy is cleared before the signal so a slot can start the next check at once.
    m_busy = false;
    m_outcome = outcome;
    emit Finished(outcome);
}
