/*
 * Hashes data in fixed-size blocks. Init allocates a block buffer and clears the bit counter.
 * Update adds to the counter, passes every complete block to DoTransform and keeps any partial
 * block buffered. Done lets DoDone pad and finish, then wipes and frees the buffer, so Update and
 * Done throw until Init runs again. THash_SHA384 keeps eight 64-bit state words, transforms
 * 128-byte blocks in eighty rounds and leaves the state in big-endian byte order; THash_SHA512
 * loads its own starting words.
 */
#include "cipher/DECHash.h"

#include <cstring>

namespace dec {
namespace {

constexpr std::uint64_t kRoundConstants[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
    0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
    0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
    0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
    0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
    0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
    0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
    0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
    0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

// The shown calls pass counts from 1 to 61, so neither shift is by 64.
constexpr std::uint64_t rotr(std::uint64_t x, int n)
{
    return (x >> n) | (x << (64 - n));
}

std::uint64_t loadBigEndian64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

void storeBigEndian64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 7; i >= 0; --i, v >>= 8)
        p[i] = static_cast<std::uint8_t>(v);
}

} // namespace

TDECHash::~TDECHash()
{
    ReleaseBuffer();
}

void TDECHash::ReleaseBuffer()
{
    // The buffer may hold message bytes, so it is zeroed before release.
    if (m_buffer)
        WipeBuffer(m_buffer.get(), m_bufferSize);
    m_buffer.reset();
}

void TDECHash::Init()
{
    ReleaseBuffer();
    // The buffer size is taken from BlockSize at each Init.
    m_bufferSize = BlockSize();
    m_buffer = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(m_bufferSize));
    m_bufferIndex = 0;
    std::memset(m_count, 0, sizeof m_count);
    DoInit();
}

void TDECHash::Done()
{
    // Done before Init, or a second Done, throws because the buffer is gone.
    if (!m_buffer)
        throw EDECException("Hash must be initialized");
    DoDone();
    ReleaseBuffer();
}

void TDECHash::Update(const void* data, std::int32_t count)
{
    // Empty input is accepted even before Init.
    if (count <= 0)
        return;
    if (!m_buffer)
        throw EDECException("Hash must be initialized");

    // Adds the bit count across 32-bit words, lowest word first. For example, 3 bytes add 24, so a
    // low word of 0xFFFFFFF0 becomes 0x8 and carries 1 into the next word. A carry out of the last
    // word throws.
    std::uint64_t carry = 8 * static_cast<std::uint64_t>(count);
    for (auto& word : m_count) {
        carry += word;
        word = static_cast<std::uint32_t>(carry);
        carry >>= 32;
    }
    if (carry != 0)
        throw EDECException("Hash function have to many bits processed");

    const auto* p = static_cast<const std::uint8_t*>(data);
    // For a 128-byte block with 100 bytes buffered and 50 new, 28 bytes complete the block, which
    // is transformed, and the other 22 stay buffered.
    if (m_bufferIndex > 0) {
        const std::int32_t room = m_bufferSize - m_bufferIndex;
        if (count < room) {
            std::memcpy(m_buffer.get() + m_bufferIndex, p, static_cast<std::size_t>(count));
            m_bufferIndex += count;
            return;
        }
        std::memcpy(m_buffer.get() + m_bufferIndex, p, static_cast<std::size_t>(room));
        DoTransform(m_buffer.get());
        p += room;
        count -= room;
        m_bufferIndex = 0;
    }
    // Whole blocks are transformed straight from the input without copying.
    for (; count >= m_bufferSize; p += m_bufferSize, count -= m_bufferSize)
        DoTransform(p);
    std::memcpy(m_buffer.get(), p, static_cast<std::size_t>(count));
    m_bufferIndex = count;
}

std::string TDECHash::DigestText(const TDECFormatClass* format) const
{
    // A null format falls back to the copy format, which returns the raw digest bytes.
    const TDECFormatClass& chosen = format ? *format : TFormat_Copy::ClassInfo();
    return chosen.Encode(Digest(), DigestSize());
}

