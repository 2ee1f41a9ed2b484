// The registry of library classes, their 32-bit identities, and the library's random seed.
#pragma once

#include "cipher/DECUtil.h"

#include <cstdint>
#include <vector>

namespace dec {

// The reflected CRC-32 (polynomial 0xEDB88320) without the usual inversions: the caller chooses
// the start value.
std::uint32_t UpdateCRC32(std::uint32_t value, const void* data, std::uint16_t count);

// Identity of a class, from its name taken as UTF-16LE.
std::uint32_t ClassIdentity(const DECClassInfo& cls);

// Adds a class once; another class with the same identity is refused with EDECException.
void RegisterDECClass(const DECClassInfo& cls);
// The registered classes in the order of registration.
const std::vector<const DECClassInfo*>& RegisteredDECClasses();

void SeedRandom(const void* data, std::int32_t count);
void SeedRandomFromTime();
std::uint32_t RandomSeed();

} // namespace dec
