// One page capture: what to capture and how to save it, and, after the capture, how it ended.
#pragma once

#include <QByteArray>
#include <QFlags>
#include <QString>
#include <QtGlobal>

// What the capture's browser may download and run, with the values the earlier, Windows-hosted
// program stored for them, so that saved sets keep their meaning. A flag that allows (DLIMAGES,
// VIDEOS) allows when set; a flag that forbids (NO_SCRIPTS, NO_FRAMEDOWNLOAD, ...) forbids when set.
enum TDownloadOption : quint32
{
    DLCTL_DLIMAGES = 0x00000010,
    DLCTL_VIDEOS = 0x00000020,
    DLCTL_BGSOUNDS = 0x00000040,
    DLCTL_NO_SCRIPTS = 0x00000080,
    DLCTL_NO_JAVA = 0x00000100,
    DLCTL_NO_RUNACTIVEXCTLS = 0x00000200,
    DLCTL_NO_DLACTIVEXCTLS = 0x00000400,
    DLCTL_DOWNLOADONLY = 0x00000800,
    DLCTL_NO_FRAMEDOWNLOAD = 0x00001000,
    DLCTL_RESYNCHRONIZE = 0x00002000,
    DLCTL_PRAGMA_NO_CACHE = 0x00004000,
    DLCTL_NO_BEHAVIORS = 0x00008000,
    DLCTL_NO_METACHARSET = 0x00010000,
    DLCTL_URL_ENCODING_DISABLE_UTF8 = 0x00020000,
    DLCTL_URL_ENCODING_ENABLE_UTF8 = 0x00040000,
    DLCTL_NOFRAMES = 0x00080000,
    DLCTL_FORCEOFFLINE = 0x10000000,
    DLCTL_NO_CLIENTPULL = 0x20000000,
    DLCTL_SILENT = 0x40000000,
    // Offline only when the machine has no connection.
    DLCTL_OFFLINE = 0x80000000
};
Q_DECLARE_FLAGS(TDownloadOptions, TDownloadOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDownloadOptions)

constexpr TDownloadOptions DefaultDownloadOptions =
    TDownloadOptions(DLCTL_DLIMAGES | DLCTL_NO_JAVA | DLCTL_NO_RUNACTIVEXCTLS | DLCTL_NO_DLACTIVEXCTLS |
                     DLCTL_NO_BEHAVIORS | DLCTL_NO_METACHARSET | DLCTL_URL_ENCODING_ENABLE_UTF8 |
                     DLCTL_NO_CLIENTPULL | DLCTL_SILENT | DLCTL_OFFLINE);

namespace CaptureStatus {
constexpr quint8 NotStarted = 0;
constexpr quint8 Capturing = 1;
constexpr quint8 Captured = 2;
constexpr quint8 TimedOut = 3;
constexpr quint8 Failed = 4;
constexpr quint8 Terminated = 5;
} // namespace CaptureStatus

namespace ImageType {
constexpr quint8 Png = 0;
constexpr quint8 Jpeg = 1;
constexpr quint8 Bmp = 2;
constexpr quint8 Gif = 3;
} // namespace ImageType

struct TPageCaptureInfo
{
    QString CapturePageURL;
    qint32 CapturePageWidth = 800;
    qint32 CapturePageHeight = 600;
    qint32 CaptureTimeoutSeconds = 60;
    // A page that times out at or above this completion percent is still captured.
    qint32 CaptureMinProgressToKeep = 100;
    TDownloadOptions CaptureDownloadOptions = DefaultDownloadOptions;
    QString ImageFilePath; // folder for an ImageFileName without one
    QString ImageFileName; // after a save, the path written
    quint8 ImageFileType = ImageType::Png;
    qint32 ImageResizePercent = 100; // carried, not consulted
    qint32 ImageCompressionQuality = 80;
    bool ImageGrayscaleConvert = false; // JPEG only
    bool ImageFileOverwrite = true;
    qint32 UniqueSuffix = 0;
    quint8 Status = CaptureStatus::NotStarted;
    QString Message;
    QByteArray ImageStream; // the encoded image
    QString PageTitle;
};
