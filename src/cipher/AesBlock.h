// The AES block function (FIPS-197) in two implementations: a table-driven one that runs
// everywhere and one on the processor's AES instructions. Both work on the same key schedules.
#pragma once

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

// Expands a 16-, 24- or 32-byte key; returns the number of rounds (10, 12 or 14).
int ExpandKey(const std::uint8_t* key, int keyBytes, Schedule schedule);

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

struct Implementation
{
    BlockFunction encrypt;
    BlockFunction decrypt;
    bool hardware;
};

// The implementation new cipher objects use: the hardware one when present and preferred.
Implementation Current();
// Lets tests and benchmarks choose; the hardware one is used only where the processor has it.
void SetPreferHardware(bool prefer);

} // namespace dec::aes
