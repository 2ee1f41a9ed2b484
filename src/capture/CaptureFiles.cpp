/*
 * Builds a file name for a captured page from its title or URL, picks a free name in a folder,
 * encodes the image and writes it. CaptureTargetPath joins the request's name, extension and
 * folder into a target. SaveImageFile then writes the bytes in one of two ways. With overwrite, it
 * replaces the target atomically. Otherwise it claims the first free name, and the claim callback
 * passed to MakeUniquePath writes the file itself, so a name counts as taken only once the picture
 * is there. Write failures come back in SaveResult, while running out of names raises
 * CaptureFileError.
 */
#include "capture/CaptureFiles.h"

#include "capture/PageCaptureInfo.h"
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

// Qt maps PNG "quality" q to zlib level (100 - q) * 9 / 91: 80 gives level 1.
constexpr int PngSaveQuality = 80;

bool isBlankOrControl(QChar c)
{
    // Every code unit at or below space counts, so tabs, newlines and other C0 controls are
    // trimmed along with spaces.
    return c.unicode() <= 0x20;
}

QString trimBlanksAndControls(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlankOrControl(text[start]))
        ++start;
    while (end > start && isBlankOrControl(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// The name's extension from its last dot, when that dot is in the file name itself.
qsizetype extensionStart(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    // A dot before the last slash belongs to a folder: "a.b/c" gives -1, while "a/c.png" gives 3.
    return dot > slash ? dot : -1;
}

QString withTrailingSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

} // namespace

QString ImageFileExt(quint8 imageType)
{
    switch (imageType) {
    case ImageType::Png:
        return QStringLiteral(".png");
    case ImageType::Jpeg:
        return QStringLiteral(".jpg");
    case ImageType::Bmp:
        return QStringLiteral(".bmp");
    case ImageType::Gif:
        return QStringLiteral(".gif");
    default:
        return QStringLiteral(".UnknownImageFileType");
    }
}

QString FileNameFromText(const QString& text)
{
    QString name = trimBlanksAndControls(text);
    const qsizetype scheme = name.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        name = name.mid(scheme + 3);
    for (const QChar delimiter : {QLatin1Char('/'), QLatin1Char('\\')}) {
        const qsizetype at = name.indexOf(delimiter);
        if (at >= 0)
            name = name.left(at);
    }
    if (name.left(4).compare(QLatin1String("www."), Qt::CaseInsensitive) == 0)
        name = name.mid(4);
    static const QStringList domains{QStringLiteral(".com"), QStringLiteral(".net"), QStringLiteral(".org"),
                                     QStringLiteral(".edu"), QStringLiteral(".gov"), QStringLiteral(".biz")};
    // Only the last four characters are compared, case-insensitively, so only these three-letter
    // endings go; ".info" or ".co.uk" stay.
    if (domains.contains(name.right(4).toLower()))
        name.chop(4);
    static const QString forbidden = QStringLiteral("\"*/:<>?\\|");
    for (QChar& c : name) {
        if (forbidden.contains(c))
            c = QLatin1Char(' ');
    }
    QString collapsed;
    for (const QChar c : name) {
        // Leading and repeated spaces are dropped, so forbidden characters that became spaces
        // collapse: "a<>b" becomes "a b".
        if (c == QLatin1Char(' ') && (collapsed.isEmpty() || collapsed.endsWith(QLatin1Char(' '))))
            continue;
        collapsed += c;
    }
    if (collapsed.endsWith(QLatin1Char(' ')))
        collapsed.chop(1);
    // The name is cut to 60 code units and trimmed again, because the cut can leave a blank at its
    // end.
    collapsed = trimBlanksAndControls(collapsed.left(60));
    // A lone character whose low byte is above 126 gives an empty name, which sends
    // MakeImageFileName on to the URL or "Untitled".
    if (collapsed.size() == 1 && (collapsed[0].unicode() & 0xFF) > 126)
        collapsed.clear();
    return collapsed;
}

QString MakeImageFileName(const QString& url, const QString& title)
{
    QString name = FileNameFromText(title);
    // An empty title, or one carrying the browser's "Cannot find server" text, falls back to a
    // name made from the URL.
    if (name.isEmpty() || name.contains(QLatin1String("Cannot find server")))
        name = FileNameFromText(url);
    if (name.isEmpty())
        name = QStringLiteral("Untitled");
    return name;
}

QString MakeUniquePath(const QString& name, const QString& folder, const QString& suffix,
                       const ClaimFile& claim)
{
    QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        trimmed = QStringLiteral("file");
    const QString directory = withTrailingSlash(folder);
    const qsizetype dot = extensionStart(trimmed);
    const QString base = dot >= 0 ? trimmed.left(dot) : trimmed;
    const QString extension = dot >= 0 ? trimmed.mid(dot) : QString();
    // With no claim callback, a name is free when no file exists there; that check and any later
    // write are separate steps.
    const ClaimFile free = claim ? claim : [](const QString& path) { return !QFileInfo::exists(path); };

    const QString first = base + suffix + extension;
    if (free(directory + first))
        return first;
    // For base "page", suffix " 7" and extension ".png", the names tried are "page 7.png", then
    // "page 7 1.png" through "page 7 999.png".
    for (int i = 1; i <= 999; ++i) {
        const QString candidate = base + suffix + QLatin1Char(' ') + QString::number(i) + extension;
        if (free(directory + candidate))
            return candidate;
    }
    throw CaptureFileError(QStringLiteral("Failed to generate a unique path from ") + directory +
                           QStringLiteral(" and ") + first);
}

int ClampJpegQuality(qint32 quality)
{
    return qBound(1, quality, 100);
}

std::optional<QByteArray> RecodeJPEG(int scale, const QByteArray& jpeg, bool grayscale, int quality)
{
    if (jpeg.isEmpty())
        return std::nullopt;
    QBuffer input;
    input.setData(jpeg);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input, "jpeg");
    // The reader decodes at the reduced size directly: scale 2 on an 800x600 JPEG yields 400x300.
    if (scale > 1 && reader.size().isValid())
        reader.setScaledSize(reader.size() / scale);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (grayscale)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray output;
    QBuffer buffer(&output);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", ClampJpegQuality(quality)))
        return std::nullopt;
    return output;
}

