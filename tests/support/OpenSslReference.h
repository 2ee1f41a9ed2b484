// OpenSSL's AES and SHA-2 as an independent reference for our own cipher library.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// One AES block enciphered (or deciphered) with a 16-, 24- or 32-byte key.
Bytes OpenSslAesBlock(const Bytes& key, const Bytes& block, bool decrypt = false);

// The data file's mode from OpenSSL's block function and the mode's rule: the vector is
// E(16 bytes 0xFF); per block B := E(F), C := P xor B, F := F xor C.
Bytes OpenSslFeedbackXorEncode(const Bytes& key, const Bytes& plain);

Bytes OpenSslSha384(const Bytes& message);
Bytes OpenSslSha512(const Bytes& message);

} // namespace testsupport
