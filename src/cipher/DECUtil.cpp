/*
 * Provides the fill that the optimiser may not drop, the zeroing of freed library objects, the
 * in-memory stream and the wipe routines. SecureFill is used by TDECObject's delete, by
 * TMemoryStream's destructor and by WipeBuffer, which WipeString builds on. WipeStream overwrites
 * through the stream's own Seek and Write instead. TMemoryStream keeps a byte vector and a
 * position: reads clamp against it, and writes extend it.
 */
#include "cipher/DECUtil.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace dec {

void SecureFill(void* buffer, std::size_t size, std::uint8_t value)
{
    std::memset(buffer, value, size);
    // The asm statement claims to read the memory, so the stores above must happen.
    __asm__ __volatile__("" : : "r"(buffer) : "memory");
}

void* TDECObject::operator new(std::size_t size)
{
    return ::operator new(size);
}

// The sized form receives the full size of the object being freed, so the zero fill covers the
// whole allocation before it is released.
void TDECObject::operator delete(void* memory, std::size_t size)
{
    SecureFill(memory, size, 0);
    ::operator delete(memory, size);
}

void TDECStream::ReadBuffer(void* buffer, std::int64_t count)
{
    // A count of zero or less reads nothing and never throws; on a short read, the bytes already
    // read stay in buffer.
    if (count > 0 && Read(buffer, count) != count)
        throw EReadError();
}

TMemoryStream::~TMemoryStream()
{
    if (!m_bytes.empty())
        SecureFill(m_bytes.data(), m_bytes.size(), 0);
}

void TMemoryStream::Seek(std::int64_t position)
{
    // Positions past the end are kept as they are: Read then returns 0, and a Write there grows
    // the vector, with zero bytes filling the gap.
    m_position = std::max<std::int64_t>(0, position);
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count)
{
    // Size 10, position 8 and count 5 copy 2 bytes and leave the position at 10; a negative count
    // copies nothing.
    const std::int64_t available = std::max<std::int64_t>(0, Size() - m_position);
    const std::int64_t n = std::clamp<std::int64_t>(count, 0, available);
    if (n > 0)
        std::memcpy(buffer, m_bytes.data() + m_position, static_cast<std::size_t>(n));
    m_position += n;
    return n;
}

void TMemoryStream::Write(const void* buffer, std::int64_t count)
{
    if (count <= 0)
        return;
    const auto end = static_cast<std::size_t>(m_position + count);
    // The vector grows only when the write ends past its size; a write inside the data overwrites
    // it in place.
    if (end > m_bytes.size())
        m_bytes.resize(end);
    std::memcpy(m_bytes.data() + m_position, buffer, static_cast<std::size_t>(count));
    m_position += count;
}

void XorBuffers(const void* a, const void* b, std::int32_t size, void* dest)
{
    auto* d = static_cast<std::uint8_t*>(dest);
    const auto* x = static_cast<const std::uint8_t*>(a);
    const auto* y = static_cast<const std::uint8_t*>(b);
    std::int32_t k = 0;
    // Whole 8-byte words go through memcpy, so alignment does not matter, and the 0 to 7 bytes
    // left go singly; size 19 makes two words and three bytes. Each word is read in full before it
    // is stored, so dest may be a or b.
    for (; k + 8 <= size; k += 8) {
        std::uint64_t u, v;
        std::memcpy(&u, x + k, 8);
        std::memcpy(&v, y + k, 8);
        u ^= v;
        std::memcpy(d + k, &u, 8);
    }
    for (; k < size; ++k)
        d[k] = x[k] ^ y[k];
}

void WipeBuffer(void* buffer, std::int32_t size)
{
    if (size <= 0)
        return;
    for (std::uint8_t pass : kWipePasses)
        SecureFill(buffer, static_cast<std::size_t>(size), pass);
}

void WipeString(std::string& s)
{
    if (!s.empty())
        WipeBuffer(s.data(), static_cast<std::int32_t>(s.size()));
    s.clear();
}

void WipeStream(TDECStream* stream, std::int32_t size)
{
    if (stream == nullptr)
        return;
    std::int32_t start;
    std::int32_t count;
    if (size <= 0) {
        start = 0;
        count = static_cast<std::int32_t>(stream->Size());
    } else {
        start = static_cast<std::int32_t>(stream->Position());
        // Position 95 in a 100-byte stream with size 10 gives start 95 and count 5; a start past
        // the end gives a count below 1, and nothing is written.
        count = std::min(size, static_cast<std::int32_t>(stream->Size()) - start);
    }
    if (count <= 0)
        return;
    std::uint8_t piece[512];
    for (std::uint8_t pass : kWipePasses) {
        std::memset(piece, pass, sizeof piece);
        // Every pass seeks back to start, so all four patterns cover the same range in pieces of
        // up to 512 bytes; the stream ends at start plus count.
        stream->Seek(start);
        for (std::int32_t left = count; left > 0;) {
            const std::int32_t n = std::min<std::int32_t>(left, sizeof piece);
            stream->Write(piece, n);
            left -= n;
        }
    }
}

} // namespace dec
