/*
 * Tests EncodeStream and DecodeStream. These read a source stream in chunks of StreamBufferSize
 * rounded up to whole blocks, code each chunk, write it and report progress. WatchedStream keeps a
 * pointer to the last buffer written. Recorder logs each progress call and, at the final one,
 * checks that this buffer is already zero; it can also ask for cancellation. The tests compare
 * chunked output with one-call coding and cover the start position, empty and short sources,
 * cancellation, and buffer-size rounding.
 */
#include "CipherTestHelpers.h"

#include <gtest/gtest.h>

using namespace testsupport;
using dec::TCipherMode;

namespace {

const Bytes kKey = Pattern(27, 4);

// Remembers every buffer handed to Write, so a test can look at the coder's work buffer.
class WatchedStream : public dec::TMemoryStream
{
public:
    void Write(const void* buffer, std::int64_t count) override
    {
        // Only the pointer is kept, not a copy. Reading it later means something only while the
        // coder still holds that buffer, which is why Recorder reads it during the final progress
        // call.
        lastBuffer = static_cast<const std::uint8_t*>(buffer);
        lastCount = count;
        ++writes;
        dec::TMemoryStream::Write(buffer, count);
    }
    const std::uint8_t* lastBuffer = nullptr;
    std::int64_t lastCount = 0;
    int writes = 0;
};

// Records the progress calls; in the last one (position == max) it checks the work buffer, which
// is still allocated then and must already be wiped.
class Recorder : public dec::CipherProgress
{
public:
    explicit Recorder(const WatchedStream* dest) : m_dest(dest) {}
    void Process(std::int64_t min, std::int64_t max, std::int64_t position, bool& cancel) override
    {
        calls.push_back({min, max, position});
        // lastBuffer stays null when nothing was written, so the wipe check is skipped.
        if (position == max && m_dest->lastBuffer != nullptr) {
            bufferWipedAtEnd = true;
            for (std::int64_t i = 0; i < m_dest->lastCount; ++i)
                bufferWipedAtEnd = bufferWipedAtEnd && m_dest->lastBuffer[i] == 0;
        }
        // cancelAfter -1 never cancels. With 1, the second call sets cancel because calls.size()
        // is then 2.
        if (cancelAfter >= 0 && static_cast<int>(calls.size()) > cancelAfter)
            cancel = true;
    }
    std::vector<std::array<std::int64_t, 3>> calls;
    bool bufferWipedAtEnd = false;
    int cancelAfter = -1;

private:
    const WatchedStream* m_dest;
};

} // namespace

TEST(CipherStream, ChunkedCodingEqualsOnePiece)
{
    // 3 * 8192 + 100 = 24676 bytes: three full chunks and one of 100, so 4 writes.
    const Bytes plain = Pattern(3 * 8192 + 100, 6);
    const Bytes whole = Encoded(*MakeRijndael(TCipherMode::cmCFSx, kKey, {}, 0xFF), plain);

    dec::TMemoryStream source(plain);
    WatchedStream dest;
    Recorder progress(&dest);
    // A size of -1 codes everything from the source's current position to its end.
    MakeRijndael(TCipherMode::cmCFSx, kKey, {}, 0xFF)->EncodeStream(source, dest, -1, &progress);
    EXPECT_EQ(dest.Bytes(), whole);
    EXPECT_EQ(dest.writes, 4);
    EXPECT_TRUE(progress.bufferWipedAtEnd);
    const std::int64_t end = static_cast<std::int64_t>(plain.size());
    const std::vector<std::array<std::int64_t, 3>> expectedCalls = {
        {0, end, 0}, {0, end, 8192}, {0, end, 16384}, {0, end, 24576}, {0, end, end}};
    EXPECT_EQ(progress.calls, expectedCalls);

    source.Seek(0);
    dec::TMemoryStream back;
    dec::TMemoryStream coded(whole);
    MakeRijndael(TCipherMode::cmCFSx, kKey, {}, 0xFF)
        ->DecodeStream(coded, back, static_cast<std::int64_t>(whole.size()));
    EXPECT_EQ(back.Bytes(), plain);
}

