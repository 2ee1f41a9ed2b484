// Names, paths, encodings and saving of captured images.
#include "capture/CaptureFiles.h"

#include "capture/PageCaptureInfo.h"
#include "support/FullDisk.h"
#include "support/TestApplication.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Registered during static initialisation, so the application environment is set up before the
// first test runs; the returned pointer is kept only so the call happens.
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new testsupport::ApplicationEnvironment);

// Creates an empty file, or empties an existing one, to mark a name as taken.
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// An 80 by 60 picture whose left 40 columns are red and right 40 blue, so scaled and grey versions
// still hold two distinct areas.
QImage halves()
{
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, qRgb(230, 20, 20));
    }
    return image;
}

// Types 0 to 3 each have their own extension; any other number, up to 255, gives the unknown
// extension rather than an error.
TEST(CaptureFilesTest, ImageFileExtNamesEachType)
{
    EXPECT_EQ(ImageFileExt(0), ".png");
    EXPECT_EQ(ImageFileExt(1), ".jpg");
    EXPECT_EQ(ImageFileExt(2), ".bmp");
    EXPECT_EQ(ImageFileExt(3), ".gif");
    EXPECT_EQ(ImageFileExt(4), ".UnknownImageFileType");
    EXPECT_EQ(ImageFileExt(255), ".UnknownImageFileType");
}

