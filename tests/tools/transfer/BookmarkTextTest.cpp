/*
 * Checks the bookmark text helpers. DecodeBookmarkBytes turns raw bytes into text: a byte order
 * mark decides first, then valid UTF-8, then Windows-1252 as the fallback. ReadTextLines accepts
 * only a regular file no larger than kBookmarkFileLimit and splits its text into lines.
 * DecodeCharacterReferences decodes HTML references. Each ReadTextLines case checks status,
 * message and lines together, since a caller gets all three in one TextFileLines. The
 * swapping-pipe test wraps each read in ReadFreeingPipe, so a read that blocks ends the test
 * instead of hanging it.
 */
#include "tools/transfer/BookmarkText.h"

#include "store/DataFileFixtures.h"
#include "support/ReadFreeingPipe.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;

namespace {

// Mixes Cyrillic, CJK and Polish letters, so every encoding case needs multi-byte sequences and
// characters outside Latin-1.
const QString kMixed = QStringLiteral("Новости 中文 Zażółć gęślą jaźń");

// The cases below add their own byte order mark in front of this output, so the encoder is
// expected to write none itself.
QByteArray encoded(QStringConverter::Encoding encoding, const QString& text)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

// what labels the case in a failure message, bytes is the input, and text is the decoding the case
// expects.
struct EncodingCase
{
    const char* what;
    QByteArray bytes;
    QString text;
};

TEST(BookmarkTextTest, TheByteOrderMarkDecidesElseUtf8ElseWindows1252)
{
    // In the cut-short case, the lone trailing lead byte makes the whole input invalid UTF-8. The
    // entire input then falls back to Windows-1252, not just its last byte. Empty input must give
    // empty text, not an error.
    const EncodingCase cases[] = {
        {"UTF-8 without a mark", kMixed.toUtf8(), kMixed},
        {"UTF-8 with a mark", QByteArray("\xEF\xBB\xBF") + kMixed.toUtf8(), kMixed},
        {"UTF-16 little endian with a mark",
         QByteArray("\xFF\xFE") + encoded(QStringConverter::Utf16LE, kMixed), kMixed},
        {"UTF-16 big endian with a mark", QByteArray("\xFE\xFF") + encoded(QStringConverter::Utf16BE, kMixed),
         kMixed},
        // "café – ÿ" in Windows-1252: not valid UTF-8.
        {"Windows-1252", QByteArray("caf\xE9 \x96 \xFF"), QStringLiteral("café – ÿ")},
        // A UTF-8 sequence cut short at the end is no UTF-8 either.
        {"UTF-8 cut short", QByteArray("ok \xC3"), QStringLiteral("ok Ã")},
        {"empty", QByteArray(), QString()},
    };
    for (const EncodingCase& c : cases)
        EXPECT_EQ(DecodeBookmarkBytes(c.bytes), c.text) << c.what;
}

TEST(BookmarkTextTest, LinesAreSplitAtEveryKindOfLineEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.txt");
    // Mixes CRLF, LF, a lone CR and a "\r\n\r\n" pair. Six lines are expected, so a CRLF counts as
    // one end, the pair yields exactly one empty line, and an unterminated last line is still
    // kept.
    WriteFile(path, "one\r\ntwo\nthree\rfour\r\n\r\nsix");
    const TextFileLines read = ReadTextLines(path);
    ASSERT_EQ(read.status, TextFileStatus::Read);
    EXPECT_TRUE(read.message.isEmpty());
    EXPECT_EQ(read.lines, (QStringList{"one", "two", "three", "four", "", "six"}));
}

TEST(BookmarkTextTest, OnlyARegularFileIsFound)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.html");
    // The pipe is created here so it can be tried next to a missing path and a directory.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A pipe nobody writes to would block a reader for ever.
    for (const QString& path : {dir.filePath("missing.html"), dir.path(), pipe}) {
        // All three non-files give the same status and message, so a caller cannot tell them apart
        // and needs no extra case.
        const TextFileLines read = ReadTextLines(path);
        EXPECT_EQ(read.status, TextFileStatus::NotFound) << path.toStdString();
        EXPECT_EQ(read.message, QStringLiteral("File not found!"));
        EXPECT_TRUE(read.lines.isEmpty());
    }
}

