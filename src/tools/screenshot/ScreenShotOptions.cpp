/*
 * Turns the web capture tool's Yes/No answers, format choice and settings into stored values and a
 * capture request. Read and Write go through ToolSettings in the [ScrShot] section, with one key
 * per ask item in ScreenShotAskItems order. Read keeps an answer only when it is 0, 1 or 2.
 * ScreenShotDownloadOptions starts from DefaultDownloadOptions and lets each set answer put or
 * clear flags: one flag per item through the AnswerOptions table, and a pair for UTF-8.
 * MakeScreenShotRequest adds the page size, time-out, file, format and greyscale answer to those
 * options.
 */
#include "tools/screenshot/ScreenShotOptions.h"

#include "tools/ToolSettings.h"

// The position of an item here is its answer index everywhere else: AnswerOptions, AskUtf8 (4),
// AskGreyscale (13), AskPromptToOverwrite (14) and ScreenShotQuestionWithoutEffect all count on
// it. Moving an item therefore moves its stored key and its meaning together.
const std::array<ScreenShotAskItem, ScreenShotAskCount> ScreenShotAskItems{{
    {"Allow Frames", "iniScrShotAllowFramesI"},
    {"Allow Images", "iniScrShotAllowImagesI"},
    {"Allow ActiveX", "iniScrShotAllowActiveXI"},
    {"Allow Java", "iniScrShotAllowJavaI"},
    {"Allow UTF8", "iniScrShotAllowUTF8I"},
    {"Allow Videos", "iniScrShotAllowVideosI"},
    {"Allow Offline", "iniScrShotAllowOfflineI"},
    {"Allow Ignore Cache", "iniScrShotAllowIngnoreI"},
    {"Allow Behaviors", "iniScrShotAllowBehI"},
    {"Allow Meta-Charset", "iniScrShotMetaI"},
    {"Allow Force Offline", "iniScrShotForceOfflineI"},
    {"Allow Client Pull", "iniScrShotClientPullI"},
    {"Allow Scripts", "iniScrShotAllowScriptsI"},
    {"Greyscale", "iniScrShotGrey"},
    {"Prompt to Overwrite", "iniScrShotOverwrite"},
}};

const QString ScreenShotSettings::Section = QStringLiteral("ScrShot");

namespace {

const QString MruCountKey = QStringLiteral("iniScrShotMRUCount");
const QString MruItemKey = QStringLiteral("iniScrShotMRU");
const QString FormatKey = QStringLiteral("iniScrShotExtA");
const QString TimeOutKey = QStringLiteral("iniScrShotTimeOut");

// The download option each answer governs, and whether its flag allows (set when allowed) or
// forbids (set when forbidden) what the caption names. "Allow Force Offline" (10) governs none: a
// Yes, which every answer starts as, would cut the capture's browser off the network, so it only
// keeps its stored value.
struct AnswerOption
{
    int item;
    TDownloadOption flag;
    // With flagAllows false the flag is set on a No. For item 0, a No sets DLCTL_NO_FRAMEDOWNLOAD
    // and a Yes clears it.
    bool flagAllows;
};

// Items 4 (UTF-8, which sets two flags), 10 (Force Offline), 13 and 14 are left out, so 11 of the
// 15 answers are listed.
constexpr std::array<AnswerOption, 11> AnswerOptions{{
    {0, DLCTL_NO_FRAMEDOWNLOAD, false},
    {1, DLCTL_DLIMAGES, true},
    {2, DLCTL_NO_RUNACTIVEXCTLS, false},
    {3, DLCTL_NO_JAVA, false},
    {5, DLCTL_VIDEOS, true},
    {6, DLCTL_OFFLINE, true},
    {7, DLCTL_PRAGMA_NO_CACHE, true},
    {8, DLCTL_NO_BEHAVIORS, false},
    {9, DLCTL_NO_METACHARSET, false},
    {11, DLCTL_NO_CLIENTPULL, false},
    {12, DLCTL_NO_SCRIPTS, false},
}};
constexpr int AskUtf8 = 4;

} // namespace

// Items 0, 1, 5, 7 and 11 to 14 fall to the default, so their rows stay answerable.
QString ScreenShotQuestionWithoutEffect(int item)
{
    switch (item) {
    case 2:
        return QStringLiteral("The browser runs no ActiveX controls");
    case 3:
        return QStringLiteral("The browser runs no Java applets");
    case AskUtf8:
        return QStringLiteral("The browser always sends addresses in UTF-8");
    case 6:
    case 10:
        // Offline the browser could show only what it already keeps, and each capture starts
        // with an empty cache of its own: every offline capture would be an error page.
        return QStringLiteral("Each capture starts with an empty cache: offline it would show nothing");
    case 8:
        return QStringLiteral("The browser has no behaviors");
    case 9:
        return QStringLiteral("The browser always reads the character set a page names");
    default:
        return QString();
    }
}

// This is a function-local static, built on the first call. Each entry's position is the format
// box's item index and the FormatIndex value that is stored.
const std::array<ScreenShotFormat, 4>& ScreenShotFormats()
{
    static const std::array<ScreenShotFormat, 4> formats{{
        {QStringLiteral("JPG"), ImageType::Jpeg, QStringLiteral("JPG"), QStringLiteral("JPG (*.jpg)")},
        {QStringLiteral("BMP"), ImageType::Bmp, QStringLiteral("BMP"), QStringLiteral("BMP (*.bmp)")},
        {QStringLiteral("PNG"), ImageType::Png, QStringLiteral("PNG"), QStringLiteral("PNG (*.png)")},
        {QStringLiteral("GIF"), ImageType::Gif, QStringLiteral("GIF"), QStringLiteral("GIF (*.gif)")},
    }};
    return formats;
}