TEST(CaptureFilesTest, FileNameFromTextKeepsAUsableName)
{
    const QString eighty(80, QLatin1Char('x'));
    struct Case
    {
        QString text;
        QString name;
    };
    // Text is trimmed and blank runs collapse to one. An address is cut to its host, a leading www
    // and the last label are dropped, and a port is joined with a blank. Text stops at a
    // backslash, characters such as : " * < > | ? go, and the result is cut to 60 characters: 59
    // y's plus "  z" is cut to 59 y's and a blank, then trimmed to the 59 y's.
    const Case cases[] = {
        {QStringLiteral("Example Domain"), QStringLiteral("Example Domain")},
        {QStringLiteral("  \t Example Domain \n"), QStringLiteral("Example Domain")},
        {QStringLiteral("https://www.NAME.com/path/page"), QStringLiteral("NAME")},
        {QStringLiteral("http://WWW.shop.Org"), QStringLiteral("shop")},
        {QStringLiteral("http://host.example.net:8080/x"), QStringLiteral("host.example.net 8080")},
        {QStringLiteral("a\\b"), QStringLiteral("a")},
        {QStringLiteral("Q: \"what\" * <is> | this?"), QStringLiteral("Q what is this")},
        {QStringLiteral("several    blanks   "), QStringLiteral("several blanks")},
        {eighty, QString(60, QLatin1Char('x'))},
        {QString(59, QLatin1Char('y')) + QStringLiteral("  z"), QString(59, QLatin1Char('y'))},
        {QString(QChar(0xE9)), QString()},
        {QStringLiteral("~"), QStringLiteral("~")},
        {QString(), QString()},
        {QStringLiteral("www.gov"), QStringLiteral("gov")},
        {QStringLiteral("www.x.gov"), QStringLiteral("x")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileNameFromText(c.text), c.name) << c.text.toStdString();
}

TEST(CaptureFilesTest, MakeImageFileNameFallsBackFromTitleToAddress)
{
    struct Case
    {
        QString url;
        QString title;
        QString name;
    };
    // A usable title wins. An empty title or "Cannot find server" falls back to the host name of
    // the address, and with no usable title or address the name is "Untitled".
    const Case cases[] = {
        {QStringLiteral("http://www.NAME.com/path"), QStringLiteral("Example Domain"),
         QStringLiteral("Example Domain")},
        {QStringLiteral("http://www.NAME.com/path"), QString(), QStringLiteral("NAME")},
        {QStringLiteral("http://www.NAME.com/path"), QStringLiteral("Cannot find server"),
         QStringLiteral("NAME")},
        {QString(), QString(), QStringLiteral("Untitled")},
        {QString(), QStringLiteral("///"), QStringLiteral("Untitled")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeImageFileName(c.url, c.title), c.name) << c.title.toStdString();
}

TEST(CaptureFilesTest, TheTargetPathFollowsTheNamingRules)
{
    struct Case
    {
        QString fileName;
        QString folder;
        quint8 type;
        QString title;
        QString path;
    };
    // With no file name the name comes from the title or the address. A dot in the title starts an
    // extension, so "Release 1.2 notes" becomes "Release 1.png". A given extension is kept, an
    // absolute name ignores the folder, an empty folder leaves the bare name, and a trailing slash
    // on the folder is not doubled.
    const Case cases[] = {
        {QString(), QStringLiteral("/out"), ImageType::Png, QStringLiteral("Example Domain"),
         QStringLiteral("/out/Example Domain.png")},
        {QString(), QStringLiteral("/out/"), ImageType::Jpeg, QString(), QStringLiteral("/out/NAME.jpg")},
        {QString(), QStringLiteral("/out"), ImageType::Png, QStringLiteral("Release 1.2 notes"),
         QStringLiteral("/out/Release 1.png")},
        {QStringLiteral("shot"), QStringLiteral("/out"), ImageType::Jpeg, QString(),
         QStringLiteral("/out/shot.jpg")},
        {QStringLiteral("shot.jpeg"), QStringLiteral("/out"), ImageType::Jpeg, QString(),
         QStringLiteral("/out/shot.jpeg")},
        {QStringLiteral("/elsewhere/shot"), QStringLiteral("/out"), ImageType::Bmp, QString(),
         QStringLiteral("/elsewhere/shot.bmp")},
        {QStringLiteral("shot"), QString(), ImageType::Png, QString(), QStringLiteral("shot.png")},
        {QStringLiteral("shot"), QString(), 9, QString(), QStringLiteral("shot.UnknownImageFileType")},
    };
    for (const Case& c : cases) {
        TPageCaptureInfo info;
        info.CapturePageURL = QStringLiteral("http://www.NAME.com/path");
        info.ImageFileName = c.fileName;
        info.ImageFilePath = c.folder;
        info.ImageFileType = c.type;
        info.PageTitle = c.title;
        EXPECT_EQ(CaptureTargetPath(info), c.path) << c.fileName.toStdString();
    }
}

TEST(CaptureFilesTest, MakeUniquePathCountsUpPastTakenNames)
{
    QTemporaryDir folder;
    const QString f = folder.path();
    // The suffix goes before the extension, and further counts follow it as " 1", " 2" and so on.
    // Blanks around the name are trimmed, an empty name becomes "file", and only a name is
    // returned, not the folder.
    EXPECT_EQ(MakeUniquePath(QStringLiteral("page.png"), f, QStringLiteral(" 0")), "page 0.png");
    touch(f + "/page 0.png");
    EXPECT_EQ(MakeUniquePath(QStringLiteral("page.png"), f, QStringLiteral(" 0")), "page 0 1.png");
    touch(f + "/page 0 1.png");
    touch(f + "/page 0 2.png");
    EXPECT_EQ(MakeUniquePath(QStringLiteral(" page.png "), f + "/", QStringLiteral(" 0")), "page 0 3.png");
    EXPECT_EQ(MakeUniquePath(QString(), f, QStringLiteral(" 4")), "file 4");
    EXPECT_EQ(MakeUniquePath(QStringLiteral("noext"), f, QStringLiteral(" 7")), "noext 7");

    // Every name up to 999 taken.
    int tried = 0;
    try {
        // The callback reports every name as taken, so the suffixed name and the counts 1 to 999
        // are tried, 1000 in all, before CaptureFileError is thrown.
        MakeUniquePath(QStringLiteral("page.png"), f, QStringLiteral(" 0"), [&](const QString&) {
            ++tried;
            return false;
        });
        ADD_FAILURE() << "no exception";
    } catch (const CaptureFileError& error) {
        EXPECT_EQ(error.Text(),
                  QStringLiteral("Failed to generate a unique path from %1/ and page 0.png").arg(f));
    }
    EXPECT_EQ(tried, 1000);
}

TEST(CaptureFilesTest, JpegQualityIsClampedNotCut)
{
    struct Case
    {
        qint32 asked;
        int used;
    };
    // The low 8 bits of 256 are 0 and of 300 are 44.
    for (const Case& c : {Case{80, 80}, Case{1, 1}, Case{100, 100}, Case{0, 1}, Case{-20, 1}, Case{256, 100},
                          Case{300, 100}, Case{1000, 100}}) {
        EXPECT_EQ(ClampJpegQuality(c.asked), c.used) << c.asked;
        // The quality EncodeImage reports is checked as well, so the encoder is seen to use the
        // clamped value and not the one asked for.
        EXPECT_EQ(EncodeImage(halves(), ImageType::Jpeg, c.asked, false).jpegQuality, c.used) << c.asked;
    }
}

TEST(CaptureFilesTest, GreyJpegKeepsTheRequestedQuality)
{
    for (int quality : {10, 95}) {
        const EncodedImage grey = EncodeImage(halves(), ImageType::Jpeg, quality, true);
        const QImage decoded = QImage::fromData(grey.stream, "JPEG");
        ASSERT_FALSE(decoded.isNull());
        EXPECT_TRUE(decoded.isGrayscale());

        // The same grey picture encoded directly at that quality gives the same bytes.
        const QByteArray colour = [&] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            halves().convertToFormat(QImage::Format_RGB888).save(&buffer, "JPEG", quality);
            return bytes;
        }();
        // The expected bytes come from a colour JPEG at the requested quality, decoded and made
        // grey, then encoded again at that same quality. Equal bytes for both 10 and 95 show that
        // both passes keep the requested quality.
        QByteArray expected;
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QImage::fromData(colour, "JPEG")
            .convertToFormat(QImage::Format_Grayscale8)
            .save(&buffer, "JPEG", quality);
        EXPECT_EQ(grey.stream, expected) << quality;
    }
    // RecodeJPEG gives an empty optional for empty input and for bytes that are not a JPEG.
    EXPECT_FALSE(RecodeJPEG(1, QByteArray(), true, 80));
    EXPECT_FALSE(RecodeJPEG(1, QByteArray("not a jpeg"), true, 80));
    const std::optional<QByteArray> half =
        RecodeJPEG(2, EncodeImage(halves(), ImageType::Jpeg, 80, false).stream, false, 80);
    ASSERT_TRUE(half);
    // With 2 as the first argument each side is halved: 80 by 60 becomes 40 by 30.
    EXPECT_EQ(QImage::fromData(*half, "JPEG").size(), QSize(40, 30));
}

TEST(CaptureFilesTest, EncodingGivesTheRequestedFormat)
{
    struct Case
    {
        quint8 type;
        bool grey;
        QByteArray format;
        bool greyOut;
    };
    for (const Case& c :
         {Case{ImageType::Png, false, "png", false}, Case{ImageType::Png, true, "png", false},
          Case{ImageType::Bmp, true, "bmp", false}, Case{ImageType::Jpeg, false, "jpeg", false},
          Case{ImageType::Jpeg, true, "jpeg", true}}) {
        // The grey flag affects only JPEG: PNG and BMP come out in colour either way, and each
        // keeps the 80 by 60 size.
        const EncodedImage encoded = EncodeImage(halves(), c.type, 80, c.grey);
        QBuffer buffer;
        buffer.setData(encoded.stream);
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.format(), c.format);
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), QSize(80, 60));
        EXPECT_EQ(image.isGrayscale(), c.greyOut) << int(c.type);
    }
    // GIF is accepted as a type, but encoding gives an empty stream.
    EXPECT_TRUE(EncodeImage(halves(), ImageType::Gif, 80, false).stream.isEmpty());
}

