// The AES block function (FIPS-197) in two implementations: a table-driven one that runs
// everywhere and one on the processor's AES instructions. Both work on the same key schedules,
// and each expands them its own way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dec::aes {

inline constexpr int kBlockBytes = 16;
inline constexpr int kScheduleBytes = 240; // room for 15 round keys

// Round keys are kept as bytes in FIPS-197 order (each key word most significant byte first),
// which is the order both implementations load them in.
struct Schedule
{
    std::uint8_t* encrypt; // kScheduleBytes
    std::uint8_t* decrypt; // kScheduleBytes: the equivalent inverse cipher's round keys
};

// Expands a 16-, 24- or 32-byte key into both schedules; returns the number of rounds (10, 12 or
// 14).
int ExpandKey(const std::uint8_t* key, int keyBytes, Schedule schedule);

// The encryption schedule alone, which is all that the modes running the block function forward
// need; returns the number of rounds. key and encrypt may be the same memory.
using ExpandFunction = int (*)(const std::uint8_t* key, int keyBytes, std::uint8_t* encrypt);
// The decryption schedule from an encryption schedule of that many rounds.
using DeriveFunction = void (*)(const std::uint8_t* encrypt, int rounds, std::uint8_t* decrypt);

int ExpandEncryptionKeyPortable(const std::uint8_t* key, int keyBytes, std::uint8_t* encrypt);
void DeriveDecryptionKeyPortable(const std::uint8_t* encrypt, int rounds, std::uint8_t* decrypt);
int ExpandEncryptionKeyHardware(const std::uint8_t* key, int keyBytes, std::uint8_t* encrypt);
void DeriveDecryptionKeyHardware(const std::uint8_t* encrypt, int rounds, std::uint8_t* decrypt);

using BlockFunction = void (*)(const std::uint8_t* roundKeys, int rounds, const std::uint8_t* in,
                               std::uint8_t* out);

void EncryptBlockPortable(const std::uint8_t* roundKeys, int rounds, const std::uint8_t* in,
                          std::uint8_t* out);
void DecryptBlockPortable(const std::uint8_t* roundKeys, int rounds, const std::uint8_t* in,
                          std::uint8_t* out);

// True when the processor has the AES instructions.
bool HardwareAvailable();
void EncryptBlockHardware(const std::uint8_t* roundKeys, int rounds, const std::uint8_t* in,
                          std::uint8_t* out);
void DecryptBlockHardware(const std::uint8_t* roundKeys, int rounds, const std::uint8_t* in,
                          std::uint8_t* out);

// Codes whole blocks in the feedback-xor mode (per block B := E(F), out := in xor B,
// F := F xor the cipher block), leaving feedback as the last block left it. in and out may be the
// same memory.
void FeedbackXorBlocksHardware(const std::uint8_t* roundKeys, int rounds, std::uint8_t* feedback,
                               const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, bool decoding);

struct Implementation
{
    BlockFunction encrypt;
    BlockFunction decrypt;
    ExpandFunction expand;
    DeriveFunction derive;
    bool hardware;
};

// The implementation new cipher objects use: the hardware one when present and preferred.
Implementation Current();
// Lets tests and benchmarks choose; the hardware one is used only where the processor has it.
void SetPreferHardware(bool prefer);

} // namespace dec::aes
