/*
 * Helpers shared by the cipher tests: they build a keyed Rijndael object, code a whole byte vector
 * in one call in either direction, and produce repeatable test data.
 */
#pragma once

#include "cipher/DECCipher.h"
#include "support/HexBytes.h"

#include <memory>

namespace testsupport {

inline std::unique_ptr<dec::TCipher_Rijndael> MakeRijndael(dec::TCipherMode mode, const Bytes& key,
                                                           const Bytes& iv, std::uint8_t filler = 0)
{
    auto cipher = std::make_unique<dec::TCipher_Rijndael>();
    // The mode is set while the object is still New, so the returned cipher starts Initialized
    // with no open message.
    cipher->SetMode(mode);
    // filler fills out an IV shorter than a block. With an empty IV, InitRaw derives the vector
    // from a block of filler bytes.
    cipher->InitRaw(key.data(), static_cast<std::int32_t>(key.size()), iv.data(),
                    static_cast<std::int32_t>(iv.size()), filler);
    return cipher;
}

inline Bytes Encoded(dec::TDECCipher& cipher, const Bytes& in)
{
    // The output has the input's length, so callers rely on each mode producing as many bytes as
    // it consumes.
    Bytes out(in.size());
    cipher.Encode(in.data(), out.data(), static_cast<std::int32_t>(in.size()));
    return out;
}

inline Bytes Decoded(dec::TDECCipher& cipher, const Bytes& in)
{
    Bytes out(in.size());
    cipher.Decode(in.data(), out.data(), static_cast<std::int32_t>(in.size()));
    return out;
}

// A deterministic byte pattern, so failures reproduce.
inline Bytes Pattern(std::size_t size, std::uint8_t seed = 1)
{
    Bytes out(size);
    // The seed is scrambled into the starting state, so nearby seeds give unrelated sequences.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        // A linear congruential step; each output byte is taken from bits 16 to 23 of the state.
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return out;
}

} // namespace testsupport