TEST(CaptureFilesTest, OverwriteReplacesAndOverwriteOffNeverShares)
{
    QTemporaryDir folder;
    const QString target = folder.filePath("page.png");
    // With overwrite on, a taken name is replaced in place and the same path is reported.
    SaveResult saved = SaveImageFile(target, "first", true, 0);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    saved = SaveImageFile(target, "second", true, 0);
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.path, target);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("second"));

    // Many captures at once, all to one taken name: each gets a file of its own.
    constexpr int Writers = 8;
    std::vector<SaveResult> results(Writers);
    std::vector<std::thread> writers;
    for (int i = 0; i < Writers; ++i)
        writers.emplace_back([&, i] { results[i] = SaveImageFile(target, QByteArray::number(i), false, 0); });
    for (std::thread& writer : writers)
        writer.join();
    QSet<QString> paths;
    for (int i = 0; i < Writers; ++i) {
        ASSERT_TRUE(results[i].ok) << results[i].error.toStdString();
        paths.insert(results[i].path);
        QFile written(results[i].path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), QByteArray::number(i));
    }
    EXPECT_EQ(paths.size(), Writers);
    // All eight writers got different paths; one of them is the first counted name, "page 0.png".
    EXPECT_TRUE(paths.contains(folder.filePath("page 0.png")));
    // The file opened earlier is read again from the start to show that the taken name still holds
    // "second".
    file.seek(0);
    EXPECT_EQ(file.readAll(), QByteArray("second"));

    // A missing folder is made (one level).
    saved = SaveImageFile(folder.filePath("new/shot.bmp"), "x", false, 3);
    EXPECT_TRUE(saved.ok);
    EXPECT_EQ(saved.path, folder.filePath("new/shot.bmp"));
}

