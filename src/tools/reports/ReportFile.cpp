/*
 * Turns a prepared report into the bytes of a report file and back, and writes or reads such a
 * file on disk. Bytes streams the pages into a body, and FileOfBody wraps it in a header,
 * compression and a hash. FromBytes checks that frame, in order, before ReportBodyReader builds
 * any page from the unpacked body. Write and Read wrap these with atomic file writing and a
 * size-capped read, and turn every failure into a message naming the file.
 */
#include "tools/reports/ReportFile.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFileRead.h"
#include "tools/reports/PageCapacity.h"
#include "tools/reports/ReportBodyReader.h"
#include "tools/reports/UnpackingDevice.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocale>
#include <QtEndian>

namespace {

const QByteArray Magic("QVKR\r\n\x1a\n", 8);
// Magic (8 bytes), then the version (4), then the packed length (8), so the header is 20 bytes and
// the smallest acceptable file is 20 + 32 = 52 bytes.
constexpr qsizetype HeaderSize = 8 + 4 + 8;
constexpr qsizetype HashSize = 32;

QString notAReport()
{
    return QStringLiteral("The file is not a report saved by Quillaby.");
}

QString damaged()
{
    return QStringLiteral("The report file is damaged or incomplete.");
}

// A file, or the body it packs, larger than the memory a report may take: its pages would take
// more than that.
QString tooLarge(const ReportLimits& limits)
{
    return QStringLiteral("The report file is larger than the %1 that Quillaby opens.")
        .arg(QLocale().formattedDataSize(limits.memoryBytes));
}

void writeRect(QDataStream& out, const QRectF& rect)
{
    out << rect.x() << rect.y() << rect.width() << rect.height();
}

} // namespace

namespace ReportFile {

QByteArray Bytes(const PreparedReport& report)
{
    const PageCapacity capacity(report);
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(BodyStreamVersion);
        out << report.title << qint32(report.paper) << double(report.marginMm) << report.secret
            << double(report.area.width()) << double(report.area.height());
        // Each list is preceded by its count, so the reader knows how many pages, bands, cells and
        // lines follow.
        out << quint32(report.pages.size());
        for (const PreparedPage& page : report.pages) {
            out << quint32(page.bands.size());
            for (const PreparedBand& band : page.bands) {
                out << double(band.top) << double(band.height) << quint32(band.cells.size());
                for (const PreparedCell& cell : band.cells) {
                    writeRect(out, cell.rect);
                    // Lines beyond the paper are never drawn: those below it are left out, and those
                    // above it (which no report laid out here has) stand empty so that the others
                    // keep their places. A page then holds no more than its paper can show, and opens
                    // again however tall its entries are.
                    const PageCapacity::LineRange shown =
                        capacity.LinesOnPaper(band.top, cell.rect, cell.lines.size());
                    out << cell.text << quint32(shown.end);
                    for (qsizetype l = 0; l < shown.end; ++l)
                        out << (l < shown.first ? QString() : cell.lines[l]);
                }
            }
        }
    }
    return FileOfBody(body);
}

QByteArray FileOfBody(const QByteArray& body)
{
    const QByteArray packed = qCompress(body);
    QByteArray bytes = Magic;
    // Grows the 8-byte magic to 20 bytes; the two writes below fill offsets 8 to 11 and 12 to 19.
    bytes.resize(HeaderSize);
    qToBigEndian<quint32>(FormatVersion, bytes.data() + 8);
    // The length is that of the packed body. For example, a body packed to 100 bytes gives a
    // 152-byte file.
    qToBigEndian<quint64>(quint64(packed.size()), bytes.data() + 12);
    bytes += packed;
    // The hash covers the header as well, so a changed version or length fails the check, not only
    // a changed body.
    bytes += QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return bytes;
}

