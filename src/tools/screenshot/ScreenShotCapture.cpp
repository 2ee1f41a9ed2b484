/*
 * Runs a single page capture from the dialog's choice. The URL is checked first and a GIF choice
 * is refused; then the overwrite question is settled and a parser's engine captures the page, all
 * before MakeScreenShot returns. While the capture runs, m_parser lets Cancel reach the engine,
 * and runningChanged tells the dialog. The engine's status becomes the outcome, and the finished
 * request is kept in m_last.
 */
#include "tools/screenshot/ScreenShotCapture.h"

#include "capture/CaptureFiles.h"
#include "capture/PageCaptureEngine.h"
#include "capture/PageCaptureOptionsParser.h"
#include "toolkit/DialogService.h"
#include "tools/MruList.h"

#include <QFileInfo>
#include <memory>

ScreenShotCapture::ScreenShotCapture(CaptureBrowserFactory browserFactory, QObject* parent)
    : QObject(parent), m_browserFactory(std::move(browserFactory))
{
}

ScreenShotCapture::~ScreenShotCapture() = default;

// Any prompt answer other than Yes means the file is replaced without asking. False is returned
// only when the user declines to replace an existing file.
bool ScreenShotCapture::settleOverwrite(TPageCaptureInfo& info, int promptAnswer)
{
    if (promptAnswer != AnswerYes) {
        info.ImageFileOverwrite = true;
        return true;
    }
    // Without a file name the name comes from the page's title, known only after the capture: a
    // free name is taken then, and nothing is replaced.
    info.ImageFileOverwrite = false;
    if (info.ImageFileName.isEmpty())
        return true;
    const QString path = CaptureTargetPath(info);
    if (!QFileInfo::exists(path))
        return true;
    // Only an answer of 1 from AskYesNo counts as consent to replace.
    if (AskYesNo(QString(),
                 QStringLiteral("The file \"") + HtmlText(path) + QStringLiteral("\" already exists."),
                 QStringLiteral("Do you want to replace it?")) != 1)
        return false;
    info.ImageFileOverwrite = true;
    return true;
}

ScreenShotOutcome ScreenShotCapture::MakeScreenShot(ScreenShotChoice choice, QStringList& fileNames)
{
    QString url;
    QString refusal;
    if (!TPageCaptureOptionsParser::ValidateURL(choice.url, url, refusal)) {
        ShowInfo(QString(), HtmlText(refusal), QString());
        return ScreenShotOutcome::Refused;
    }
    choice.url = url;
    // Known before any page is loaded: a GIF capture could only end in failure.
    if (ScreenShotFormatAt(choice.formatIndex).code == ImageType::Gif) {
        ShowInfo(QString(),
                 HtmlText(QString::fromUtf8(GifNotWrittenText) + QStringLiteral(": choose JPG, BMP or PNG.")),
                 QString());
        return ScreenShotOutcome::Refused;
    }
    TPageCaptureInfo info = MakeScreenShotRequest(choice);
    if (!settleOverwrite(info, choice.answers[AskPromptToOverwrite]))
        return ScreenShotOutcome::Declined;

    TPageCaptureOptionsParser parser(m_browserFactory);
    // Points at a local parser and is cleared before the parser goes out of scope, so a Cancel
    // between runs does nothing.
    m_parser = &parser;
    m_cancelled = false;
    emit runningChanged(true);
    parser.Engine()->CapturePage(info);
    m_parser = nullptr;
    emit runningChanged(false);
    m_last = info;

    if (info.Status == CaptureStatus::Captured) {
        // The file name enters the MRU list only after a capture that succeeded.
        MruList::AddAfterUse(fileNames, choice.fileName);
        ShowInfo(QString(), HtmlText(info.Message), QString());
        return ScreenShotOutcome::Captured;
    }
    // Cancelled only when Cancel was called and the engine reports Terminated; any other end shows
    // the engine's message as a failure.
    if (m_cancelled && info.Status == CaptureStatus::Terminated)
        return ScreenShotOutcome::Cancelled;
    ShowInfo(QString(), HtmlText(info.Message), QString());
    return ScreenShotOutcome::Failed;
}

void ScreenShotCapture::Cancel()
{
    if (m_parser == nullptr)
        return;
    m_cancelled = true;
    m_parser->Engine()->Cancel();
}