EncodedImage EncodeImage(const QImage& image, quint8 imageType, qint32 quality, bool grayscale)
{
    EncodedImage encoded;
    QBuffer buffer(&encoded.stream);
    buffer.open(QIODevice::WriteOnly);
    switch (imageType) {
    case ImageType::Png:
        // A light zlib level: a page image is written in a fraction of the default level's time,
        // for a file a little larger.
        image.save(&buffer, "PNG", PngSaveQuality);
        break;
    case ImageType::Jpeg: {
        encoded.jpegQuality = ClampJpegQuality(quality);
        // JPEG holds no alpha, so the image is converted to RGB888 first; a grayscale request then
        // decodes and re-encodes at the same quality, and a failed recode leaves an empty stream.
        image.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPEG", encoded.jpegQuality);
        buffer.close();
        if (grayscale) {
            std::optional<QByteArray> grey = RecodeJPEG(1, encoded.stream, true, encoded.jpegQuality);
            encoded.stream = grey ? *grey : QByteArray();
        }
        break;
    }
    case ImageType::Bmp:
        image.save(&buffer, "BMP");
        break;
    default:
        break;
    }
    return encoded;
}

QString CaptureTargetPath(const TPageCaptureInfo& info)
{
    QString path = info.ImageFileName;
    const QString extension = ImageFileExt(info.ImageFileType);
    if (path.isEmpty()) {
        // Any extension the made name carries is replaced: a title "report.v2" gives "report.png"
        // for a PNG request.
        path = MakeImageFileName(info.CapturePageURL, info.PageTitle);
        const qsizetype dot = extensionStart(path);
        if (dot >= 0)
            path.truncate(dot);
        path += extension;
    } else if (extensionStart(path) < 0) {
        path += extension;
    }
    // A bare name is placed in ImageFilePath; a name with a slash is kept as given.
    if (!path.contains(QLatin1Char('/')) && !info.ImageFilePath.isEmpty())
        path = withTrailingSlash(info.ImageFilePath) + path;
    return path;
}

SaveResult SaveImageFile(const QString& path, const QByteArray& stream, bool overwrite, qint32 uniqueSuffix)
{
    SaveResult result;
    result.path = path;
    const QFileInfo info(path);
    const QString folder = info.path();
    // Only the last level of the folder is created.
    if (!QDir(folder).exists())
        QDir().mkdir(folder);

    // The picture is written whole to a file of its own beside the target and only then takes the
    // target's name: a write that fails (a full disk among others) leaves an old picture as it was
    // and no file of the new one.
    if (overwrite) {
        result.ok = ReplaceFileAtomically(path, stream, &result.error);
        return result;
    }

    // The name is ours once the picture is there: another capture that looks at the same moment
    // finds it taken and goes on to the next name.
    bool failed = false;
    // A taken name returns false so the search moves on. A write failure throws instead, to leave
    // MakeUniquePath at once; failed marks it, so the catch returns the result, while
    // MakeUniquePath's own out-of-names error is rethrown.
    const auto claim = [&](const QString& candidate) {
        if (QFileInfo::exists(candidate))
            return false;
        switch (CreateFileAtomically(candidate, stream, &result.error)) {
        case FileWriteOutcome::Written:
            return true;
        case FileWriteOutcome::Exists:
            return false;
        case FileWriteOutcome::Failed:
            break;
        }
        failed = true;
        result.path = candidate;
        throw CaptureFileError(result.error);
    };
    try {
        if (!claim(path)) {
            const QString name = MakeUniquePath(info.fileName(), folder,
                                                QLatin1Char(' ') + QString::number(uniqueSuffix), claim);
            result.path = QDir(folder).filePath(name);
            // A target given without a folder keeps a bare name in the result rather than
            // "./name".
            if (info.path() == QLatin1String(".") && !path.startsWith(QLatin1String("./")))
                result.path = name;
        }
    } catch (const CaptureFileError&) {
        if (!failed)
            throw;
        return result;
    }
    // Whatever an earlier claim left in the error text is cleared once a name was written.
    result.error.clear();
    result.ok = true;
    return result;
}