std::optional<PreparedReport> FromBytes(const QByteArray& bytes, QString* error, const ReportLimits& limits)
{
    auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The magic is checked before the size, so a short file of another kind is reported as not a
    // report rather than as damaged.
    if (!bytes.startsWith(Magic))
        return refuse(notAReport());
    if (bytes.size() < HeaderSize + HashSize)
        return refuse(damaged());
    const quint32 version = qFromBigEndian<quint32>(bytes.constData() + 8);
    // Version 0 is never written, so it is refused like a newer version.
    if (version == 0 || version > FormatVersion)
        return refuse(QStringLiteral("The report file was saved by a newer version of Quillaby."));
    const quint64 length = qFromBigEndian<quint64>(bytes.constData() + 12);
    // The declared length must match exactly: a file with trailing or missing bytes (e.g. 152 − 20
    // − 32 = 100) is refused.
    if (length != quint64(bytes.size() - HeaderSize - HashSize))
        return refuse(damaged());
    const QByteArrayView signedPart(bytes.constData(), bytes.size() - HashSize);
    if (QCryptographicHash::hash(signedPart, QCryptographicHash::Sha256) != bytes.right(HashSize))
        return refuse(damaged());
    // The body is unpacked as it is read, and never beyond the size it declares.
    UnpackingDevice body(QByteArrayView(bytes).sliced(HeaderSize, qsizetype(length)));
    // The declared unpacked size is weighed against the memory limit before any page is read.
    if (body.size() > limits.memoryBytes)
        return refuse(tooLarge(limits));
    ReportBodyReader reader(body, limits);
    std::optional<PreparedReport> report = reader.Read();
    // A refusal from the reader, such as a declared count above the limits, takes precedence over
    // the generic damaged message.
    if (!reader.Refusal().isEmpty())
        return refuse(reader.Refusal());
    // A body with unread bytes left, or one cut short, counts as damaged even when the pages
    // themselves were read.
    if (!report || !body.EndsWhereDeclared())
        return refuse(damaged());
    return report;
}

QString Suffix()
{
    return QStringLiteral("qvkr");
}

QString Filter()
{
    return QStringLiteral("Quillaby reports (*.qvkr)");
}

ReportWriteResult Write(const QString& path, const PreparedReport& report, bool replaceExisting)
{
    ReportWriteResult result;
    AtomicWrite how;
    if (report.secret) {
        // Not keeping the existing mode means replacing a file with wider permissions does not
        // carry those permissions over. Other reports keep the defaults of AtomicWrite.
        how.newFileMode = 0600;
        how.keepExistingMode = false;
    }
    result.outcome = WriteFileAsked(path, Bytes(report), replaceExisting, &result.message, how);
    return result;
}

ReportReadResult Read(const QString& path, const ReportLimits& limits)
{
    ReportReadResult result;
    const QString shown = QDir::toNativeSeparators(path);
    // Its pages would take more than the file: a file larger than they may take is not read at all.
    const RegularFileRead file = ReadRegularFile(path, limits.memoryBytes);
    // Every outcome returns a message naming the file in native form. Only Read falls through to
    // FromBytes, which is held to the same limits.
    switch (file.outcome) {
    case RegularFileRead::Outcome::Read:
        break;
    case RegularFileRead::Outcome::TooLarge:
        result.message = QStringLiteral("\"%1\": %2").arg(shown, tooLarge(limits));
        return result;
    case RegularFileRead::Outcome::NotAFile:
    case RegularFileRead::Outcome::Missing:
    case RegularFileRead::Outcome::Failed:
        result.message =
            QStringLiteral("The report file \"%1\" could not be opened: %2").arg(shown, file.why);
        return result;
    case RegularFileRead::Outcome::Unreadable:
        result.message = QStringLiteral("The report file \"%1\" could not be read: %2").arg(shown, file.why);
        return result;
    }
    QString why;
    result.report = FromBytes(file.bytes, &why, limits);
    if (!result.report)
        result.message = QStringLiteral("\"%1\": %2").arg(shown, why);
    return result;
}

} // namespace ReportFile
