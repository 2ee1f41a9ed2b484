/*
 * Keeps the registry of class references, identifies each class by a CRC-32 of its name widened to
 * UTF-16LE, and holds one 32-bit random seed. RegisterDECClass computes the new class's identity
 * through ClassIdentity and UpdateCRC32, then recomputes it for every listed class on each call.
 * RegisteredDECClasses returns that same vector. SeedRandom sets the file-level seed that
 * RandomSeed reads, either from caller bytes or from the clocks.
 */
#include "cipher/DECRegistry.h"

#include <array>
#include <ctime>
#include <string>

namespace dec {
namespace {

// Entry i is i shifted right eight times, xoring in the polynomial whenever the bit shifted out is
// 1; entry 128, for example, takes seven plain shifts down to 1 and then becomes 0xEDB88320.
constexpr std::array<std::uint32_t, 256> makeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr auto kCrcTable = makeCrcTable();
constexpr std::uint32_t kIdentityStart = 0x25844852;

// A function-local static is built on first use, so registrations made while other files are still
// being initialised find the vector ready.
std::vector<const DECClassInfo*>& registry()
{
    static std::vector<const DECClassInfo*> classes;
    return classes;
}

std::uint32_t seed = 0;

} // namespace

// Each byte is xored into the low eight bits of the value, which pick the table entry folded into
// the value shifted right by 8; count 0 returns value unchanged, so runs chain by passing on the
// previous result.
std::uint32_t UpdateCRC32(std::uint32_t value, const void* data, std::uint16_t count)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::uint16_t i = 0; i < count; ++i)
        value = (value >> 8) ^ kCrcTable[(value ^ p[i]) & 0xFF];
    return value;
}

std::uint32_t ClassIdentity(const DECClassInfo& cls)
{
    // Every name byte is followed by a zero byte, so the name "AB" hashes 41 00 42 00 from the
    // fixed start value.
    std::string utf16;
    for (unsigned char c : cls.Name()) {
        utf16.push_back(static_cast<char>(c));
        utf16.push_back('\0');
    }
    return UpdateCRC32(kIdentityStart, utf16.data(), static_cast<std::uint16_t>(utf16.size()));
}

void RegisterDECClass(const DECClassInfo& cls)
{
    const std::uint32_t identity = ClassIdentity(cls);
    bool present = false;
    // Seeing the same object again only sets present; a different object with an equal identity
    // throws before anything is added, leaving the registry unchanged.
    for (const DECClassInfo* known : registry()) {
        if (known == &cls) {
            present = true;
        } else if (ClassIdentity(*known) == identity) {
            throw EDECException("Another class \"" + known->Name() + "\" with the same identity as \"" +
                                cls.Name() + "\" has already been registered.");
        }
    }
    if (!present)
        registry().push_back(&cls);
}

const std::vector<const DECClassInfo*>& RegisteredDECClasses()
{
    return registry();
}

void SeedRandom(const void* data, std::int32_t count)
{
    // A negative count ignores data and seeds from the clock: milliseconds since midnight UTC plus
    // both 32-bit halves of the monotonic nanosecond count, with the carry of the first sum folded
    // in before the low 32 bits are kept.
    if (count < 0) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const std::uint64_t msOfDay = static_cast<std::uint64_t>(now.tv_sec % 86400) * 1000 +
                                      static_cast<std::uint64_t>(now.tv_nsec / 1000000);
        timespec counter{};
        clock_gettime(CLOCK_MONOTONIC, &counter);
        const std::uint64_t ticks = static_cast<std::uint64_t>(counter.tv_sec) * 1000000000u +
                                    static_cast<std::uint64_t>(counter.tv_nsec);
        const std::uint64_t withHigh = (msOfDay & 0xFFFFFFFFu) + (ticks >> 32);
        const std::uint64_t withLow = (withHigh & 0xFFFFFFFFu) + (withHigh >> 32) + (ticks & 0xFFFFFFFFu);
        seed = static_cast<std::uint32_t>(withLow);
        return;
    }
    // Bytes go from last to first, each step rotating left by 8 before the xor; four bytes leave
    // data[0] in the low byte and data[3] in the high byte, and count 0 seeds 0.
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint32_t value = 0;
    for (std::int32_t i = count - 1; i >= 0; --i)
        value = ((value << 8) | (value >> 24)) ^ p[i];
    seed = value;
}

void SeedRandomFromTime()
{
    SeedRandom(nullptr, -1);
}

std::uint32_t RandomSeed()
{
    return seed;
}

} // namespace dec