const ScreenShotFormat& ScreenShotFormatAt(int index)
{
    const auto& formats = ScreenShotFormats();
    // A negative or too large index, such as a stored 7, gives JPG instead of reading past the
    // array.
    return index >= 0 && index < int(formats.size()) ? formats[index] : formats[0];
}

QString SwapImageExtension(const QString& fileName, const QString& formatText)
{
    if (fileName.trimmed().isEmpty())
        return fileName;
    // A dot before the last slash belongs to a folder. For "/tmp/a.b/shot", dot is 6 and slash is
    // 8, so the whole name is kept and "/tmp/a.b/shot.png" results. With neither a dot nor a
    // slash, both are -1 and the whole name is kept too.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const QString base = dot > slash ? fileName.left(dot) : fileName;
    return base + QLatin1Char('.') + formatText.toLower();
}

ScreenShotSettings ScreenShotSettings::Read(const QString& iniPath)
{
    // A missing key reads as its default here: format 0 (JPG), a time-out of 10, and Yes for each
    // answer.
    const ToolSettings ini(iniPath, Section);
    ScreenShotSettings settings;
    settings.FileNames = ini.ReadList(MruCountKey, MruItemKey);
    settings.FormatIndex = ini.ReadInteger(FormatKey, 0);
    settings.TimeOut = ini.ReadInteger(TimeOutKey, 10);
    for (int i = 0; i < ScreenShotAskCount; ++i) {
        const int answer = ini.ReadInteger(QString::fromLatin1(ScreenShotAskItems[i].key), AnswerYes);
        // A stored value outside 0 to 2, say 7, leaves the answer at AnswerNone from Answers{}, so
        // the dialog shows that row half checked.
        if (answer >= AnswerNone && answer <= AnswerNo)
            settings.Answers[i] = answer;
    }
    return settings;
}

bool ScreenShotSettings::Write(const QString& iniPath) const
{
    const ToolSettings ini(iniPath, Section);
    // Each write runs before its && test, so every value is tried even after one has failed.
    // written ends false if any single write failed.
    bool written = ini.WriteList(MruCountKey, MruItemKey, FileNames);
    written = ini.WriteInteger(FormatKey, FormatIndex) && written;
    written = ini.WriteInteger(TimeOutKey, TimeOut) && written;
    for (int i = 0; i < ScreenShotAskCount; ++i)
        written = ini.WriteInteger(QString::fromLatin1(ScreenShotAskItems[i].key), Answers[i]) && written;
    return written;
}

TDownloadOptions ScreenShotDownloadOptions(const ScreenShotAnswers& answers)
{
    // An unset answer leaves the default's flag as it was.
    TDownloadOptions options = DefaultDownloadOptions;
    for (const AnswerOption& option : AnswerOptions) {
        const int answer = answers[option.item];
        if (answer == AnswerNone)
            continue;
        const bool allowed = answer == AnswerYes;
        // The flag is set when the answer's sense matches the flag's. For item 1 (DLCTL_DLIMAGES,
        // which allows), a Yes sets the flag. For item 12 (DLCTL_NO_SCRIPTS, which forbids), a Yes
        // gives true == false, so the flag is cleared.
        options.setFlag(option.flag, allowed == option.flagAllows);
    }
    // A Yes sets the enable flag and clears the disable flag, and a No does the reverse, so a set
    // answer never leaves both set.
    if (answers[AskUtf8] != AnswerNone) {
        const bool allowed = answers[AskUtf8] == AnswerYes;
        options.setFlag(DLCTL_URL_ENCODING_ENABLE_UTF8, allowed);
        options.setFlag(DLCTL_URL_ENCODING_DISABLE_UTF8, !allowed);
    }
    return options;
}

TPageCaptureInfo MakeScreenShotRequest(const ScreenShotChoice& choice)
{
    TPageCaptureInfo info;
    info.CapturePageURL = choice.url;
    info.CapturePageWidth = choice.width;
    info.CapturePageHeight = choice.height;
    info.CaptureTimeoutSeconds = choice.timeOut;
    info.CaptureDownloadOptions = ScreenShotDownloadOptions(choice.answers);
    // ImageFilePath keeps the trailing slash: "/tmp/shot.jpg" gives "/tmp/". A bare name gives an
    // empty path, while ImageFileName always keeps the full name.
    const qsizetype slash = choice.fileName.lastIndexOf(QLatin1Char('/'));
    info.ImageFilePath = slash >= 0 ? choice.fileName.left(slash + 1) : QString();
    info.ImageFileName = choice.fileName;
    info.ImageFileType = ScreenShotFormatAt(choice.formatIndex).code;
    // No resizing and full quality, since the dialog offers neither setting.
    info.ImageResizePercent = 100;
    info.ImageCompressionQuality = 100;
    // Only a Yes turns greyscale on; an unset answer and a No both leave it off.
    info.ImageGrayscaleConvert = choice.answers[AskGreyscale] == AnswerYes;
    return info;
}
