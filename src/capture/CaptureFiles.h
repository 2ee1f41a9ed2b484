// Naming, encoding and saving of captured page images.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <stdexcept>

struct TPageCaptureInfo;

// Raised when no free name can be found; the message is the text shown for it.
class CaptureFileError : public std::runtime_error
{
public:
    explicit CaptureFileError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString Text() const { return m_text; }

private:
    QString m_text;
};

// ".png", ".jpg", ".bmp", ".gif", or ".UnknownImageFileType".
QString ImageFileExt(quint8 imageType);
// A file name (without extension) for a page: from its title, else from its address, else
// "Untitled".
QString MakeImageFileName(const QString& url, const QString& title);
QString FileNameFromText(const QString& text);

// Claims a candidate file name (full path); true when it is now ours. The default only checks
// that no such file exists.
using ClaimFile = std::function<bool(const QString& path)>;
// A name in `folder` built from `name`, `suffix` and, when needed, a counter up to 999, that
// `claim` accepted. Throws CaptureFileError when none was.
QString MakeUniquePath(const QString& name, const QString& folder, const QString& suffix,
                       const ClaimFile& claim = {});

// Decodes the JPEG at 1/scale of its size, in grey when asked, and encodes it again at `quality`.
// Nothing for an empty or unreadable stream.
std::optional<QByteArray> RecodeJPEG(int scale, const QByteArray& jpeg, bool grayscale, int quality);

// JPEG quality as the encoder takes it: 1 to 100.
int ClampJpegQuality(qint32 quality);

struct EncodedImage
{
    QByteArray stream; // empty: no encoder for the type
    int jpegQuality = 0;
};
// The image in the request's format (PNG, JPEG with quality and grey option, BMP); GIF has no
// encoder and gives an empty stream.
EncodedImage EncodeImage(const QImage& image, quint8 imageType, qint32 quality, bool grayscale);
// Why a capture to GIF writes nothing.
inline constexpr const char* GifNotWrittenText = "GIF pictures are not written by this program";

// The path the request's image goes to, before any unique name is made: its file name (or one made
// from the address and title) with the type's extension, in its own folder or ImageFilePath.
QString CaptureTargetPath(const TPageCaptureInfo& info);

struct SaveResult
{
    bool ok = false;
    QString path;  // the file written (or tried)
    QString error; // why it failed
};
// Writes the stream. With overwrite on, the file is replaced atomically; with overwrite off, the
// target or the first free unique name is created exclusively, so two captures never share a file.
// Throws CaptureFileError when no unique name is free.
SaveResult SaveImageFile(const QString& path, const QByteArray& stream, bool overwrite, qint32 uniqueSuffix);