TEST(BookmarkTextTest, AFileSwappedForANamedPipeWhileItIsReadIsNeverWaitedOn)
{
    // Another program puts a named pipe in the file's place and the file back again, over and over,
    // while the import reads it: whichever the read finds, it never waits for the pipe's writer.
    QTemporaryDir dir;
    const QString path = dir.filePath("bookmarks.html");
    // file and pipe are stable names the swaps never touch, swapping is a scratch name, and named
    // is the path the import actually reads.
    const QByteArray file = QFile::encodeName(dir.filePath("file"));
    const QByteArray pipe = QFile::encodeName(dir.filePath("pipe"));
    const QByteArray swapping = QFile::encodeName(dir.filePath("swapping"));
    const QByteArray named = QFile::encodeName(path);
    WriteFile(dir.filePath("file"), "<DT><A HREF=\"https://example.org/\">Example</A>\n");
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    // A hard link makes the read path start out as the regular file before the swapper begins.
    ASSERT_EQ(::link(file.constData(), named.constData()), 0);
    std::atomic<bool> reading{true};
    std::thread swapper([&] {
        // Each turn links the pipe or the file to the scratch name and renames that over the read
        // path. rename replaces the target in one step, so the reader always finds one of the two
        // and never nothing. If link fails because the scratch name still exists, that turn is
        // skipped.
        for (bool toPipe = true; reading; toPipe = !toPipe) {
            if (::link(toPipe ? pipe.constData() : file.constData(), swapping.constData()) == 0)
                ::rename(swapping.constData(), named.constData());
        }
    });
    int files = 0;
    int pipes = 0;
    // Stops after the first failure so a broken run does not repeat 3000 times.
    for (int i = 0; i < 3000 && !::testing::Test::HasFailure(); ++i) {
        // A read that waits is freed through the pipe's other name, which the swaps leave alone.
        const TextFileLines read =
            ReadFreeingPipe(dir.filePath("pipe"), [&path] { return ReadTextLines(path); });
        // Only the regular file may read as Read, with its one line. Whenever the pipe is found,
        // the result must be NotFound with the usual message.
        if (read.status == TextFileStatus::Read) {
            ++files;
            EXPECT_EQ(read.lines, QStringList{"<DT><A HREF=\"https://example.org/\">Example</A>"});
        } else {
            ++pipes;
            EXPECT_EQ(read.status, TextFileStatus::NotFound);
            EXPECT_EQ(read.message, QStringLiteral("File not found!"));
        }
    }
    // Cleared before join. Otherwise the swapper loops forever and join never returns.
    reading = false;
    swapper.join();
    // Both were met.
    EXPECT_GT(files, 0);
    EXPECT_GT(pipes, 0);
}

TEST(BookmarkTextTest, AFileAbove64MiBIsNotReadAndSaysWhy)
{
    QTemporaryDir dir;
    const QString atLimit = dir.filePath("at-limit.html");
    const QString above = dir.filePath("above.html");
    for (const auto& [path, size] :
         {std::pair{atLimit, kBookmarkFileLimit}, {above, kBookmarkFileLimit + 1}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size)); // sparse: no 64 MiB written
    }
    const TextFileLines big = ReadTextLines(above);
    EXPECT_EQ(big.status, TextFileStatus::TooLarge);
    EXPECT_TRUE(big.message.contains(QStringLiteral("64 MiB"))) << big.message.toStdString();
    EXPECT_TRUE(big.lines.isEmpty());
    // The file at exactly kBookmarkFileLimit must still be read.
    EXPECT_EQ(ReadTextLines(atLimit).status, TextFileStatus::Read);
}

TEST(BookmarkTextTest, AFileWhoseSizeIsNotItsLengthIsReadWhole)
{
    // The kernel's files say they hold nothing and yet read as text.
    const QString status = QStringLiteral("/proc/self/status");
    // Asserted first, so the test fails plainly on a system whose proc files report a real size.
    ASSERT_EQ(QFileInfo(status).size(), 0);
    const TextFileLines read = ReadTextLines(status);
    EXPECT_EQ(read.status, TextFileStatus::Read);
    ASSERT_FALSE(read.lines.isEmpty());
    EXPECT_TRUE(read.lines.constFirst().startsWith(QStringLiteral("Name:")))
        << read.lines.constFirst().toStdString();
    // Exactly one VmRSS line shows the read went past its first line and did not stop at the
    // reported size of 0.
    EXPECT_TRUE(read.lines.filter(QStringLiteral("VmRSS:")).size() == 1);
}

TEST(BookmarkTextTest, CharacterReferencesAreDecoded)
{
    // Covers named, decimal and hex references (both "x" and "X") and a code point above U+FFFF
    // that needs a surrogate pair. Zero, a lone surrogate value, an out-of-range number, a bare or
    // trailing "&" and unknown names must all stay as written. "&amp;amp;" becoming "&amp;" shows
    // the text is decoded in a single pass.
    const std::pair<QString, QString> cases[] = {
        {"a=1&amp;b=2", "a=1&b=2"},
        {"&quot;q&quot; &#39;s&#39; &apos;t&apos;", "\"q\" 's' 't'"},
        {"&lt;b&gt;", "<b>"},
        {"more&#8230;", QStringLiteral("more…")},
        {"&#x41;&#X42;", "AB"},
        {"&#128512;", QStringLiteral("😀")},
        {"a&nbsp;b", QStringLiteral("a\u00A0b")},
        // What is no reference stays as it is.
        {"a&b=c&d", "a&b=c&d"},
        {"&unknown;", "&unknown;"},
        {"&#0; &#xD800; &#99999999;", "&#0; &#xD800; &#99999999;"},
        {"tail &", "tail &"},
        {"&amp;amp;", "&amp;"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DecodeCharacterReferences(in), out) << in.toStdString();
}

} // namespace
