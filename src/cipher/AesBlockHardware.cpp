// AES on the processor's AES-NI instructions. The functions carry their own target attributes so
// the rest of the program stays buildable for any x86-64; they run only after HardwareAvailable().
#include "cipher/AesBlock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace dec::aes {

bool HardwareAvailable()
{
    static const bool available = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
    return available;
}

__attribute__((target("aes,sse4.1"))) void EncryptBlockHardware(const std::uint8_t* rk, int rounds,
                                                                const std::uint8_t* in, std::uint8_t* out)
{
    const auto* keys = reinterpret_cast<const __m128i*>(rk);
    __m128i s = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), _mm_loadu_si128(keys));
    for (int r = 1; r < rounds; ++r)
        s = _mm_aesenc_si128(s, _mm_loadu_si128(keys + r));
    s = _mm_aesenclast_si128(s, _mm_loadu_si128(keys + rounds));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), s);
}

__attribute__((target("aes,sse4.1"))) void DecryptBlockHardware(const std::uint8_t* dk, int rounds,
                                                                const std::uint8_t* in, std::uint8_t* out)
{
    // The decryption schedule already holds InvMixColumns of the inner round keys, which is the
    // form the AESDEC instruction expects.
    const auto* keys = reinterpret_cast<const __m128i*>(dk);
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
    return false;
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
