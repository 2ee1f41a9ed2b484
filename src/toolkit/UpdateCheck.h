// The on-line update check: fetches the maker's update list, compares the version it names with
// the program's own and says whether a newer version exists. No widgets; the "Auto-Update" dialog
// owns one and shows its log lines.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The folder of the running program, with a trailing "/".
QString GetExeFolder();

class UpdateCheck : public QObject
{
    Q_OBJECT

public:
    enum class Outcome
    {
        UpdateAvailable,
        UpToDate,
        CouldNotCheck,
    };
    Q_ENUM(Outcome)

    // The keys of the update list that the check reads.
    struct UpdateList
    {
        QString exe;     // the newest version, "major.minor.release.build"
        QString program; // free text about the newest version
    };

    explicit UpdateCheck(QObject* parent = nullptr);
    ~UpdateCheck() override;

    // The settings file's section and key that hold the update list's address.
    static const QString SettingsSection;
    static const QString SettingsKey;
    static QUrl DefaultListUrl();
    // The address from the settings, or the default when none is set.
    static QUrl ListUrl();
    static QUrl DownloadPageUrl();
    static QUrl ProductChangesUrl();
    // Where the last good update list is kept.
    static QString LocalCopyPath();

    static const QString DownloaderName;
    // Starts the downloader program in folder (with folder as its working folder); false when it
    // is missing or cannot be started.
    static bool StartDownloader(const QString& folder);

    // The list's keys from its text; nothing when it names no readable version, whatever else
    // it holds.
    static std::optional<UpdateList> ParseUpdateList(const QByteArray& body);

    // The fetch gives up after this long.
    std::chrono::milliseconds timeLimit() const { return m_timeLimit; }
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    // The version the list is compared with; the program's own file version unless set.
    QString ownVersion() const { return m_ownVersion; }
    void setOwnVersion(const QString& version) { m_ownVersion = version; }

    bool Busy() const { return m_busy; }
    // Starts a check; it reports its lines through LogLine and ends with Finished. False (and
    // nothing happens) while a check runs.
    bool CheckForUpdates();
    // The outcome of the last finished check.
    Outcome outcome() const { return m_outcome; }

signals:
    void LogLine(const QString& line);
    void Finished(UpdateCheck::Outcome outcome);

private:
    void replyFinished();
    Outcome evaluate(const QByteArray& body);
    void finish(Outcome outcome);

    QNetworkAccessManager* m_network;
    QTimer* m_timer;
    QPointer<QNetworkReply> m_reply;
    std::chrono::milliseconds m_timeLimit{15000};
    QString m_ownVersion;
    bool m_busy = false;
    Outcome m_outcome = Outcome::CouldNotCheck;
};