TEST(CaptureFilesTest, AFolderThatCannotBeWrittenGivesAnError)
{
    // No new folder can be made under /proc, so saving fails on both the unique-name road and the
    // replace road, each with an error text.
    const SaveResult saved = SaveImageFile(QStringLiteral("/proc/no-such/shot.png"), "x", false, 0);
    EXPECT_FALSE(saved.ok);
    EXPECT_FALSE(saved.error.isEmpty());
    const SaveResult replaced = SaveImageFile(QStringLiteral("/proc/no-such/shot.png"), "x", true, 0);
    EXPECT_FALSE(replaced.ok);
    EXPECT_FALSE(replaced.error.isEmpty());
}

TEST(CaptureFilesTest, AFullDiskKeepsTheOldPictureAndLeavesNoNewFile)
{
    QTemporaryDir home;
    const QString folder = home.filePath("disk");
    testsupport::SmallTmpfs disk(folder);
    // Needs a small tmpfs mounted at the folder; where that is refused, the test is skipped along
    // with the reason.
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.Refusal().toStdString() << ")";
    // Small enough to sit whole in a buffer of the file layer, where a failed write shows only
    // when the buffer is flushed.
    const QByteArray old = EncodeImage(halves(), ImageType::Png, 80, false).stream;
    ASSERT_LT(old.size(), 16 * 1024);
    const QString taken = folder + "/old.png";
    {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(old), old.size());
    }
    // Fill takes the remaining space of the small disk; the listing below shows it does so through
    // a file named "filler".
    ASSERT_TRUE(disk.Fill());

    // The new picture is the 160 by 120 version, larger than the old one.
    const QByteArray picture = EncodeImage(halves().scaled(160, 120), ImageType::Png, 80, false).stream;
    struct Case
    {
        const char* what;
        QString path;
        bool overwrite;
    };
    const Case cases[] = {
        {"the old picture replaced", taken, true},
        {"a new name", folder + "/new.png", false},
        {"a unique name beside the old picture", taken, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SaveResult saved = SaveImageFile(c.path, picture, c.overwrite, 0);
        EXPECT_FALSE(saved.ok);
        // The error must carry the system's text for ENOSPC, so the real cause reaches the user.
        EXPECT_TRUE(saved.error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << saved.error.toStdString();
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), old);
        // Only the filler and the old picture remain, hidden files included, so no partial or
        // temporary file was left behind.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "old.png"}));
    }
}

} // namespace
