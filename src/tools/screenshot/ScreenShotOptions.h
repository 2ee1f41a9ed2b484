// What the web capture tool asks and keeps: its fifteen Yes/No answers, its image formats, its
// settings in [ScrShot], and the capture request made from what the user chose.
#pragma once

#include "capture/PageCaptureInfo.h"

#include <QString>
#include <QStringList>
#include <array>

// An answer of the Yes/No list, with the values the settings file stores.
enum ScreenShotAnswer
{
    AnswerNone = 0,
    AnswerYes = 1,
    AnswerNo = 2,
};

constexpr int ScreenShotAskCount = 15;
using ScreenShotAnswers = std::array<int, ScreenShotAskCount>;

// Indexes of the answers that are not download options.
constexpr int AskGreyscale = 13;
constexpr int AskPromptToOverwrite = 14;

struct ScreenShotAskItem
{
    const char* caption;
    const char* key;
};
extern const std::array<ScreenShotAskItem, ScreenShotAskCount> ScreenShotAskItems;

// Why the capture's browser cannot act on the answer of an item, or empty where it can. Such an
// item is shown but cannot be answered; its stored answer is kept.
QString ScreenShotQuestionWithoutEffect(int item);

struct ScreenShotFormat
{
    QString text;      // as the format box shows it
    quint8 code;       // the request's ImageFileType
    QString extension; // the file dialog's default extension
    QString filter;    // the file dialog's filter
};
// By the format box's item index: JPG, BMP, PNG, GIF.
const std::array<ScreenShotFormat, 4>& ScreenShotFormats();
// The format of an item index; JPG for an index outside the list.
const ScreenShotFormat& ScreenShotFormatAt(int index);

// The file name with its extension replaced by "." and the format text in lower case ("shot.jpg"
// becomes "shot.png" for PNG; a name without extension gets one). A name that is blank after
// trimming is returned as it is.
QString SwapImageExtension(const QString& fileName, const QString& formatText);

struct ScreenShotSettings
{
    static const QString Section;

    QStringList FileNames; // the file-name list, oldest first
    int FormatIndex = 0;
    int TimeOut = 10;
    // Before reading, every answer is unset; a missing key reads as Yes, a stored value other than
    // 0, 1 or 2 leaves the answer unset.
    ScreenShotAnswers Answers{};

    static ScreenShotSettings Read(const QString& iniPath);
    // False when a value could not be written.
    bool Write(const QString& iniPath) const;
};

// What the user chose in the dialog.
struct ScreenShotChoice
{
    QString url; // as validated
    QString fileName;
    int formatIndex = 0;
    int width = 800;
    int height = 600;
    int timeOut = 10;
    ScreenShotAnswers answers{};
};

// The download options from the answers 0 to 12: a Yes allows what the item's caption names and a
// No forbids it, whichever way the option's flag is put; an unset answer leaves the request's
// default. "Allow Force Offline" never takes the browser offline.
TDownloadOptions ScreenShotDownloadOptions(const ScreenShotAnswers& answers);

// The capture request for the choice. ImageFileOverwrite is left at the request's default: the
// overwrite question decides it (ScreenShotCapture).
TPageCaptureInfo MakeScreenShotRequest(const ScreenShotChoice& choice);
