// AES on the processor's AES-NI instructions. The functions carry their own target attributes so
// the rest of the program stays buildable for any x86-64; they run only after HardwareAvailable().
#include "cipher/AesBlock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cstring>
#include <immintrin.h>

// Lets single functions use AES-NI and SSE4.1 intrinsics without enabling them for the whole
// build.
#define AES_TARGET __attribute__((target("aes,sse4.1")))

namespace dec::aes {
namespace {

AES_TARGET inline __m128i loadBlock(const std::uint8_t* p)
{
    // These are unaligned loads and stores, so schedules, feedback and data buffers need no
    // 16-byte alignment.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

AES_TARGET inline void storeBlock(std::uint8_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Each word of the result is the xor of the words of v up to it: the running xor that a schedule's
// words are built by.
AES_TARGET inline __m128i prefixXor(__m128i v)
{
    // Example: words a, b, c, d become a, a^b, b^c, c^d after the 4-byte shift, then a, a^b,
    // a^b^c, a^b^c^d after the 8-byte one.
    v = _mm_xor_si128(v, _mm_slli_si128(v, 4));
    return _mm_xor_si128(v, _mm_slli_si128(v, 8));
}

// The key-generation instruction takes its round constant only as an immediate, hence templates.
template <int Rcon>
AES_TARGET inline __m128i next128(__m128i key)
{
    // Word 3 of the assist result is RotWord(SubWord(last key word)) xor Rcon. Shuffle 0xFF copies
    // it to all four words, and xoring it with the running xor gives the next four schedule words.
    return _mm_xor_si128(prefixXor(key), _mm_shuffle_epi32(_mm_aeskeygenassist_si128(key, Rcon), 0xFF));
}

template <int Rcon>
AES_TARGET inline __m128i nextEven256(__m128i even, __m128i odd)
{
    // For 32-byte keys the even half substitutes the last word of the odd half, which holds the
    // previous four words.
    return _mm_xor_si128(prefixXor(even), _mm_shuffle_epi32(_mm_aeskeygenassist_si128(odd, Rcon), 0xFF));
}

// The second half of a 256-bit step substitutes without rotating and without a constant.
AES_TARGET inline __m128i nextOdd256(__m128i odd, __m128i even)
{
    // Word 2 of the assist result is SubWord of the last word, picked out by 0xAA. An Rcon of zero
    // leaves that word unchanged.
    return _mm_xor_si128(prefixXor(odd), _mm_shuffle_epi32(_mm_aeskeygenassist_si128(even, 0), 0xAA));
}

AES_TARGET void expand128(const std::uint8_t* key, std::uint8_t* w)
{
    // Eleven round keys make 176 bytes, with round constants 0x01 to 0x80, then 0x1B and 0x36.
    __m128i k = loadBlock(key);
    storeBlock(w, k);
    storeBlock(w + 16, k = next128<0x01>(k));
    storeBlock(w + 32, k = next128<0x02>(k));
    storeBlock(w + 48, k = next128<0x04>(k));
    storeBlock(w + 64, k = next128<0x08>(k));
    storeBlock(w + 80, k = next128<0x10>(k));
    storeBlock(w + 96, k = next128<0x20>(k));
    storeBlock(w + 112, k = next128<0x40>(k));
    storeBlock(w + 128, k = next128<0x80>(k));
    storeBlock(w + 144, k = next128<0x1B>(k));
    storeBlock(w + 160, next128<0x36>(k));
}

AES_TARGET void expand256(const std::uint8_t* key, std::uint8_t* w)
{
    // Fifteen round keys fill all 240 bytes. The last step needs only the even half, with constant
    // 0x40.
    __m128i even = loadBlock(key);
    __m128i odd = loadBlock(key + 16);
    storeBlock(w, even);
    storeBlock(w + 16, odd);
    storeBlock(w + 32, even = nextEven256<0x01>(even, odd));
    storeBlock(w + 48, odd = nextOdd256(odd, even));
    storeBlock(w + 64, even = nextEven256<0x02>(even, odd));
    storeBlock(w + 80, odd = nextOdd256(odd, even));
    storeBlock(w + 96, even = nextEven256<0x04>(even, odd));
    storeBlock(w + 112, odd = nextOdd256(odd, even));
    storeBlock(w + 128, even = nextEven256<0x08>(even, odd));
    storeBlock(w + 144, odd = nextOdd256(odd, even));
    storeBlock(w + 160, even = nextEven256<0x10>(even, odd));
    storeBlock(w + 176, odd = nextOdd256(odd, even));
    storeBlock(w + 192, even = nextEven256<0x20>(even, odd));
    storeBlock(w + 208, odd = nextOdd256(odd, even));
    storeBlock(w + 224, nextEven256<0x40>(even, odd));
}

// Six key words do not fill whole registers, so this length goes word by word with the
// instruction doing each substitution.
AES_TARGET void expand192(const std::uint8_t* key, std::uint8_t* w)
{
    constexpr int nk = 6, words = 52;
    // 52 words make 13 round keys, 208 bytes. The key bytes copy straight into the words, so on
    // this little-endian target each word's first byte sits in its low bits, where the round
    // constant is xored.
    std::uint32_t v[words];
    std::memcpy(v, key, 24);
    std::uint32_t rcon = 1;
    for (int i = nk; i < words; ++i) {
        std::uint32_t t = v[i - 1];
        if (i % nk == 0) {
            // Word 1 of the result is RotWord(SubWord(word 1 of the input)).
            t = std::uint32_t(
                    _mm_extract_epi32(_mm_aeskeygenassist_si128(_mm_set_epi32(0, 0, int(t), 0), 0), 1)) ^
                rcon;
            // Doubling in GF(2^8): 0x80 becomes 0x100 ^ 0x11B = 0x1B. This length reads only eight
            // constants, 0x01 to 0x80.
            rcon = (rcon << 1) ^ ((rcon & 0x80) ? 0x11B : 0);
        }
        v[i] = v[i - nk] ^ t;
    }
    std::memcpy(w, v, sizeof v);
}

template <int Rounds>
AES_TARGET inline __m128i encryptBlock(const __m128i* k, __m128i x)
{
    // Rounds is a template argument, so the loop has a fixed count. aesenclast skips MixColumns
    // for the final round.
    x = _mm_xor_si128(x, k[0]);
    for (int r = 1; r < Rounds; ++r)
        x = _mm_aesenc_si128(x, k[r]);
    return _mm_aesenclast_si128(x, k[Rounds]);
}

// Enciphering waits for each block's key stream before the next feedback is known; deciphering
// knows every feedback from the cipher text alone, so it runs several blocks through the
// instruction pipeline at once.
template <int Rounds>
AES_TARGET void feedbackXor(const std::uint8_t* rk, std::uint8_t* feedback, const std::uint8_t* in,
                            std::uint8_t* out, std::size_t blocks, bool decoding)
{
    __m128i k[Rounds + 1];
    for (int r = 0; r <= Rounds; ++r)
        k[r] = loadBlock(rk + 16 * r);
    __m128i f = loadBlock(feedback);
    if (decoding) {
        // Eight independent blocks per batch keep the AES unit busy while each aesenc waits on the
        // one before it.
        constexpr int lanes = 8;
        for (; blocks >= lanes; blocks -= lanes, in += 16 * lanes, out += 16 * lanes) {
            __m128i x[lanes];
            for (int i = 0; i < lanes; ++i) {
                // Block i's key stream must be taken before its cipher text is folded into the
                // feedback, so these two lines must keep this order.
                x[i] = _mm_xor_si128(f, k[0]);
                f = _mm_xor_si128(f, loadBlock(in + 16 * i));
            }
            for (int r = 1; r < Rounds; ++r)
                for (int i = 0; i < lanes; ++i)
                    x[i] = _mm_aesenc_si128(x[i], k[r]);
            for (int i = 0; i < lanes; ++i)
                x[i] = _mm_aesenclast_si128(x[i], k[Rounds]);
            // Each block's cipher text is read just before its own output is stored, so in and out
            // may be the same memory.
            for (int i = 0; i < lanes; ++i)
                storeBlock(out + 16 * i, _mm_xor_si128(x[i], loadBlock(in + 16 * i)));
        }
    }
    // This handles what is left after whole batches, and every block when enciphering. Example: 19
    // blocks deciphered go as two batches of eight, then three here.
    for (; blocks > 0; --blocks, in += 16, out += 16) {
        const __m128i c = loadBlock(in);
        const __m128i p = _mm_xor_si128(c, encryptBlock<Rounds>(k, f));
        // The feedback always takes the cipher block: the input when deciphering, the output when
        // enciphering.
        f = _mm_xor_si128(f, decoding ? c : p);
        storeBlock(out, p);
    }
    // The feedback is written back once, ready for the next call.
    storeBlock(feedback, f);
}

} // namespace

bool HardwareAvailable()
{
    // The support is checked once; the function-local static is initialised under the language's
    // thread-safe rule.
    static const bool available = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
    return available;
}

int ExpandEncryptionKeyHardware(const std::uint8_t* key, int keyBytes, std::uint8_t* encrypt)
{
    // Any length other than 16 or 24 bytes expands as a 32-byte key and gives 14 rounds.
    switch (keyBytes) {
    case 16:
        expand128(key, encrypt);
        return 10;
    case 24:
        expand192(key, encrypt);
        return 12;
    default:
        expand256(key, encrypt);
        return 14;
    }
}

AES_TARGET void DeriveDecryptionKeyHardware(const std::uint8_t* encrypt, int rounds, std::uint8_t* decrypt)
{
    // Same layout as the portable derive: the outer round keys are copied and the inner ones go
    // through aesimc (InvMixColumns).
    storeBlock(decrypt, loadBlock(encrypt));
    for (int r = 1; r < rounds; ++r)
        storeBlock(decrypt + 16 * r, _mm_aesimc_si128(loadBlock(encrypt + 16 * r)));
    storeBlock(decrypt + 16 * rounds, loadBlock(encrypt + 16 * rounds));
}

void FeedbackXorBlocksHardware(const std::uint8_t* rk, int rounds, std::uint8_t* feedback,
                               const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, bool decoding)
{
    switch (rounds) {
    case 10:
        return feedbackXor<10>(rk, feedback, in, out, blocks, decoding);
    case 12:
        return feedbackXor<12>(rk, feedback, in, out, blocks, decoding);
    default:
        return feedbackXor<14>(rk, feedback, in, out, blocks, decoding);
    }
}

AES_TARGET void EncryptBlockHardware(const std::uint8_t* rk, int rounds, const std::uint8_t* in,
                                     std::uint8_t* out)
{
    const auto* keys = reinterpret_cast<const __m128i*>(rk);
    __m128i s = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), _mm_loadu_si128(keys));
    for (int r = 1; r < rounds; ++r)
        s = _mm_aesenc_si128(s, _mm_loadu_si128(keys + r));
    s = _mm_aesenclast_si128(s, _mm_loadu_si128(keys + rounds));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), s);
}