const DECClassInfo& THash_SHA384::ClassInfo()
{
    static const DECClassOf<THash_SHA384> info("THash_SHA384");
    return info;
}

THash_SHA384::~THash_SHA384()
{
    WipeBuffer(m_h, sizeof m_h);
}

void THash_SHA384::DoInit()
{
    static constexpr std::uint64_t initial[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17,
                                                 0x152fecd8f70e5939, 0x67332667ffc00b31, 0x8eb44a8768581511,
                                                 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
    std::memcpy(m_h, initial, sizeof m_h);
}

void THash_SHA384::DoTransform(const std::uint8_t* block)
{
    // The 16 words read from the block are widened to 80 by the recurrence below.
    std::uint64_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = loadBigEndian64(block + 8 * t);
    for (int t = 16; t < 80; ++t) {
        const std::uint64_t s0 = rotr(w[t - 15], 1) ^ rotr(w[t - 15], 8) ^ (w[t - 15] >> 7);
        const std::uint64_t s1 = rotr(w[t - 2], 19) ^ rotr(w[t - 2], 61) ^ (w[t - 2] >> 6);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint64_t a = m_h[0], b = m_h[1], c = m_h[2], d = m_h[3], e = m_h[4], f = m_h[5], g = m_h[6],
                  h = m_h[7];
    // Each round uses one round constant and one schedule word, and the working values are added
    // into the state afterwards.
    for (int t = 0; t < 80; ++t) {
        const std::uint64_t t1 =
            h + (rotr(e, 14) ^ rotr(e, 18) ^ rotr(e, 41)) + ((e & f) ^ (~e & g)) + kRoundConstants[t] + w[t];
        const std::uint64_t t2 = (rotr(a, 28) ^ rotr(a, 34) ^ rotr(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    m_h[0] += a, m_h[1] += b, m_h[2] += c, m_h[3] += d;
    m_h[4] += e, m_h[5] += f, m_h[6] += g, m_h[7] += h;
    // The schedule is derived from message data, so it is zeroed.
    WipeBuffer(w, sizeof w);
}

void THash_SHA384::DoDone()
{
    std::uint8_t* buffer = m_buffer.get();
    // A padding byte of 0 is taken as 0x80.
    if (m_paddingByte == 0)
        m_paddingByte = 0x80;
    buffer[m_bufferIndex++] = m_paddingByte;
    // The last 16 bytes carry the length. With 128-byte blocks, an index of 113 after padding
    // leaves too little room, so this block is zero-filled and transformed, and the length goes
    // into a fresh block.
    if (m_bufferIndex > m_bufferSize - 16) {
        std::memset(buffer + m_bufferIndex, 0, static_cast<std::size_t>(m_bufferSize - m_bufferIndex));
        DoTransform(buffer);
        m_bufferIndex = 0;
    }
    std::memset(buffer + m_bufferIndex, 0, static_cast<std::size_t>(m_bufferSize - m_bufferIndex));
    // The low 128 bits of the bit count, most significant byte first.
    std::uint8_t* length = buffer + m_bufferSize - 16;
    // Four counter words, highest first and each big-endian, fill the 16 length bytes.
    for (int word = 3; word >= 0; --word) {
        const std::uint32_t v = m_count[word];
        *length++ = static_cast<std::uint8_t>(v >> 24);
        *length++ = static_cast<std::uint8_t>(v >> 16);
        *length++ = static_cast<std::uint8_t>(v >> 8);
        *length++ = static_cast<std::uint8_t>(v);
    }
    DoTransform(buffer);
    // Rewrites each state word so its bytes in memory run most significant first, making the state
    // the digest bytes in order.
    for (auto& h : m_h) {
        std::uint8_t bytes[8];
        storeBigEndian64(bytes, h);
        std::memcpy(&h, bytes, 8);
    }
}

const DECClassInfo& THash_SHA512::ClassInfo()
{
    static const DECClassOf<THash_SHA512> info("THash_SHA512");
    return info;
}

void THash_SHA512::DoInit()
{
    static constexpr std::uint64_t initial[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                                 0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                                 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
    // Only the starting words are set here.
    std::memcpy(m_h, initial, sizeof m_h);
}

} // namespace dec
