#include "tools/reports/ReportFile.h"

#include "platform/AtomicFile.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>

namespace {

const QByteArray Magic("QVKR\r\n\x1a\n", 8);
constexpr qsizetype HeaderSize = 8 + 4 + 8;
constexpr qsizetype HashSize = 32;
// The body's stream format is fixed, whatever Qt this program is built with later.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_0;
// No report of this program comes near it; a larger body is refused before it is unpacked.
constexpr qint64 LargestBody = qint64(1) << 30;

QString notAReport()
{
    return QStringLiteral("The file is not a report saved by Quillaby.");
}

QString damaged()
{
    return QStringLiteral("The report file is damaged or incomplete.");
}

void writeRect(QDataStream& out, const QRectF& rect)
{
    out << rect.x() << rect.y() << rect.width() << rect.height();
}

// The stream as read so far is whole: every count and value read made sense.
struct Reader
{
    QDataStream& in;
    bool ok = true;

    bool good() const { return ok && in.status() == QDataStream::Ok; }

    quint32 count()
    {
        quint32 n = 0;
        in >> n;
        // Every item takes a byte at least: a larger count cannot be true of this stream.
        if (n > quint64(in.device()->bytesAvailable()))
            ok = false;
        return good() ? n : 0;
    }

    qreal number()
    {
        double value = 0;
        in >> value;
        if (!std::isfinite(value))
            ok = false;
        return value;
    }

    QRectF rect()
    {
        const qreal x = number();
        const qreal y = number();
        const qreal w = number();
        const qreal h = number();
        return QRectF(x, y, w, h);
    }
};

std::optional<PreparedReport> readBody(const QByteArray& body)
{
    QDataStream in(body);
    in.setVersion(StreamVersion);
    Reader read{in};
    PreparedReport report;
    qint32 paper = 0;
    in >> report.title >> paper;
    report.marginMm = read.number();
    in >> report.secret;
    const qreal width = read.number();
    const qreal height = read.number();
    report.area = QSizeF(width, height);
    if (paper < 0 || paper > QPageSize::LastPageSize)
        return std::nullopt;
    report.paper = QPageSize::PageSizeId(paper);
    const quint32 pages = read.count();
    for (quint32 p = 0; p < pages && read.good(); ++p) {
        PreparedPage page;
        const quint32 bands = read.count();
        for (quint32 b = 0; b < bands && read.good(); ++b) {
            PreparedBand band;
            band.top = read.number();
            band.height = read.number();
            const quint32 cells = read.count();
            for (quint32 c = 0; c < cells && read.good(); ++c) {
                PreparedCell cell;
                cell.rect = read.rect();
                in >> cell.text;
                const quint32 lines = read.count();
                for (quint32 l = 0; l < lines && read.good(); ++l) {
                    QString line;
                    in >> line;
                    cell.lines.append(line);
                }
                band.cells.append(cell);
            }
            page.bands.append(band);
        }
        report.pages.append(page);
    }
    if (!read.good() || !in.atEnd() || report.pages.isEmpty())
        return std::nullopt;
    return report;
}

} // namespace

namespace ReportFile {

QByteArray Bytes(const PreparedReport& report)
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(StreamVersion);
        out << report.title << qint32(report.paper) << double(report.marginMm) << report.secret
            << double(report.area.width()) << double(report.area.height());
        out << quint32(report.pages.size());
        for (const PreparedPage& page : report.pages) {
            out << quint32(page.bands.size());
            for (const PreparedBand& band : page.bands) {
                out << double(band.top) << double(band.height) << quint32(band.cells.size());
                for (const PreparedCell& cell : band.cells) {
                    writeRect(out, cell.rect);
                    out << cell.text << quint32(cell.lines.size());
                    for (const QString& line : cell.lines)
                        out << line;
                }
            }
        }
    }
    const QByteArray packed = qCompress(body);
    QByteArray bytes = Magic;
    bytes.resize(HeaderSize);
    qToBigEndian<quint32>(FormatVersion, bytes.data() + 8);
    qToBigEndian<quint64>(quint64(packed.size()), bytes.data() + 12);
    bytes += packed;
    bytes += QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return bytes;
}

std::optional<PreparedReport> FromBytes(const QByteArray& bytes, QString* error)
{
    auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!bytes.startsWith(Magic))
        return refuse(notAReport());
    if (bytes.size() < HeaderSize + HashSize)
        return refuse(damaged());
    const quint32 version = qFromBigEndian<quint32>(bytes.constData() + 8);
    if (version == 0 || version > FormatVersion)
        return refuse(QStringLiteral("The report file was saved by a newer version of Quillaby."));
    const quint64 length = qFromBigEndian<quint64>(bytes.constData() + 12);
    if (length != quint64(bytes.size() - HeaderSize - HashSize))
        return refuse(damaged());
    const QByteArrayView signedPart(bytes.constData(), bytes.size() - HashSize);
    if (QCryptographicHash::hash(signedPart, QCryptographicHash::Sha256) != bytes.right(HashSize))
        return refuse(damaged());
    const QByteArray packed = bytes.mid(HeaderSize, qsizetype(length));
    // qCompress puts the unpacked size in front, big-endian.
    if (packed.size() < 4 || qFromBigEndian<quint32>(packed.constData()) > LargestBody)
        return refuse(damaged());
    const QByteArray body = qUncompress(packed);
    if (body.isEmpty())
        return refuse(damaged());
    std::optional<PreparedReport> report = readBody(body);
    if (!report)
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
        how.newFileMode = 0600;
        how.keepExistingMode = false;
    }
    result.outcome = WriteFileAsked(path, Bytes(report), replaceExisting, &result.message, how);
    return result;
}

ReportReadResult Read(const QString& path)
{
    ReportReadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.message = QStringLiteral("The report file \"%1\" could not be opened: %2")
                             .arg(QDir::toNativeSeparators(path), file.errorString());
        return result;
    }
    // A report file is small beside the memory of any machine that made it; anything far larger
    // is not one and is not read whole.
    if (file.size() > LargestBody) {
        result.message = QStringLiteral("\"%1\": %2").arg(QDir::toNativeSeparators(path), notAReport());
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.message = QStringLiteral("The report file \"%1\" could not be read: %2")
                             .arg(QDir::toNativeSeparators(path), file.errorString());
        return result;
    }
    QString why;
    result.report = FromBytes(bytes, &why);
    if (!result.report)
        result.message = QStringLiteral("\"%1\": %2").arg(QDir::toNativeSeparators(path), why);
    return result;
}

} // namespace ReportFile