AES_TARGET void DecryptBlockHardware(const std::uint8_t* dk, int rounds, const std::uint8_t* in,
                                     std::uint8_t* out)
{
    // The decryption schedule already holds InvMixColumns of the inner round keys, which is the
    // form the AESDEC instruction expects.
    const auto* keys = reinterpret_cast<const __m128i*>(dk);
    // Starts from the last round key and ends with aesdeclast on key 0, the reverse of
    // encryption's order.
    __m128i s =
        _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), _mm_loadu_si128(keys + rounds));
    for (int r = rounds - 1; r >= 1; --r)
        s = _mm_aesdec_si128(s, _mm_loadu_si128(keys + r));
    s = _mm_aesdeclast_si128(s, _mm_loadu_si128(keys));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), s);
}

} // namespace dec::aes

#else

namespace dec::aes {

bool HardwareAvailable()
{
    // Off x86 the hardware names forward to the portable code, so every declared function links.
    // Current() never picks them, since this returns false.
    return false;
}

int ExpandEncryptionKeyHardware(const std::uint8_t* key, int keyBytes, std::uint8_t* encrypt)
{
    return ExpandEncryptionKeyPortable(key, keyBytes, encrypt);
}

void DeriveDecryptionKeyHardware(const std::uint8_t* encrypt, int rounds, std::uint8_t* decrypt)
{
    DeriveDecryptionKeyPortable(encrypt, rounds, decrypt);
}

void FeedbackXorBlocksHardware(const std::uint8_t* rk, int rounds, std::uint8_t* feedback,
                               const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, bool decoding)
{
    std::uint8_t keyStream[kBlockBytes];
    // Each block's key stream comes from the feedback before that block changes it.
    for (; blocks > 0; --blocks, in += kBlockBytes, out += kBlockBytes) {
        EncryptBlockPortable(rk, rounds, feedback, keyStream);
        for (int i = 0; i < kBlockBytes; ++i) {
            // c is read before out[i] is written, so in and out may be the same memory.
            const std::uint8_t c = in[i];
            out[i] = c ^ keyStream[i];
            feedback[i] ^= decoding ? c : out[i];
        }
    }
}

void EncryptBlockHardware(const std::uint8_t* rk, int rounds, const std::uint8_t* in, std::uint8_t* out)
{
    EncryptBlockPortable(rk, rounds, in, out);
}

void DecryptBlockHardware(const std::uint8_t* dk, int rounds, const std::uint8_t* in, std::uint8_t* out)
{
    DecryptBlockPortable(dk, rounds, in, out);
}

} // namespace dec::aes

#endif