TEST(CipherStream, StartsAtTheSourcePositionForTheGivenSize)
{
    const Bytes plain = Pattern(100, 2);
    dec::TMemoryStream source(plain);
    source.Seek(10);
    dec::TMemoryStream dest;
    // Codes 50 bytes starting at position 10, leaving the source at 60.
    MakeRijndael(TCipherMode::cmCFSx, kKey, {})->EncodeStream(source, dest, 50);
    EXPECT_EQ(dest.Bytes(), Encoded(*MakeRijndael(TCipherMode::cmCFSx, kKey, {}),
                                    Bytes(plain.begin() + 10, plain.begin() + 60)));
    EXPECT_EQ(source.Position(), 60);
}

TEST(CipherStream, EmptySourceCodesNothingAndCallsNoProgress)
{
    dec::TMemoryStream source;
    WatchedStream dest;
    Recorder progress(&dest);
    auto cipher = MakeRijndael(TCipherMode::cmCFSx, kKey, {});
    cipher->EncodeStream(source, dest, -1, &progress);
    EXPECT_EQ(dest.Size(), 0);
    EXPECT_TRUE(progress.calls.empty());
    // An empty source never touches the cipher, so it stays Initialized.
    EXPECT_EQ(cipher->State(), dec::CipherState::Initialized);
}

TEST(CipherStream, ShortSourceRaisesTheReadErrorAfterWipingTheBuffer)
{
    dec::TMemoryStream source(Pattern(9000, 3));
    WatchedStream dest;
    Recorder progress(&dest);
    // The size asks for 20000 bytes but the source holds 9000. The first 8192-byte chunk is read
    // and written, and the second read comes up short.
    EXPECT_THROW(MakeRijndael(TCipherMode::cmCFSx, kKey, {})->EncodeStream(source, dest, 20000, &progress),
                 dec::EReadError);
    EXPECT_EQ(dest.Size(), 8192) << "the first chunk was written before the short read";
    EXPECT_TRUE(progress.bufferWipedAtEnd);
    ASSERT_FALSE(progress.calls.empty());
    // Even on the failed read, the last progress call reports the requested size as reached.
    EXPECT_EQ(progress.calls.back(), (std::array<std::int64_t, 3>{0, 20000, 20000}));
}

TEST(CipherStream, CancelStopsBeforeTheNextChunk)
{
    dec::TMemoryStream source(Pattern(30000, 3));
    WatchedStream dest;
    Recorder progress(&dest);
    // The first call at position 0 passes; the call after the first chunk sets cancel, so only
    // 8192 bytes are written.
    progress.cancelAfter = 1; // the second call asks to stop
    MakeRijndael(TCipherMode::cmCFSx, kKey, {})->EncodeStream(source, dest, -1, &progress);
    EXPECT_EQ(dest.Size(), 8192);
}

TEST(CipherStream, ChunkLengthIsRoundedUpToWholeBlocks)
{
    const Bytes plain = Pattern(1000, 8);
    const std::int32_t saved = dec::StreamBufferSize;
    // 100 is rounded up to 112, seven 16-byte blocks.
    dec::StreamBufferSize = 100; // becomes 112
    dec::TMemoryStream source(plain);
    WatchedStream dest;
    MakeRijndael(TCipherMode::cmECBx, kKey, {})->EncodeStream(source, dest, 992);
    EXPECT_EQ(dest.writes, 9);
    // 992 = 8 * 112 + 96, so eight full chunks and a last write of 96 bytes, 9 writes in all.
    EXPECT_EQ(dest.lastCount, 992 - 8 * 112);
    // A size of 0 is coded as 8192 and also written back into the variable.
    dec::StreamBufferSize = 0; // taken as 8192 and reset
    dec::TMemoryStream again(plain);
    dec::TMemoryStream out;
    MakeRijndael(TCipherMode::cmCFSx, kKey, {})->EncodeStream(again, out, -1);
    EXPECT_EQ(dec::StreamBufferSize, 8192);
    // The variable is global, so it is restored for the tests that follow.
    dec::StreamBufferSize = saved;
}
