/*
 * Checks the wiping helpers: a buffer is zeroed in place, a string is zeroed and then emptied, a
 * stream is overwritten in several passes, and two buffers are XORed into a third. The stream
 * tests use a memory stream subclass that logs each write, so the tests can check the order of
 * passes, the size of each piece and where each one starts.
 */
#include "cipher/DECUtil.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Records every write (position, size and first byte) to check the wipe's passes.
class RecordingStream : public dec::TMemoryStream
{
public:
    using dec::TMemoryStream::TMemoryStream;
    void Write(const void* buffer, std::int64_t count) override
    {
        // The position is read before the base write moves it, so each entry holds where the piece
        // started; only the first byte is kept because each pass writes one value throughout.
        writes.push_back({Position(), count, *static_cast<const std::uint8_t*>(buffer)});
        dec::TMemoryStream::Write(buffer, count);
    }
    struct Entry
    {
        std::int64_t position;
        std::int64_t count;
        std::uint8_t value;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> writes;
};

} // namespace

TEST(Wipe, BufferEndsZeroAndNonPositiveSizesDoNothing)
{
    std::vector<std::uint8_t> data(40, 0x77);
    // Thirty-two bytes from offset 4 cover indices 4 to 35, so bytes 3 and 36 mark the edges that
    // must stay untouched.
    dec::WipeBuffer(data.data() + 4, 32);
    EXPECT_EQ(data[3], 0x77);
    EXPECT_EQ(data[36], 0x77);
    for (int i = 4; i < 36; ++i)
        EXPECT_EQ(data[i], 0) << i;
    dec::WipeBuffer(data.data(), 0);
    dec::WipeBuffer(data.data(), -5);
    EXPECT_EQ(data[0], 0x77);
}

TEST(Wipe, StringIsZeroedThenEmptied)
{
    std::string secret = "correct horse battery staple";
    const char* storage = secret.data();
    const std::size_t length = secret.size();
    // The pointer and length are taken beforehand because the string's own accessors report
    // nothing once it is empty.
    dec::WipeString(secret);
    EXPECT_TRUE(secret.empty());
    // clear() keeps the allocation, so the old bytes can still be looked at.
    EXPECT_EQ(std::string(storage, length), std::string(length, '\0'));

    std::string empty;
    dec::WipeString(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(Wipe, StreamPassesRunInOrderInPiecesOfAtMost512Bytes)
{
    RecordingStream stream(std::vector<std::uint8_t>(1000, 0x33));
    stream.Seek(1000);
    dec::WipeStream(&stream, 0); // whole stream, wherever the position is
    std::vector<RecordingStream::Entry> expected;
    for (std::uint8_t pass : dec::kWipePasses) {
        // Each pass over 1000 bytes is split into a 512-byte piece and a 488-byte remainder, and
        // one pass ends before the next begins.
        expected.push_back({0, 512, pass});
        expected.push_back({512, 488, pass});
    }
    EXPECT_EQ(stream.writes, expected);
    EXPECT_EQ(stream.Bytes(), std::vector<std::uint8_t>(1000, 0));
    // The position ends at the end of the last piece written.
    EXPECT_EQ(stream.Position(), 1000);
    EXPECT_EQ((std::vector<std::uint8_t>(dec::kWipePasses, dec::kWipePasses + 4)),
              (std::vector<std::uint8_t>{0x55, 0xAA, 0xFF, 0x00}));
}

TEST(Wipe, StreamWithSizeStartsAtThePositionAndStopsAtTheEnd)
{
    RecordingStream stream(std::vector<std::uint8_t>(100, 0x33));
    stream.Seek(90);
    dec::WipeStream(&stream, 50);
    // Only 10 of the 50 bytes lie before the end, so each of the four passes writes a single piece
    // of 10 and nothing is written past byte 99.
    ASSERT_EQ(stream.writes.size(), 4u);
    EXPECT_EQ(stream.writes[0], (RecordingStream::Entry{90, 10, 0x55}));
    EXPECT_EQ(stream.Position(), 100);
    EXPECT_EQ(stream.Bytes()[89], 0x33);
    EXPECT_EQ(stream.Bytes()[99], 0x00);

    RecordingStream atEnd(std::vector<std::uint8_t>(100, 0x33));
    atEnd.Seek(100);
    dec::WipeStream(&atEnd, 100);
    // A stream already at its end gives no bytes to wipe, so not even an empty write is made.
    EXPECT_TRUE(atEnd.writes.empty());
    dec::WipeStream(nullptr, 10); // not a stream: left alone
}

TEST(Wipe, XorBuffersAllowsTheDestinationToBeASource)
{
    std::vector<std::uint8_t> a(19), b(19);
    for (int i = 0; i < 19; ++i) {
        a[i] = static_cast<std::uint8_t>(i * 7);
        b[i] = static_cast<std::uint8_t>(255 - i);
    }
    std::vector<std::uint8_t> expected(19);
    for (int i = 0; i < 19; ++i)
        expected[i] = a[i] ^ b[i];
    std::vector<std::uint8_t> dest(19);
    // An odd length of 19 checks that the bytes after any whole block are XORed too.
    dec::XorBuffers(a.data(), b.data(), 19, dest.data());
    EXPECT_EQ(dest, expected);
    // The destination here is the first source, so the result must not depend on bytes already
    // overwritten.
    dec::XorBuffers(a.data(), b.data(), 19, a.data());
    EXPECT_EQ(a, expected);
}
